// The compressed ".x" encodings ("tzip", "bzip"): after the 16-byte header,
// the size of the whole uncompressed file (header included, 4 bytes), then
// MSZIP blocks to the end, each a 2-byte uncompressed size and a 2-byte size
// of what follows: "CK" and one raw deflate stream whose back-references may
// reach into the output of the blocks before it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trelm::e3d::model {

// The uncompressed text or binary body; nothing when a block is malformed or
// the blocks do not add up to the size given.
std::optional<std::string> inflateXBody(std::string_view afterHeader);

}  // namespace trelm::e3d::model
