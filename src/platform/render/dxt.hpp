// Block-compressed textures (DXT1, DXT3, DXT5): sizes and a CPU decoder for
// devices that cannot take them as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trelm {

enum class DxtFormat { Dxt1, Dxt3, Dxt5 };

inline int dxtBlockBytes(DxtFormat f) { return f == DxtFormat::Dxt1 ? 8 : 16; }

// Bytes of one level; 0 when the size is not positive.
std::size_t dxtLevelBytes(DxtFormat f, int width, int height);

// One 4 x 4 block into 16 ARGB pixels, rows from the top.
void decodeDxtBlock(DxtFormat f, const std::uint8_t* block, std::uint32_t out[16]);

// A whole level into width x height ARGB pixels (the caller checked the size).
std::vector<std::uint32_t> decodeDxtLevel(DxtFormat f, const std::uint8_t* data, int width, int height);

}  // namespace trelm
