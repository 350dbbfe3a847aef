// Terrains on a 3D display: heightmap pictures and what RenderWorld draws.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "render/image_compare.hpp"
#include "runtime_error_of.hpp"
#include "scene/scene_run.hpp"
#include "test_paths.hpp"

namespace trelm::test {
namespace {

// Maps go under the build folder's tests/terrain-maps, created on demand, as <name>.png; the
// missing case asks for a name no writer saves.
std::string mapPath(const std::string& name) {
    const std::string folder = binaryDir() + "/tests/terrain-maps";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// An RGB picture whose pixel (column x, row y from the top) is colour(x, y).
std::string writeRgbMap(const std::string& name, int width, int height,
                        const std::function<std::uint32_t(int, int)>& colour) {
    FIBITMAP* b = FreeImage_Allocate(width, height, 24);
    for (int y = 0; y < height; ++y) {
        // FreeImage keeps scanlines bottom-up, so picture row y from the top is scanline height -
        // 1 - y.
        BYTE* row = FreeImage_GetScanLine(b, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            // colour returns 0xRRGGBB; the FI_RGBA_ offsets put each byte where the platform's
            // byte order wants it.
            row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(c >> 16);
            row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(c >> 8);
            row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(c);
        }
    }
    const std::string path = mapPath(name);
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, b, path.c_str(), 0));
    FreeImage_Unload(b);
    return path;
}

// A black 1-bit picture: large sizes in small files.
std::string writeBlankMap(const std::string& name, int width, int height) {
    // No pixel is written: the cases using this map depend on its size alone.
    FIBITMAP* b = FreeImage_Allocate(width, height, 1);
    const std::string path = mapPath(name);
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, b, path.c_str(), 0));
    FreeImage_Unload(b);
    return path;
}

// A 16-bit grey picture of level(x, y).
std::string writeGrey16Map(const std::string& name, int size, const std::function<std::uint16_t(int, int)>& level) {
    // One 16-bit channel per pixel, flipped bottom-up the same way as in writeRgbMap.
    FIBITMAP* b = FreeImage_AllocateT(FIT_UINT16, size, size);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(b, size - 1 - y));
        for (int x = 0; x < size; ++x) row[x] = level(x, y);
    }
    const std::string path = mapPath(name);
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, b, path.c_str(), 0));
    FreeImage_Unload(b);
    return path;
}

