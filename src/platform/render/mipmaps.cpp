/*
 * Builds mipmap chains on the CPU by repeatedly halving an ARGB level. halveLevel takes a fast
 * path for 32-bit standard formats when both sides are at least 2. Otherwise it takes a general
 * path that clamps reads at the edges and sends each average through the pixel format's native
 * round trip. buildMipChain feeds each new level back in as the next finer one until it reaches 1
 * x 1.
 */
#include "platform/render/mipmaps.hpp"

#include <algorithm>

namespace trelm {

namespace {

// Per-channel floor average of n pixels, each byte summed in its own 32-bit accumulator; n is 2 or
// 4 here, so no sum overflows. Example: channel bytes 0x10 and 0x13 give 0x23 / 2 = 0x11.
std::uint32_t average(const std::uint32_t* p, int n) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t sum = 0;
        for (int i = 0; i < n; ++i) sum += (p[i] >> shift) & 0xFFu;
        out |= (sum / static_cast<std::uint32_t>(n)) << shift;
    }
    return out;
}

// The same for four pixels, two channels at a time in 16-bit lanes (a sum
// of four bytes fits): each channel's sum divided by four, rounded down.
std::uint32_t average4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    constexpr std::uint32_t kLanes = 0x00FF00FFu;
    const std::uint32_t even = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes);
    const std::uint32_t odd = ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes);
    // Shifting right by two lets the low bits of the upper lane fall into the top of the lower
    // one, and masking with kLanes again drops them. Example: a lane sum of 0x3FC (four 0xFF)
    // becomes 0xFF.
    return ((even >> 2) & kLanes) | (((odd >> 2) & kLanes) << 8);
}

}  // namespace

ArgbLevel halveLevel(const ArgbLevel& fine, const PixelFormat& format) {
    ArgbLevel coarse;
    // Odd sizes round down and never go below 1: a 5 x 1 level gives 2 x 1, and a 1 x 1 level
    // gives 1 x 1.
    coarse.width = std::max(fine.width / 2, 1);
    coarse.height = std::max(fine.height / 2, 1);
    coarse.argb.resize(static_cast<std::size_t>(coarse.width) * static_cast<std::size_t>(coarse.height));
    auto at = [&](int x, int y) {
        // Clamping the coordinate repeats the last column or row, so an odd width reads its final
        // pixel twice instead of reading past the row.
        x = std::min(x, fine.width - 1);
        y = std::min(y, fine.height - 1);
        return fine.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(fine.width) + static_cast<std::size_t>(x)];
    };
    const bool plain = format.valid() && format.standard32();
    // For a 32-bit format without an alpha mask, the fast path forces alpha to 0xFF, which is all
    // the native round trip would change.
    const std::uint32_t opaque = plain && !format.mask(PixelFormat::A) ? 0xFF000000u : 0;
    if (plain && fine.width >= 2 && fine.height >= 2) {
        // The common case, even sizes of 32-bit ARGB: rows read directly, and
        // the format's round trip is at most setting alpha.
        for (int y = 0; y < coarse.height; ++y) {
            const std::uint32_t* top = &fine.argb[static_cast<std::size_t>(2 * y) * static_cast<std::size_t>(fine.width)];
            const std::uint32_t* bottom = top + fine.width;
            std::uint32_t* out = &coarse.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(coarse.width)];
            for (int x = 0; x < coarse.width; ++x)
                out[x] = average4(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]) | opaque;
        }
        return coarse;
    }
    for (int y = 0; y < coarse.height; ++y)
        for (int x = 0; x < coarse.width; ++x) {
            std::uint32_t p[4];
            int n = 0;
            // With one side of 1, only two pixels are averaged, so a 1 x 4 level halves by rows to
            // 1 x 2.
            if (fine.width == 1) {
                p[n++] = at(0, 2 * y);
                p[n++] = at(0, 2 * y + 1);
            } else if (fine.height == 1) {
                p[n++] = at(2 * x, 0);
                p[n++] = at(2 * x + 1, 0);
            } else {
                p[n++] = at(2 * x, 2 * y);
                p[n++] = at(2 * x + 1, 2 * y);
                p[n++] = at(2 * x, 2 * y + 1);
                p[n++] = at(2 * x + 1, 2 * y + 1);
            }
            const std::uint32_t avg = average(p, n);
            coarse.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(coarse.width) + static_cast<std::size_t>(x)] =
                format.valid() ? format.toArgb(format.toNative(avg)) : avg;
        }
    return coarse;
}

std::vector<ArgbLevel> buildMipChain(const ArgbLevel& top, const PixelFormat& format) {
    std::vector<ArgbLevel> levels;
    // Thirty-two levels are more than enough for any int size, since each step halves both sides.
    levels.reserve(32);  // `fine` points into it: no reallocation
    const ArgbLevel* fine = &top;
    // The loop ends once both sides are 1: a 4 x 2 top yields 2 x 1 and then 1 x 1, two levels. A
    // top that is already 1 x 1 gives an empty chain.
    while (fine->width > 1 || fine->height > 1) {
        levels.push_back(halveLevel(*fine, format));
        fine = &levels.back();
    }
    return levels;
}

}  // namespace trelm
