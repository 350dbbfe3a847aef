// The logo's texture the game keeps as DATA: exactly 64 x 64 pixels of
// three channel values each, and a picture, not a flat fill.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "logo_texture_data.hpp"
#include "trelm/program.hpp"

namespace trelm {
namespace {

struct Read {
    int values = 0;
    int outOfRange = 0;
    std::set<int> reds;
    bool pastTheEnd = false;
} g_read;

void readLogo() {
    kamiro::logoTextureData().restore();
    for (int i = 0; i < kamiro::kLogoTextureSize * kamiro::kLogoTextureSize * 3; ++i) {
        const int v = readDataInt();
        ++g_read.values;
        g_read.outOfRange += v < 0 || v > 255;
        if (i % 3 == 0) g_read.reds.insert(v);
    }
    try {
        readDataInt();
    } catch (...) {
        g_read.pastTheEnd = true;
    }
}

TEST(LogoData, SixtyFourSquarePixelsOfRedGreenAndBlue) {
    g_read = {};
    runProgram(readLogo, "");
    EXPECT_EQ(g_read.values, 64 * 64 * 3);
    EXPECT_EQ(g_read.outOfRange, 0);
    EXPECT_GT(g_read.reds.size(), 20u);
    EXPECT_TRUE(g_read.pastTheEnd) << "more DATA than the texture";
}

}  // namespace
}  // namespace trelm
