// The model file parsers: bytes in, a checked description out, or nothing
// when the bytes are not a model of that format (truncated data, counts or
// indices beyond the data, chunks that overrun their parent, nesting too deep).
// They touch nothing of the engine, so they run on any input.
#pragma once

#include <optional>
#include <string_view>

#include "engine3d/loaders/model_description.hpp"

namespace trelm::e3d::model {

// The engine's own chunked format ("KX3D"); it takes no loader matrix.
std::optional<Description> parseT3d(std::string_view bytes, int mode);
// ".3ds" chunks: materials, objects and the keyframer.
std::optional<Description> parse3ds(std::string_view bytes, const Mat3& loaderMatrix, int mode);
// ".x" in its text or binary encoding, either plain or compressed, with 32- or 64-bit floats.
std::optional<Description> parseX(std::string_view bytes, const Mat3& loaderMatrix, int mode);

}  // namespace trelm::e3d::model
