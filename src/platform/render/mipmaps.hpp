// Mipmap levels made on the CPU: each coarser pixel is the per-channel floor
// average of the 2 x 2 finer pixels (of 2 when a level is one pixel wide or
// high), in ARGB, and each level is kept as the texture's pixel format would
// store it before the next is made from it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/pixel_format.hpp"

namespace trelm {

struct ArgbLevel {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

// The next coarser level of `fine` (one pixel wide and high stays as it is).
ArgbLevel halveLevel(const ArgbLevel& fine, const PixelFormat& format);

// Levels 1 .. down to 1 x 1 below `top`.
std::vector<ArgbLevel> buildMipChain(const ArgbLevel& top, const PixelFormat& format);

}  // namespace trelm
