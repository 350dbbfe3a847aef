// The settings file and the scenes it names, loaded as the game loads them:
// every key of every scene, the files they name, a closed arena with room for
// the start, the rings and the target marbles, water in one scene and lens
// flares in another; the logo's checksum and the power bar's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets_test_support.hpp"
#include "integrity.hpp"
#include "platform/compat/kernel32.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

// The function-local static builds the path once, on the first call, and every later call returns
// the same string.
const std::string& settingsFile() {
    static const std::string path = test::gameDataPath("mirk.ini");
    return path;
}

// A missing key comes back as the text "Null", which is why the tests below compare values against
// "Null". The buffer is zeroed, so the returned string ends at the first NUL.
std::string setting(const std::string& section, const std::string& key) {
    char buffer[256] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "Null", buffer, sizeof buffer, settingsFile().c_str());
    return buffer;
}

// This splits a comma-separated list into numbers. An empty text gives an empty vector. A part
// that is not a number, such as the empty part in "1,,2", makes std::stod throw, which fails the
// test.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> values;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) values.push_back(std::stod(part));
    return values;
}

// This is false both for a missing name and for a name that refers to a directory.
bool exists(const std::string& name) { return std::filesystem::is_regular_file(test::gameDataPath(name)); }

// Each call to get or vec reads the settings file again; no values are cached.
struct Scene {
    int number;
    std::string section;
    std::string get(const std::string& key) const { return setting(section, key); }
    std::vector<double> vec(const std::string& key) const { return numbers(get(key)); }
};

// Sections are named "Scene 1" up to "Scene <count>". If SceneCount is missing, std::stoi("Null")
// throws.
std::vector<Scene> scenes() {
    std::vector<Scene> list;
    const int count = std::stoi(setting("General", "SceneCount"));
    for (int n = 1; n <= count; ++n) list.push_back({n, "Scene " + std::to_string(n)});
    return list;
}

