// MD2 models and BSP levels drawn: a frame between two keys, and a level
// room lit by its lightmaps and then by its vertex colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine3d/md2_format.hpp"
#include "md2bsp_writer.hpp"
#include "render/image_compare.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

namespace fs = std::filesystem;

std::string writeTemp(const std::string& name, const std::string& bytes) {
    const fs::path dir = fs::temp_directory_path() / ("trelm-md2bsp-scene-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The packed normal closest to -z, toward a front camera.
std::uint8_t normalTowardViewer() {
    const auto& table = e3d::md2Normals();
    std::size_t best = 0;
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i].z < table[best].z) best = i;
    return static_cast<std::uint8_t>(best);
}

TEST(Md2BspScene, Md2DrawsTheBlendBetweenTwoFrames) {
    const std::string path = writeTemp("square.md2", md2bsp::writeMd2(md2bsp::sampleMd2(normalTowardViewer())));
    const bool ran = test::withScene(160, 120, [&] {
        const int camera = test::frontCamera(6);
        CameraClsColor(camera, 20, 20, 60);
        const int light = CreateLight(1);
        RotateEntity(light, 0, 0, 0);
        const int md2 = LoadMD2(path);
        ASSERT_NE(md2, 0);
        EntityColor(md2, 255, 160, 40);
        // Frames 2 (half width 1) and 3 (1.25), halfway: half width 1.125.
        AnimateMD2(md2, 1, 1, 0, 9);
        UpdateWorld(2.5f);
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 2);
        EXPECT_EQ(test::compareWithReference("md2_between_frames", test::renderedFrame(), 10, 0.01), "");
        // The edges: inside at half width 1.05, outside at 1.2 (half the
        // view, 80 pixels, spans 6 units at the square's distance).
        const float pixelsPerUnit = 80.0f / 6.0f;
        EXPECT_NE(test::pixelAt(80 + static_cast<int>(1.05f * pixelsPerUnit), 60), test::pixelAt(2, 2));
        EXPECT_EQ(test::pixelAt(80 + static_cast<int>(1.2f * pixelsPerUnit) + 1, 60), test::pixelAt(2, 2));
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(Md2BspScene, Md2SquaresAreLitAsTheFormatsNormalsFace) {
    // Normal 143 of the format's table is the file's -x, toward a front
    // camera; normal 5 is the file's +z, up. A light along the view lights
    // only the first square.
    const std::string toward = writeTemp("toward.md2", md2bsp::writeMd2(md2bsp::sampleMd2(143)));
    const std::string up = writeTemp("up.md2", md2bsp::writeMd2(md2bsp::sampleMd2(5)));
    const bool ran = test::withScene(160, 120, [&] {
        const int camera = test::frontCamera(6);
        CameraClsColor(camera, 0, 0, 0);
        AmbientLight(64, 64, 64);
        const int light = CreateLight(1);
        RotateEntity(light, 0, 0, 0);
        const int lit = LoadMD2(toward);
        const int unlit = LoadMD2(up);
        ASSERT_NE(lit, 0);
        ASSERT_NE(unlit, 0);
        PositionEntity(lit, -1.5f, 0, 0);
        PositionEntity(unlit, 1.5f, 0, 0);
        RenderWorld();
        // The squares' centres: 1.5 units (20 pixels) either side of the middle.
        EXPECT_EQ(test::pixelAt(60, 60), 0xFFFFFFu);
        EXPECT_EQ(test::pixelAt(100, 60), 0x404040u);  // the ambient light alone
        EXPECT_EQ(test::compareWithReference("md2_lit_by_normals", test::renderedFrame(), 10, 0.01), "");
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(Md2BspScene, BspRoomIsLitByLightmapsOrVertexColours) {
    // A level compiled without visibility shows the same room.
    md2bsp::BspRooms open;
    open.visibility = false;
    const std::string paths[] = {writeTemp("rooms.bsp", md2bsp::writeBspRooms({})),
                                 writeTemp("open.bsp", md2bsp::writeBspRooms(open))};
    for (const std::string& path : paths) {
        const bool ran = test::withScene(160, 120, [&] {
            const int camera = CreateCamera();
            PositionEntity(camera, -40, 90, 30);
            RotateEntity(camera, 15, -20, 0);
            CameraRange(camera, 1, 2000);
            const int level = LoadBSP(path, 0.5f);
            ASSERT_NE(level, 0);
            BSPAmbientLight(level, 40, 40, 40);
            RenderWorld();
            EXPECT_GT(TrisRendered(), 0) << path;
            EXPECT_EQ(test::compareWithReference("bsp_room_lightmaps", test::renderedFrame(), 10, 0.01), "") << path;
            const std::uint32_t lit = test::pixelAt(80, 60);
            BSPLighting(level, 0);
            RenderWorld();
            EXPECT_NE(test::pixelAt(80, 60), lit);
        });
        if (!ran) GTEST_SKIP() << "no window";
    }
}

}  // namespace
}  // namespace trelm
