// The menus' pictures as the game loads them: translucent bars and panels,
// the arrows, the pointer, the icon and the raw title backgrounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "assets_test_support.hpp"
#include "pixel_grid.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

using test::PixelGrid;

// The test n & (n - 1) clears the lowest set bit, so the result is zero only when n has exactly
// one bit set. For example, 64 & 63 is 0, while 96 & 95 is 64. The n > 0 check rejects 0, which
// would otherwise pass because 0 & -1 is 0.
bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// One row of the table: a file in the game data folder, the flags passed unchanged to LoadTexture,
// and the size the loaded texture must have.
struct TextureCase {
    const char* file;
    int flags;
    int width, height;
};

TEST(InterfacePictures, TexturesLoadTranslucentWithPowerOfTwoSizes) {
    const TextureCase cases[] = {
        {"menubar.png", 2, 512, 64}, {"selbar.png", 2, 256, 32}, {"frame.png", 2, 256, 256},
        {"arrow1.png", 2, 64, 64},   {"arrow2.png", 2, 64, 64},  {"mouse.tga", 50, 32, 32},
    };
    // withScene returns false when no window could be opened. An ASSERT that fails inside the
    // lambda leaves the lambda, so the cases after it in the table are not checked.
    const bool ran = test::withScene(64, 64, [&] {
        for (const TextureCase& c : cases) {
            // Failures inside the loop are tagged with the file name, so it is clear which of the
            // six textures failed.
            SCOPED_TRACE(c.file);
            const std::int32_t texture = LoadTexture(test::gameDataPath(c.file), c.flags);
            ASSERT_NE(texture, 0);
            EXPECT_EQ(TextureWidth(texture), c.width);
            EXPECT_EQ(TextureHeight(texture), c.height);
            // This checks that the table's expected sizes are themselves powers of two, so a new
            // row cannot give an odd size that still matches the texture.
            EXPECT_TRUE(powerOfTwo(c.width) && powerOfTwo(c.height));
            const PixelGrid p = test::readTexture(texture);
            // clear counts fully transparent pixels and solid counts pixels with alpha above 128.
            // A translucent texture needs both, so a fully opaque image fails with clear = 0.
            int clear = 0, solid = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    clear += p.alpha(x, y) == 0;
                    solid += p.alpha(x, y) > 128;
                }
            EXPECT_GT(clear, 0) << "nothing shows through";
            EXPECT_GT(solid, 0) << "nothing to see";
            FreeTexture(texture);
        }
    });
    // The skip comes after withScene returns, because a GTEST_SKIP inside the lambda would only
    // return from the lambda.
    if (!ran) GTEST_SKIP() << "no window";
}

// The widest run of opaque pixels in a row.
int widthAt(const PixelGrid& p, int y) {
    // Both values stay -1 until an opaque pixel (alpha above 200) is seen. The result is the span
    // from the first to the last such pixel, gaps included: opaque pixels at x = 10 and x = 20
    // alone give 11.
    int first = -1, last = -1;
    for (int x = 0; x < p.width; ++x)
        if (p.alpha(x, y) > 200) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? 0 : last - first + 1;
}

TEST(InterfacePictures, ArrowsPointTheirWayAndThePointerAtTheTopLeft) {
    const bool ran = test::withScene(64, 64, [&] {
        const std::int32_t down = LoadTexture(test::gameDataPath("arrow1.png"), 2);
        const std::int32_t up = LoadTexture(test::gameDataPath("arrow2.png"), 2);
        ASSERT_NE(down, 0);
        ASSERT_NE(up, 0);
        const PixelGrid d = test::readTexture(down), u = test::readTexture(up);
        // Rows 22 and 42 lie above and below the middle of the 64-pixel arrow. An arrow pointing
        // down is wider near its top, and one pointing up is wider near its bottom.
        EXPECT_GT(widthAt(d, 22), widthAt(d, 42)) << "arrow1 should point down";
        EXPECT_LT(widthAt(u, 22), widthAt(u, 42)) << "arrow2 should point up";

        const std::int32_t mouse = LoadTexture(test::gameDataPath("mouse.tga"), 50);
        ASSERT_NE(mouse, 0);
        const PixelGrid m = test::readTexture(mouse);
        // The tip, near the top-left corner, must be opaque, while pixels far along the top row
        // and far down the left column must be clear.
        EXPECT_GT(m.alpha(2, 3), 200) << "the tip is where the pointer is";
        EXPECT_EQ(m.alpha(28, 3), 0);
        EXPECT_EQ(m.alpha(3, 30), 0);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(InterfacePictures, TheIconIsARoundMarble) {
    const bool ran = test::withScene(64, 64, [&] {
        // The icon is loaded once as an image to check its 32 x 32 size, then again as a texture
        // so its alpha can be read.
        const std::int32_t icon = LoadImage(test::gameDataPath("mirk.ico"));
        ASSERT_NE(icon, 0);
        EXPECT_EQ(ImageWidth(icon), 32);
        EXPECT_EQ(ImageHeight(icon), 32);
        FreeImage(icon);
        const std::int32_t texture = LoadTexture(test::gameDataPath("mirk.ico"), 2);
        ASSERT_NE(texture, 0);
        const PixelGrid p = test::readTexture(texture);
        // Transparent corners and a fully opaque centre are what make the marble round rather than
        // square.
        EXPECT_EQ(p.alpha(0, 0), 0);
        EXPECT_EQ(p.alpha(31, 31), 0);
        EXPECT_EQ(p.alpha(16, 16), 255);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// Raw 640 x 480 RGB, rows from the top: the game reads exactly that many bytes.
TEST(InterfacePictures, TitleBackgroundsAreWholeRawPicturesAndDiffer) {
    std::string pictures[2];
    const char* names[2] = {"titlebkg.dat", "titlebkg2.dat"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        std::ifstream in(test::gameDataPath(names[i]), std::ios::binary);
        // This reads the whole file. A missing file gives an empty string, which then fails the
        // size assert.
        pictures[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The file must be exactly 640 * 480 * 3 = 921600 bytes.
        ASSERT_EQ(pictures[i].size(), 640u * 480u * 3u);
        // Not a flat fill: some pixels bright, some dark.
        int darkest = 255 * 3, brightest = 0;
        // The loop steps one pixel (three bytes) at a time. Each level is the sum of the three
        // channels, from 0 to 765.
        for (std::size_t at = 0; at < pictures[i].size(); at += 3) {
            int level = 0;
            for (int k = 0; k < 3; ++k) level += static_cast<std::uint8_t>(pictures[i][at + k]);
            darkest = std::min(darkest, level);
            brightest = std::max(brightest, level);
        }
        // The brightest and darkest pixels must differ by more than 300 of the 765 levels.
        EXPECT_GT(brightest - darkest, 300);
    }
    // The two backgrounds must not be byte-for-byte copies of each other.
    EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
}  // namespace trelm