TEST(GameSettings, GeneralAndPlayerKeysHoldTheStartingSettings) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // The expected values are compared as the exact strings in the file, so "1" and "01" would
    // differ.
    const Case cases[] = {
        {"General", "Width", "800"},      {"General", "Height", "600"},    {"General", "Bpp", "32"},
        {"General", "Windowed", "1"},     {"General", "Language", "-1"},   {"General", "RandomBalls", "15"},
        {"General", "gameMode", "1"},     {"General", "Tutorial", "1"},    {"General", "GameStart", "1"},
        {"Player", "AI1", "0"},           {"Player", "AI2", "1"},          {"Player", "AI3", "1"},
        {"Player", "AI4", "1"},           {"General", "P1Play", "1"},      {"General", "P4Play", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(setting(c.section, c.key), c.value) << c.section << " " << c.key;
    const int textures = std::stoi(setting("General", "NumTextures"));
    EXPECT_GE(textures, 24);
    for (int n = 1; n <= textures; ++n) {
        char name[32];
        // The names are zero-padded to three digits, for example tex001.jpg and tex024.jpg.
        std::snprintf(name, sizeof name, "tex%03d.jpg", n);
        EXPECT_TRUE(exists(name)) << name;
    }
    EXPECT_FALSE(exists("tex" + std::to_string(textures + 1) + ".jpg"));
    // The players' marbles are four different ones.
    std::vector<std::string> chosen;
    // Each player's texture number must be new among the ones already seen, and must not exceed
    // NumTextures.
    for (const char* key : {"BallTexture", "BallTexture2", "BallTexture3", "BallTexture4"}) {
        const std::string t = setting("Player", key);
        EXPECT_EQ(std::count(chosen.begin(), chosen.end(), t), 0) << key;
        EXPECT_LE(std::stoi(t), textures);
        chosen.push_back(t);
    }
    const int music = std::stoi(setting("General", "MusicVol")), sound = std::stoi(setting("General", "SoundVol"));
    // Both volumes must lie in 1..100, so neither may be zero.
    EXPECT_TRUE(music > 0 && music <= 100 && sound > 0 && sound <= 100);
}

TEST(GameSettings, EveryScenesKeysAreThereAndNameFilesOfTheFolder) {
    const std::vector<Scene> all = scenes();
    // The scene count must be between 4 and 10.
    ASSERT_GE(all.size(), 4u);
    ASSERT_LE(all.size(), 10u);
    bool lens = false;
    std::vector<std::string> meshes, skies;
    for (const Scene& s : all) {
        SCOPED_TRACE(s.section);
        EXPECT_NE(s.get("Name"), "Null");
        const double friction = std::stod(s.get("Friction"));
        // Friction must lie strictly between 0.9 and 1.
        EXPECT_TRUE(friction > 0.9 && friction < 1);
        // StartPos and CirclePos hold two numbers each, read as x and z below, while the keys in
        // the next loop hold three.
        EXPECT_EQ(s.vec("StartPos").size(), 2u);
        EXPECT_EQ(s.vec("CirclePos").size(), 2u);
        for (const char* key : {"AmbientLight", "ScenePos", "SceneFloorPos", "SkyBoxPos", "LightPos", "SunPos",
                                "Circle1", "Circle2", "Circle3"})
            EXPECT_EQ(s.vec(key).size(), 3u) << key;
        for (const char* key : {"SceneMesh", "SceneFloor", "TerrainTexture", "FloorLightMap", "SkyBox", "SkyTexture"})
            EXPECT_TRUE(exists(s.get(key))) << key << " = " << s.get(key);
        EXPECT_TRUE(exists("music/" + s.get("Music"))) << s.get("Music");
        EXPECT_TRUE(exists("scene" + std::to_string(s.number) + ".bmp"));
        const int areas = std::stoi(s.get("AreaCount"));
        EXPECT_TRUE(areas >= 1 && areas <= 30);
        // Area keys must run without a gap from 1 to AreaCount, with four numbers each. The key
        // just past the count must be absent.
        for (int a = 1; a <= areas; ++a) EXPECT_EQ(s.vec("Area" + std::to_string(a)).size(), 4u) << a;
        EXPECT_EQ(s.get("Area" + std::to_string(areas + 1)), "Null");
        const std::string mark = s.get("Mark"), lensFlag = s.get("Lens");
        EXPECT_TRUE(mark == "1" || mark == "2");
        EXPECT_TRUE(lensFlag == "0" || lensFlag == "1");
        // This is set once any scene has lens flares and is checked after the loop.
        lens = lens || lensFlag == "1";
        // No two scenes may share a mesh or a sky texture.
        EXPECT_EQ(std::count(meshes.begin(), meshes.end(), s.get("SceneMesh")), 0) << "a scene of its own";
        EXPECT_EQ(std::count(skies.begin(), skies.end(), s.get("SkyTexture")), 0);
        meshes.push_back(s.get("SceneMesh"));
        skies.push_back(s.get("SkyTexture"));
    }
    EXPECT_TRUE(lens) << "no scene has lens flares";
    // There must be no scene section after the last counted one.
    EXPECT_EQ(setting("Scene " + std::to_string(all.size() + 1), "Name"), "Null");
}

// Whether a marble-sized sphere at (x, z) stands clear of the scene mesh.
bool clear(std::int32_t ball, float x, float z) {
    // The sphere is placed 22 units up. ResetEntity clears its collision state, so the jump to
    // this spot is not itself treated as a move.
    PositionEntity(ball, x, 22, z);
    ResetEntity(ball);
    // The tiny step makes UpdateWorld test the sphere against the scene. The spot is clear if
    // nothing of type 6 (the mesh type set below) was hit.
    TranslateEntity(ball, 0.01f, 0, 0);
    UpdateWorld();
    return EntityCollided(ball, 6) == 0;
}

TEST(GameScenes, EachIsAClosedArenaWithRoomForTheStartTheRingsAndTheMarbles) {
    const std::vector<Scene> all = scenes();
    bool water = false;
    const bool ran = test::withScene(64, 64, [&] {
        for (const Scene& s : all) {
            SCOPED_TRACE(s.section);
            const std::int32_t mesh = LoadMesh(test::gameDataPath(s.get("SceneMesh")));
            ASSERT_NE(mesh, 0);
            const std::vector<double> at = s.vec("ScenePos");
            PositionEntity(mesh, static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2]));
            // Giving the mesh type 6 lets the Collisions call below pair it with the marble's type
            // 1, and lets clear() check for hits against it.
            EntityType(mesh, 6);
            EntityPickMode(mesh, 2);
            // Surfaces are numbered from 1. The brush and texture fetched for each surface are
            // freed once their name has been checked for "water".
            for (int i = 1; i <= CountSurfaces(mesh); ++i) {
                const std::int32_t brush = GetSurfaceBrush(GetSurface(mesh, i));
                const std::int32_t texture = GetBrushTexture(brush, 0);
                if (texture && TextureName(texture).find("water") != std::string::npos) water = true;
                if (texture) FreeTexture(texture);
                FreeBrush(brush);
            }
            // A pivot with radius 20 stands in for a marble in the collision checks.
            const std::int32_t ball = CreatePivot();
            EntityType(ball, 1);
            EntityRadius(ball, 20);
            Collisions(1, 6, 2, 1);

            // Rolled outwards from the middle in every direction, a marble stops at the wall.
            for (int k = 0; k < 16; ++k) {
                // This gives 16 directions 22.5 degrees apart; for example, k = 4 is 90 degrees,
                // or pi/2.
                const float angle = static_cast<float>(k) * 22.5f * 3.14159265f / 180;
                PositionEntity(ball, 0, 22, 0);
                ResetEntity(ball);
                // Unhindered, 60 steps of 40 units would carry the marble 2400 units out. Ending
                // within 1300 of the middle means a wall stopped it.
                for (int step = 0; step < 60; ++step) {
                    TranslateEntity(ball, 40 * std::cos(angle), 0, 40 * std::sin(angle));
                    UpdateWorld();
                }
                EXPECT_LT(std::hypot(EntityX(ball), EntityZ(ball)), 1300) << "escapes at " << k * 22.5 << " degrees";
            }

            const std::vector<double> start = s.vec("StartPos"), ring = s.vec("CirclePos");
            // The start and ring positions use numbers [0] and [1] as x and z. Circle1 to Circle3
            // use [0] and [2], skipping y.
            EXPECT_TRUE(clear(ball, static_cast<float>(start[0]), static_cast<float>(start[1])));
            EXPECT_TRUE(clear(ball, static_cast<float>(ring[0]), static_cast<float>(ring[1])));
            for (const char* key : {"Circle1", "Circle2", "Circle3"}) {
                const std::vector<double> c = s.vec(key);
                EXPECT_TRUE(clear(ball, static_cast<float>(c[0]), static_cast<float>(c[2]))) << key;
            }
            // Spots the game may put target marbles on (outside every area by
            // its margin) are free of the scene, and there are plenty of them.
            std::vector<std::vector<double>> areas;
            for (int a = 1; a <= std::stoi(s.get("AreaCount")); ++a) areas.push_back(s.vec("Area" + std::to_string(a)));
            int spots = 0;
            // The grid runs from -800 to 800 in steps of 80, giving 21 x 21 = 441 points.
            for (int x = -800; x <= 800; x += 80)
                for (int z = -800; z <= 800; z += 80) {
                    bool near = false;
                    for (const auto& a : areas) {
                        // An area is two corners in either order. Its sides are sorted first, then
                        // dx and dz give the point's distance outside the rectangle, zero inside.
                        // For example, area (0, 0, 100, 100) and point (400, 50) give dx = 300 and
                        // dz = 0, a distance of 300, so the point is not near.
                        const double x1 = std::min(a[0], a[2]), x2 = std::max(a[0], a[2]);
                        const double z1 = std::min(a[1], a[3]), z2 = std::max(a[1], a[3]);
                        const double dx = std::max({x1 - x, 0.0, x - x2}), dz = std::max({z1 - z, 0.0, z - z2});
                        near = near || std::hypot(dx, dz) <= 200;
                    }
                    if (near) continue;
                    ++spots;
                    EXPECT_TRUE(clear(ball, static_cast<float>(x), static_cast<float>(z))) << x << ", " << z;
                }
            // At least 150 of the 441 points must be usable spots.
            EXPECT_GE(spots, 150) << "room for 50 target marbles";
            // The marble, mesh and collision pairs are freed, so the next scene starts without
            // this scene's entities.
            FreeEntity(ball);
            FreeEntity(mesh);
            ClearCollisions();
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
    // This is checked only once all scenes have run, because water may appear in any one of them.
    EXPECT_TRUE(water) << "no scene has water";
}

TEST(GameScenes, FloorsAndSkyBoxesLoadWithTheirTextures) {
    const bool ran = test::withScene(64, 64, [&] {
        for (const Scene& s : scenes()) {
            SCOPED_TRACE(s.section);
            for (const char* key : {"SceneFloor", "SkyBox"}) {
                const std::int32_t mesh = LoadMesh(test::gameDataPath(s.get(key)));
                ASSERT_NE(mesh, 0) << key;
                EXPECT_GT(CountSurfaces(mesh), 0);
                FreeEntity(mesh);
            }
            for (const char* key : {"TerrainTexture", "FloorLightMap", "SkyTexture"}) {
                const std::int32_t texture = LoadTexture(test::gameDataPath(s.get(key)), 1);
                ASSERT_NE(texture, 0) << key;
                FreeTexture(texture);
            }
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// The game's own check, over the file's bytes.
std::uint32_t crc32Of(const std::string& bytes) {
    // initcrc is called before each crcOf.
    kamiro::initcrc();
    return kamiro::crcOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(GameModels, TheLogoLoadsAndCarriesTheChecksumTheGameExpects) {
    std::ifstream in(test::gameDataPath("logo.t3d"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 0xCBF43926 is the standard CRC-32 check value for "123456789", which confirms the algorithm
    // before the logo file is checked.
    EXPECT_EQ(crc32Of("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32Of(bytes), 441453850u);
    const bool ran = test::withScene(64, 64, [&] {
        const std::int32_t logo = LoadMesh(test::gameDataPath("logo.t3d"));
        ASSERT_NE(logo, 0);
        // About a tenth of the screen across at the menus' scale of 0.003.
        EXPECT_NEAR(MeshWidth(logo) * 0.003f, 0.2f, 0.03f);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(GameModels, ThePowerBarGrowsOverTheFramesOfTheShotsPower) {
    const bool ran = test::withScene(64, 64, [&] {
        const std::int32_t bar = LoadAnimMesh(test::gameDataPath("powerbar.3ds"));
        ASSERT_NE(bar, 0);
        // The bar must have exactly three children. GetChild counts from 1, so the third child is
        // the one that grows.
        ASSERT_EQ(CountChildren(bar), 3);
        const std::int32_t power = GetChild(bar, 3);
        EXPECT_GT(CountSurfaces(power), 0);
        EXPECT_EQ(AnimLength(bar), 100);
        // Each frame's width is read as element (0, 0) of the child's matrix after the animation
        // is set to that frame.
        auto widthAt = [&](float frame) {
            SetAnimTime(bar, frame);
            return GetMatElement(power, 0, 0);
        };
        // The width follows about frame / 100: near 0 at frame 0, 0.5 at frame 50 and 0.99 at
        // frame 99.
        EXPECT_LT(widthAt(0), 0.05f);
        EXPECT_NEAR(widthAt(50), 0.5f, 0.03f);
        EXPECT_NEAR(widthAt(99), 0.99f, 0.02f);  // the last key is the animation's end
        const std::int32_t texture = LoadTexture(test::gameDataPath("powerbar.tga"), 2);
        EXPECT_NE(texture, 0);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace trelm
