// The marbles' and the effects' textures, loaded with the flags the game
// uses: their sizes, their alpha where the game blends with it, and marbles
// that differ from one another.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "assets_test_support.hpp"
#include "pixel_grid.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

using test::PixelGrid;

// One row per texture: the file under the game data, the flags handed to LoadTexture as the game
// passes them, the size it must report, and whether its alpha is checked.
struct TextureCase {
    const char* file;
    int flags;
    int width, height;
    bool translucent;  // has clear and solid pixels
};

TEST(EffectTextures, LoadWithTheGamesFlagsAtTheirSizes) {
    const TextureCase cases[] = {
        {"spheremap.png", 67, 256, 256, true}, {"Shadow.png", 3, 128, 128, true},  {"Select.tga", 3, 128, 128, true},
        {"arrow.tga", 50, 128, 128, true},     {"flame.png", 34, 128, 128, true},  {"powerbar.tga", 2, 256, 32, true},
        {"lens1.jpg", 1, 128, 128, false},     {"lens2.jpg", 1, 128, 128, false},  {"lens3.jpg", 1, 128, 128, false},
        {"lens4.jpg", 1, 128, 128, false},     {"marca.bmp", 1, 64, 64, false},    {"circle.bmp", 1, 256, 256, false},
        {"marca2.png", 1, 64, 64, false},      {"circle2.png", 1, 256, 256, false},
    };
    // withScene returns false when it could not run the body; the test is then skipped at the end
    // rather than failed.
    const bool ran = test::withScene(64, 64, [&] {
        for (const TextureCase& c : cases) {
            SCOPED_TRACE(c.file);
            const std::int32_t texture = LoadTexture(test::gameDataPath(c.file), c.flags);
            ASSERT_NE(texture, 0);
            EXPECT_EQ(TextureWidth(texture), c.width);
            EXPECT_EQ(TextureHeight(texture), c.height);
            // Alpha below 16 counts as clear, above 160 as solid, and pixels between count as
            // neither. Both counts must be positive, so a texture whose alpha is all 255 (clear =
            // 0) fails.
            if (c.translucent) {
                const PixelGrid p = test::readTexture(texture);
                int clear = 0, solid = 0;
                for (int y = 0; y < p.height; ++y)
                    for (int x = 0; x < p.width; ++x) {
                        clear += p.alpha(x, y) < 16;
                        solid += p.alpha(x, y) > 160;
                    }
                EXPECT_GT(clear, 0);
                EXPECT_GT(solid, 0);
            }
            FreeTexture(texture);
        }
        // The particle flares: two frames of 64 x 64 each.
        for (const char* file : {"flare1.bmp", "flare2.bmp"}) {
            // Only the reported width of 64 is checked here.
            const std::int32_t frames = LoadAnimTexture(test::gameDataPath(file), 2, 64, 64, 0, 2);
            ASSERT_NE(frames, 0) << file;
            EXPECT_EQ(TextureWidth(frames), 64);
            FreeTexture(frames);
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(MarbleTextures, EveryMarbleLoadsAndEachLooksItsOwn) {
    std::set<std::uint32_t> looks;
    const bool ran = test::withScene(64, 64, [&] {
        // %03d pads the number to three digits, so n = 7 gives "tex007.jpg" and the loop covers
        // tex001 to tex030.
        for (int n = 1; n <= 30; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "tex%03d.jpg", n);
            SCOPED_TRACE(name);
            const std::int32_t texture = LoadTexture(test::gameDataPath(name), 1);
            ASSERT_NE(texture, 0);
            EXPECT_EQ(TextureWidth(texture), 256);
            // A coarse fingerprint: the average colour of each quarter.
            const PixelGrid p = test::readTexture(texture);
            std::uint32_t print = 0;
            // q / 2 picks the top or bottom half and q % 2 the left or right, so q = 3 reads y and
            // x from 128 to 255. This indexing assumes 256 x 256 even though only the width is
            // checked.
            for (int q = 0; q < 4; ++q) {
                long sum[3] = {0, 0, 0};
                for (int y = (q / 2) * 128; y < (q / 2) * 128 + 128; y += 4)
                    for (int x = (q % 2) * 128; x < (q % 2) * 128 + 128; x += 4)
                        for (int c = 0; c < 3; ++c) sum[c] += (p.at(x, y) >> (8 * c)) & 0xFF;
                // Every fourth pixel both ways gives 32 x 32 = 1024 samples, so s / 1024 is the
                // channel's average byte and / 16 cuts it to 16 levels (an average of 200 gives
                // 12). The twelve levels are folded with * 31; the unsigned value simply wraps
                // modulo 2^32.
                for (long s : sum) print = print * 31 + static_cast<std::uint32_t>(s / 1024 / 16);
            }
            looks.insert(print);
            FreeTexture(texture);
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
    // The set reaches 30 only if all 30 fingerprints differ, so two marbles with the same
    // quantised quarter averages fail.
    EXPECT_EQ(looks.size(), 30u) << "two marbles look alike";
}

}  // namespace
}  // namespace trelm
