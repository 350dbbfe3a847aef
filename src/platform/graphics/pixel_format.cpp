/*
 * Works out each channel's shifts once, for the header's conversions, and maps a colour depth to
 * its display format.
 */
#include "platform/graphics/pixel_format.hpp"

#include <bit>

namespace trelm {

PixelFormat::PixelFormat(int depth, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
    : depth_(depth), bytes_(depth / 8), mask_{a, r, g, b} {
    static constexpr int kBase[4] = {24, 16, 8, 0};
    for (int c = 0; c < 4; ++c) {
        if (mask_[c] == 0) {
            ls_[c] = 0;
            rs_[c] = kBase[c];
            fill_ |= 0xFFu << kBase[c];
            continue;
        }
        ls_[c] = std::countr_zero(mask_[c]);
        // For rgb565 red (0xF800): left shift 11, right shift 16 + 3 = 19, so toNative moves red's
        // top five bits into bits 11 to 15.
        rs_[c] = kBase[c] + (8 - std::popcount(mask_[c]));
    }
    standard32_ = depth == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF && (a == 0 || a == 0xFF000000u);
    standard24_ = depth == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF && a == 0;
}

PixelFormat PixelFormat::forDepth(int depth) {
    switch (depth) {
        case 16: return rgb565();
        case 24: return rgb888();
        default: return xrgb8888();
    }
}

}  // namespace trelm
