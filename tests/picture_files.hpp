// Picture files for tests that load them: PNGs written with FreeImage, DDS
// files of block-compressed levels.
#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace trelm::test {

// Writes a PNG of w x h whose pixel (x, y) from the top is colour(x, y) (ARGB).
inline void writePng(const std::string& path, int w, int h, const std::function<std::uint32_t(int, int)>& colour) {
    FreeImage_Initialise(FALSE);
    FIBITMAP* b = FreeImage_Allocate(w, h, 32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(FreeImage_GetScanLine(b, h - 1 - y));
        for (int x = 0; x < w; ++x) row[x] = colour(x, y);
    }
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, b, path.c_str(), 0));
    FreeImage_Unload(b);
}

// The bytes of a DDS file of `levels` levels in `fourCc` ("DXT1", "DXT3",
// "DXT5"), each 4 x 4 block of every level one opaque colour: block565(block
// x, block y) as RGB 565, green when not given.
inline std::vector<std::uint8_t> ddsFile(int width, int height, const char* fourCc, int levels, bool fourCcFlag = true,
                                         const std::function<std::uint16_t(int, int)>& block565 = {}) {
    std::vector<std::uint8_t> f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(4, 124);
    put32(8, 0x1007 | (levels > 1 ? 0x20000u : 0u));
    put32(12, static_cast<std::uint32_t>(height));
    put32(16, static_cast<std::uint32_t>(width));
    put32(28, static_cast<std::uint32_t>(levels));
    put32(76, 32);
    put32(80, fourCcFlag ? 4u : 0x40u);
    std::memcpy(f.data() + 84, fourCc, 4);
    const bool dxt1 = std::strcmp(fourCc, "DXT1") == 0;
    int w = width, h = height;
    for (int l = 0; l < levels; ++l) {
        for (int by = 0; by < (h + 3) / 4; ++by)
            for (int bx = 0; bx < (w + 3) / 4; ++bx) {
                // Both end colours the block's, every index 0; alpha full.
                const std::uint16_t c = block565 ? block565(bx, by) : std::uint16_t{0x07E0};
                const auto lo = static_cast<std::uint8_t>(c & 0xFF), hi = static_cast<std::uint8_t>(c >> 8);
                const std::uint8_t block[8] = {lo, hi, lo, hi, 0, 0, 0, 0};
                if (!dxt1) f.insert(f.end(), 8, 0xFF);
                f.insert(f.end(), block, block + 8);
            }
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    return f;
}

}  // namespace trelm::test
