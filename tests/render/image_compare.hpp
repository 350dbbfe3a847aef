// Comparing a rendered frame with a reference picture in tests/data/render/,
// with tolerance: a pixel is off when a colour channel differs by more than
// `tolerance`; the frame matches when at most `maxOffFraction` of its pixels
// are off. On a mismatch the frame and a difference picture (off pixels red
// over a dimmed frame) are written to <build>/tests/render-output/ for the CI
// log. TRELM_UPDATE_REFERENCES=1 writes the frame as the new reference.
#pragma once

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.hpp"

namespace trelm::test {

struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;  // rows from the top
};

inline bool savePng(const std::string& path, const Frame& f) {
    FIBITMAP* b = FreeImage_Allocate(f.width, f.height, 24);
    if (!b) return false;
    for (int y = 0; y < f.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(b, f.height - 1 - y);
        for (int x = 0; x < f.width; ++x) {
            const std::uint32_t p = f.argb[static_cast<std::size_t>(y * f.width + x)];
            row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(p >> 16);
            row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(p >> 8);
            row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(p);
        }
    }
    const bool ok = FreeImage_Save(FIF_PNG, b, path.c_str(), 0);
    FreeImage_Unload(b);
    return ok;
}

inline bool loadPng(const std::string& path, Frame& f) {
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!loaded) return false;
    FIBITMAP* b = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    if (!b) return false;
    f.width = static_cast<int>(FreeImage_GetWidth(b));
    f.height = static_cast<int>(FreeImage_GetHeight(b));
    f.argb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    for (int y = 0; y < f.height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(b, f.height - 1 - y);
        for (int x = 0; x < f.width; ++x)
            f.argb[static_cast<std::size_t>(y * f.width + x)] =
                0xFF000000u | std::uint32_t{row[x * 4 + FI_RGBA_RED]} << 16 | std::uint32_t{row[x * 4 + FI_RGBA_GREEN]} << 8 |
                row[x * 4 + FI_RGBA_BLUE];
    }
    FreeImage_Unload(b);
    return true;
}

// "" when `frame` matches the reference `name` (a file name without ".png"),
// otherwise what is wrong.
inline std::string compareWithReference(const std::string& name, const Frame& frame, int tolerance,
                                        double maxOffFraction) {
    const std::string reference = dataDir() + "/render/" + name + ".png";
    const char* update = std::getenv("TRELM_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        savePng(reference, frame);
        return "";
    }
    Frame expected;
    if (!loadPng(reference, expected)) return "no reference picture " + reference;
    if (expected.width != frame.width || expected.height != frame.height) return "the reference has another size";
    Frame diff = frame;
    std::size_t off = 0;
    int worst = 0;
    for (std::size_t i = 0; i < frame.argb.size(); ++i) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((frame.argb[i] >> shift) & 0xFF);
            const int b = static_cast<int>((expected.argb[i] >> shift) & 0xFF);
            d = std::max(d, std::abs(a - b));
        }
        worst = std::max(worst, d);
        if (d > tolerance) {
            ++off;
            diff.argb[i] = 0xFFFF0000u;
        } else {
            diff.argb[i] = 0xFF000000u | ((frame.argb[i] >> 2) & 0x3F3F3F);
        }
    }
    const double fraction = static_cast<double>(off) / static_cast<double>(frame.argb.size());
    if (fraction <= maxOffFraction) return "";
    const std::string folder = binaryDir() + "/tests/render-output";
    std::filesystem::create_directories(folder);
    savePng(folder + "/" + name + ".png", frame);
    savePng(folder + "/" + name + "-diff.png", diff);
    std::ostringstream out;
    out << name << ": " << off << " of " << frame.argb.size() << " pixels off by more than " << tolerance
        << " (largest difference " << worst << "); frame and difference in " << folder;
    return out.str();
}

}  // namespace trelm::test
