/*
 * Decodes DXT1, DXT3 and DXT5 blocks into ARGB words (alpha in the top byte, blue lowest) and
 * sizes compressed levels. decodeDxtLevel walks the blocks row by row, decodeDxtBlock splits each
 * into colour and alpha halves, and decodeColours builds a four-entry palette from two 5:6:5
 * endpoints and picks an entry per pixel with 2-bit indices.
 */
#include "platform/render/dxt.hpp"

#include <algorithm>

namespace trelm {

namespace {

// Repeats each channel's top bits: red 31 gives 248 | 7 = 255, green 32 gives 128 | 2 = 130.
std::uint32_t expand565(std::uint16_t c) {
    const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Per-channel weighted mean rounded down over the three low bytes; the top byte stays 0 for
// callers to set.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int wa, int wb, int div) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>((ca * wa + cb * wb) / div) << shift;
    }
    return out;
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The colour half of a block; `fourColours` forces the four-colour mode (DXT3/5).
void decodeColours(const std::uint8_t* block, bool fourColours, std::uint32_t out[16]) {
    const std::uint16_t c0 = le16(block), c1 = le16(block + 2);
    std::uint32_t palette[4];
    palette[0] = expand565(c0) | 0xFF000000u;
    palette[1] = expand565(c1) | 0xFF000000u;
    if (fourColours || c0 > c1) {
        palette[2] = mix(palette[0], palette[1], 2, 1, 3) | 0xFF000000u;
        palette[3] = mix(palette[0], palette[1], 1, 2, 3) | 0xFF000000u;
    } else {
        palette[2] = mix(palette[0], palette[1], 1, 1, 2) | 0xFF000000u;
        palette[3] = 0;  // transparent black
    }
    // Row y is byte 4 + y, two bits per pixel, leftmost pixel in the lowest bits.
    for (int i = 0; i < 16; ++i) out[i] = palette[(block[4 + i / 4] >> (2 * (i % 4))) & 3];
}

}  // namespace

std::size_t dxtLevelBytes(DxtFormat f, int width, int height) {
    // Partial blocks round up: 5 x 3 in DXT1 is 2 x 1 blocks, 16 bytes.
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4) *
           static_cast<std::size_t>(dxtBlockBytes(f));
}

void decodeDxtBlock(DxtFormat f, const std::uint8_t* block, std::uint32_t out[16]) {
    if (f == DxtFormat::Dxt1) {
        decodeColours(block, false, out);
        return;
    }
    // The alpha half comes first, the colour half in the last 8 bytes.
    decodeColours(block + 8, true, out);
    if (f == DxtFormat::Dxt3) {
        for (int i = 0; i < 16; ++i) {
            // Low nibble first; times 17 spreads 0..15 over 0..255.
            const std::uint32_t a = (block[i / 2] >> (4 * (i % 2))) & 15;
            out[i] = (out[i] & 0xFFFFFFu) | (a * 17) << 24;
        }
        return;
    }
    const int a0 = block[0], a1 = block[1];
    int alphas[8] = {a0, a1};
    // With a0 210 and a1 140, index 2 is (6 * 210 + 140) / 7 = 200; otherwise four steps plus
    // fixed 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    std::uint64_t bits = 0;
    // Bytes 2..7 form one little-endian 48-bit value of sixteen 3-bit indices.
    for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) {
        const int a = alphas[(bits >> (3 * i)) & 7];
        out[i] = (out[i] & 0xFFFFFFu) | static_cast<std::uint32_t>(a) << 24;
    }
}

std::vector<std::uint32_t> decodeDxtLevel(DxtFormat f, const std::uint8_t* data, int width, int height) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const int bw = (width + 3) / 4, bh = (height + 3) / 4, blockBytes = dxtBlockBytes(f);
    std::uint32_t pixels[16];
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            decodeDxtBlock(f, data + (static_cast<std::size_t>(by) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(bx)) *
                                         static_cast<std::size_t>(blockBytes),
                           pixels);
            // Edge blocks write only pixels inside the level.
            for (int y = 0; y < 4 && by * 4 + y < height; ++y)
                for (int x = 0; x < 4 && bx * 4 + x < width; ++x)
                    out[static_cast<std::size_t>(by * 4 + y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(bx * 4 + x)] = pixels[y * 4 + x];
        }
    return out;
}

}  // namespace trelm