// The RGB map's top row is 0x10C020, whose brightest channel is green 0xC0; every other row is
// green x · 40. The top row becomes z = 3, so height (2, 3) is 0xC0 / 255, and (3, 0), from the
// bottom row, is 120 / 255.
TEST(TerrainScene, HeightmapsGiveTheBrightestChannelWithTheTopRowFarthest) {
    const std::string rgb = writeRgbMap("channels", 4, 4, [](int x, int y) {
        return y == 0 ? 0x10C020u : static_cast<std::uint32_t>(x * 40) << 8;
    });
    // Levels only a 16-bit picture holds: rounded, not cut to their high byte.
    const std::string grey = writeGrey16Map("grey16", 8, [](int x, int y) {
        // Row 7 becomes z = 0: (1, 7) is full scale, height 1; (2, 7) is 0x8100 = 33024, and 33024
        // · 255 / 65535 is about 128.497, rounding to 128 where the high byte 0x81 gives 129;
        // everywhere else the level is x · 4000.
        return static_cast<std::uint16_t>(x == 1 && y == 7 ? 65535 : x == 2 && y == 7 ? 0x8100 : x * 4000);
    });
    const bool ran = withScene(64, 64, [&] {
        const int t = LoadTerrain(rgb);
        EXPECT_EQ(TerrainSize(t), 4);
        EXPECT_EQ(TerrainHeight(t, 2, 3), 0xC0 / 255.0f);  // the top row is z = n - 1
        EXPECT_EQ(TerrainHeight(t, 3, 0), 120 / 255.0f);
        const int g = LoadTerrain(grey);
        EXPECT_EQ(TerrainSize(g), 8);
        EXPECT_EQ(TerrainHeight(g, 1, 0), 1);
        EXPECT_EQ(TerrainHeight(g, 2, 0), 128 / 255.0f);  // its high byte would be 129
        // Point (5, 3) comes from picture row 4, with level 5 · 4000 = 20000.
        EXPECT_EQ(TerrainHeight(g, 5, 3), std::round(20000 * 255 / 65535.0f) / 255.0f);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// Each bad map runs in its own scene because each one raises. A picture that is both too large and
// not square is refused as not square, as the 16384 x 8192 case shows, and a text file loads no
// image.
TEST(TerrainScene, HeightmapsThatCannotMakeATerrainRaiseTheirError) {
    const auto black = [](int, int) { return 0u; };
    const struct {
        std::string file;
        const char* error;
    } cases[] = {{writeRgbMap("wide", 512, 256, black), "Terrain must be square"},
                 {writeRgbMap("odd", 3, 3, black), "Illegal terrain size"},
                 {writeBlankMap("huge", 8192, 8192), "Illegal terrain size"},  // measured, not decoded
                 {writeBlankMap("huge-wide", 16384, 8192), "Terrain must be square"},
                 {mapPath("missing-nowhere"), "Unable to load heightmap image"},
                 {dataDir() + "/declarations.txt", "Unable to load heightmap image"}};
    for (const auto& c : cases) {
        const bool ran = withScene(
            64, 64, [&] { EXPECT_EQ(errorOf([&] { LoadTerrain(c.file); }), c.error) << c.file; }, true);
        if (!ran) GTEST_SKIP() << "no window";
    }
}

// Hills with a ridge, lit from the side so that shading shows the relief.
int litHills() {
    // Heights stay inside 0..1: a wave of ±0.25 about 0.35 plus a ridge of up to 0.3 along x = 40,
    // e.g. 0.35 + 0.25 · sin 8 · cos 0 + 0.3 ≈ 0.90 at (40, 0). The y scale of 16 makes that at
    // most about 14.4 units.
    const int t = CreateTerrain(64);
    for (int z = 0; z < 64; ++z)
        for (int x = 0; x < 64; ++x) {
            const float fx = static_cast<float>(x), fz = static_cast<float>(z);
            const float h = 0.35f + 0.25f * std::sin(fx * 0.2f) * std::cos(fz * 0.15f) +
                            0.3f * std::exp(-(fx - 40) * (fx - 40) / 30.0f);
            ModifyTerrain(t, x, z, h);
        }
    ScaleEntity(t, 1, 16, 1);
    EntityColor(t, 120, 200, 90);
    TerrainShading(t, 1);
    // The detail of 3000 matches the count check between 3000 and 3100 in
    // HillsSeenFromAboveAndFromTheSide.
    TerrainDetail(t, 3000, 1);
    const int light = CreateLight();
    RotateEntity(light, 45, 60, 0);
    AmbientLight(40, 40, 40);
    return t;
}

TEST(TerrainScene, HillsSeenFromAboveAndFromTheSide) {
    const bool ran = withScene(160, 120, [] {
        const int t = litHills();
        const int camera = CreateCamera();
        CameraClsColor(camera, 30, 40, 80);
        // Sixty units up, over the middle of the 64 x 64 grid.
        PositionEntity(camera, 32, 60, 32);
        RotateEntity(camera, 90, 0, 0);
        RenderWorld();
        EXPECT_EQ(compareWithReference("scene_terrain_above", renderedFrame(), 10, 0.01), "");
        PositionEntity(camera, 32, 14, -20);
        RotateEntity(camera, 15, 0, 0);
        RenderWorld();
        EXPECT_EQ(compareWithReference("scene_terrain_side", renderedFrame(), 10, 0.01), "");
        // The largest counts one terrain drew.
        EXPECT_GT(Stats3D(1), 4);
        EXPECT_GE(Stats3D(2), 3000);
        EXPECT_LT(Stats3D(2), 3100);
        (void)t;
    });
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace trelm::test
