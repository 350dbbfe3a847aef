// Pixel formats and sizes of texture canvases. The formats are chosen once
// per display from the formats canvases support: colour, alpha,
// colour-and-alpha and masked, each in a first variant (the smallest depth
// that has a candidate, starting at the display's) and a second (the best up
// to 32 bits).
#pragma once

#include <span>

#include "platform/graphics/pixel_format.hpp"

namespace trelm {

struct TextureFormats {
    // Index 0 the first variant, 1 the second (canvas flag 512).
    PixelFormat colour[2], alpha[2], colourAlpha[2], masked[2];
};

// The formats a texture canvas can have, in the order candidates are tried.
std::span<const PixelFormat> textureFormatCandidates();

TextureFormats chooseTextureFormats(int displayDepth, const PixelFormat& displayFormat,
                                    std::span<const PixelFormat> candidates);

// The format a texture canvas of these flags gets.
PixelFormat textureFormatFor(const TextureFormats& formats, int flags, const PixelFormat& displayFormat);

// Sides rounded up to powers of two within 1 .. maxSize; 256 x 256 when no
// device can be asked (maxSize 0).
void adaptTextureSize(int& width, int& height, int maxSize);

}  // namespace trelm
