// Picture files for tests that load them, written with FreeImage.
#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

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

}  // namespace trelm::test
