// MD2 models and BSP levels on a world without a device: loading and
// malformed files, the frame animation, the camera's cluster and what it
// sees, and picks against level walls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine3d/bsp_model.hpp"
#include "engine3d/frustum.hpp"
#include "engine3d/md2_model.hpp"
#include "engine3d/model_files.hpp"
#include "engine3d/scene_fixture.hpp"
#include "md2bsp_writer.hpp"

namespace trelm::test {
namespace {

namespace fs = std::filesystem;

// Each fixture writes its files into a directory named with the process id, created on
// construction and removed with everything in it on destruction.
class Md2Bsp : public Scene {
protected:
    Md2Bsp() {
        dir_ = fs::temp_directory_path() / ("trelm-md2bsp-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~Md2Bsp() override { fs::remove_all(dir_); }

    // Writes the bytes under the name and returns the path, so every damaged case can reuse
    // "bad.md2" or "bad.bsp".
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir_ / name).string();
        writeBytes(path, bytes);
        return path;
    }
    // Both helpers expect a live handle of the matching model kind and give a reference into
    // world_.
    e3d::Md2Model& md2(std::int32_t h) { return *world_.find(h)->asModel()->asMD2(); }
    e3d::BspModel& bsp(std::int32_t h) { return *world_.find(h)->asModel()->asBSP(); }

    fs::path dir_;
};

// These helpers copy in native byte order with no bounds check, so the offset plus the width must
// lie inside the string.
void putI32(std::string& s, std::size_t at, std::int32_t v) { std::memcpy(&s[at], &v, 4); }
void putU16(std::string& s, std::size_t at, std::uint16_t v) { std::memcpy(&s[at], &v, 2); }
std::int32_t getI32(const std::string& s, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, &s[at], 4);
    return v;
}
// The offset of lump `n` of a level.
std::size_t lumpAt(const std::string& s, int n) { return static_cast<std::size_t>(getI32(s, 8 + 8 * static_cast<std::size_t>(n))); }

// The argument is the normal index of the corners, as the normals test shows with sampleMd2(5).
std::string sampleMd2() { return md2bsp::writeMd2(md2bsp::sampleMd2(0)); }
std::string sampleBsp() {
    md2bsp::BspRooms rooms;
    rooms.lightmaps = false;
    return md2bsp::writeBspRooms(rooms);
}

// The sample has 10 frames. Each case corrupts one field named by the case, with offsets read back
// from the header by getI32 where it points into a table.
TEST_F(Md2Bsp, Md2LoadsAndMalformedFilesGiveNoEntity) {
    const int m = LoadMD2(file("sample.md2", sampleMd2()));
    ASSERT_NE(m, 0);
    EXPECT_EQ(EntityClass(m), "MD2");
    EXPECT_EQ(MD2AnimLength(m), 10);
    EXPECT_EQ(md2(m).frameCount(), 10);

    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"identifier", [](std::string& s) { s[0] = 'X'; }},
        {"version", [](std::string& s) { putI32(s, 4, 7); }},
        {"truncated frames", [](std::string& s) { s.resize(s.size() - 3); }},
        {"header only", [](std::string& s) { s.resize(68); }},
        {"vertex index beyond the frame", [](std::string& s) { putU16(s, static_cast<std::size_t>(getI32(s, 52)), 4); }},
        {"coordinate index beyond the table", [](std::string& s) { putU16(s, static_cast<std::size_t>(getI32(s, 52)) + 6, 9); }},
        {"frame count beyond the data", [](std::string& s) { putI32(s, 40, 0x7FFFFFFF); }},
        {"triangle count beyond the data", [](std::string& s) { putI32(s, 32, 0x40000000); }},
        {"frame size below its vertices", [](std::string& s) { putI32(s, 16, 40); }},
        {"negative offset", [](std::string& s) { putI32(s, 48, -4); }},
        {"skin width 0", [](std::string& s) { putI32(s, 8, 0); }},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh sample, so only one field is damaged at a time and a bad
        // file gives handle 0 instead of an error.
        std::string bytes = sampleMd2();
        c.damage(bytes);
        EXPECT_EQ(LoadMD2(file("bad.md2", bytes)), 0) << c.name;
    }
    // A file that does not exist also gives 0.
    EXPECT_EQ(LoadMD2((dir_ / "missing.md2").string()), 0);
}

// Every entry of the table must be a unit vector, and the listed entries are checked after the
// axis change.
TEST_F(Md2Bsp, Md2NormalsAreTheFormatsTableInTheEngineAxesAndCopiesShareFrames) {
    const auto& table = e3d::md2Normals();
    for (const Vec3& n : table) EXPECT_NEAR(e3d::length(n), 1.0f, 1e-5f);
    // Entries of the format's table, given in the file's (x, y, z); the
    // engine's axes are the file's (y, z, x), as for positions.
    struct Entry {
        int index;
        Vec3 file;
    };
    const Entry entries[] = {
        {0, {-0.525731f, 0, 0.850651f}},   {5, {0, 0, 1}},
        {27, {-0.525731f, 0.850651f, 0}},  {104, {0, -1, 0}},
        {155, {-0.850651f, 0, -0.525731f}}, {161, {-0.688191f, -0.587785f, -0.425325f}},
    };
    for (const Entry& e : entries)
        EXPECT_TRUE(near(table[static_cast<std::size_t>(e.index)], {e.file.y, e.file.z, e.file.x}, 1e-5f)) << e.index;
    // And what a model is lit by: the sample's corners carry normal index 5,
    // the file's +z, which is the engine's +y.
    const int lit = LoadMD2(file("up.md2", md2bsp::writeMd2(md2bsp::sampleMd2(5))));
    std::vector<float> shown;
    md2(lit).pose(shown);
    // The test reads the first corner's normal from pose at floats 3 to 5, after its three
    // position floats.
    EXPECT_TRUE(near({shown[3], shown[4], shown[5]}, {0, 1, 0}, 1e-5f));

    const int m = LoadMD2(file("sample.md2", sampleMd2()));
    // Mode 1, speed 1, frames 0 to 9: after 2.5 seconds the time is 2.5, and the copy starts with
    // that time.
    AnimateMD2(m, 1, 1, 0, 9);
    UpdateWorld(2.5f);
    const int copy = CopyEntity(m);
    EXPECT_EQ(EntityClass(copy), "MD2");
    EXPECT_FLOAT_EQ(MD2AnimTime(copy), 2.5f);
    // The copy keeps animating after its source is freed, going from 2.5 to 3.5.
    FreeEntity(m);
    UpdateWorld(1);
    EXPECT_FLOAT_EQ(MD2AnimTime(copy), 3.5f);
}

// Each step gives the seconds to pass to UpdateWorld, then the expected time, the two blended
// frames and the MD2Animating result.
TEST_F(Md2Bsp, AnimateMd2FollowsModesRangesAndSpeeds) {
    const int m = LoadMD2(file("sample.md2", sampleMd2()));
    struct Step {
        float elapsed;
        float time;
        int a, b;
        int animating;
    };
    struct Case {
        const char* name;
        int mode;
        float speed;
        int first, last;
        std::vector<Step> steps;
    };
    // Traces: 5..2 wraps 2 + 1.5 + 2 = 5.5 back to 2.5; the loop wraps 8.5 + 1 = 9.5 to 0.5;
    // ping-pong at speed 2 reaches 8, then 10, which turns at 9 to 8, then runs 8 back to 0; a
    // negative one-shot runs 7 to 6, then stops clamped at 4; the range end 9999 is clamped to 9.
    const Case cases[] = {
        // The range is put in order: 5..2 plays 2 to 5.
        {"exchanged range", 1, 1, 5, 2, {{0, 2, 2, 3, 1}, {1.5f, 3.5f, 3, 4, 1}, {2, 2.5f, 2, 3, 1}}},
        // Loop: the last frame is blended towards the first, never shown alone.
        {"loop", 1, 1, 0, 9, {{8.5f, 8.5f, 8, 0, 1}, {1, 0.5f, 0, 1, 1}}},
        {"one-shot stops at the end", 3, 1, 0, 9, {{8.5f, 8.5f, 8, 9, 1}, {1, 9, 9, 9, 0}}},
        {"ping-pong turns at the end", 2, 2, 0, 9, {{4, 8, 8, 9, 1}, {1, 8, 8, 9, 1}, {4, 0, 0, 1, 1}}},
        {"speed 0 shows the first frame", 1, 0, 4, 7, {{0, 4, 4, 4, 0}, {3, 4, 4, 4, 0}}},
        {"negative speed one-shot starts at the last", 3, -1, 4, 7, {{0, 7, 7, 8, 1}, {1, 6, 6, 7, 1}, {3, 4, 4, 5, 0}}},
        {"frames beyond the model are clamped", 1, 1, 0, 9999, {{0, 0, 0, 1, 1}, {9.5f, 0.5f, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        AnimateMD2(m, c.mode, c.speed, c.first, c.last);
        for (const Step& s : c.steps) {
            // An elapsed value of 0 skips the update, so the first step checks what AnimateMD2
            // itself sets.
            if (s.elapsed != 0) UpdateWorld(s.elapsed);
            EXPECT_NEAR(MD2AnimTime(m), s.time, 1e-4f) << c.name;
            EXPECT_EQ(md2(m).frameA(), s.a) << c.name << " at " << s.time;
            EXPECT_EQ(md2(m).frameB(), s.b) << c.name << " at " << s.time;
            EXPECT_EQ(MD2Animating(m), s.animating) << c.name << " at " << s.time;
        }
    }
}

// The sixth argument makes a transition of 4 updates from the pose shown; the time stays at 8
// until the transition ends, and then plays on normally.
TEST_F(Md2Bsp, TransitionBlendsFromTheShownPoseThenAnimates) {
    const int m = LoadMD2(file("sample.md2", sampleMd2()));
    std::vector<float> before, during;
    md2(m).pose(before);
    AnimateMD2(m, 1, 1, 8, 9, 4);
    EXPECT_EQ(MD2Animating(m), 1);
    UpdateWorld(1);  // progress 1/4: the time waits for the transition
    EXPECT_FLOAT_EQ(MD2AnimTime(m), 8);
    md2(m).pose(during);
    // x of the first corner: -0.5 in frame 0, -2.5 in frame 8, a quarter of the way.
    EXPECT_NEAR(during[0], before[0] + (-2.5f - before[0]) * 0.25f, 0.02f);
    // Three more updates complete the four, and the next half second advances the loop from 8 to
    // 8.5.
    for (int i = 0; i < 3; ++i) UpdateWorld(1);
    EXPECT_EQ(md2(m).mode(), 1);
    UpdateWorld(0.5f);
    EXPECT_FLOAT_EQ(MD2AnimTime(m), 8.5f);
    EXPECT_EQ(MD2Animating(m), 1);
}

// A second transition blends from the pose on screen, not from the previous target frame.
TEST_F(Md2Bsp, ATransitionStartedDuringAnotherStartsFromThePoseShown) {
    const int m = LoadMD2(file("sample.md2", sampleMd2()));
    std::vector<float> shown;
    // Frame 0 towards frame 8 (x of the first corner -0.5 to -2.5), a quarter of the way: -1.
    AnimateMD2(m, 1, 1, 8, 9, 4);
    UpdateWorld(1);
    md2(m).pose(shown);
    ASSERT_NEAR(shown[0], -1.0f, 0.02f);
    // Now towards frame 4 (-1.5) in two steps: from -1, not from frame 8's -2.5.
    AnimateMD2(m, 1, 1, 4, 5, 2);
    md2(m).pose(shown);
    EXPECT_NEAR(shown[0], -1.0f, 0.02f);
    UpdateWorld(1);
    md2(m).pose(shown);
    // Halfway through the 2 updates, from -1 towards -1.5, x is -1.25.
    EXPECT_NEAR(shown[0], -1.25f, 0.02f);
    UpdateWorld(1);
    md2(m).pose(shown);
    EXPECT_NEAR(shown[0], -1.5f, 0.02f);
}

// Each check raises the message of its own failure: a non-model entity, a model of the wrong kind,
// a missing handle or a missing parent.
TEST_F(Md2Bsp, WrongEntityKindsRaise) {
    const int pivot = CreatePivot();
    const int mesh = CreateMesh();
    EXPECT_EQ(errorOf([&] { MD2AnimTime(pivot); }), "Entity is not a model");
    EXPECT_EQ(errorOf([&] { MD2Animating(mesh); }), "Entity is not an MD2 Model");
    EXPECT_EQ(errorOf([&] { BSPLighting(mesh, 0); }), "Entity is not a BSP Model");
    EXPECT_EQ(errorOf([&] { BSPAmbientLight(12345, 1, 1, 1); }), "Entity does not exist");
    EXPECT_EQ(errorOf([&] { LoadBSP(file("x.bsp", sampleBsp()), 0, 12345); }), "Parent entity does not exist");
}

TEST_F(Md2Bsp, BspLoadsAndMalformedFilesGiveNoEntity) {
    const int level = LoadBSP(file("rooms.bsp", sampleBsp()));
    ASSERT_NE(level, 0);
    EXPECT_EQ(EntityClass(level), "BSP");
    const e3d::BspLevel& l = bsp(level).data().level;
    EXPECT_EQ(l.clusters, 2);
    EXPECT_EQ(l.leaves.size(), 3u);
    // Six faces a room; the second room's sky ceiling is not drawn, its patch is.
    const auto drawn = [&](const e3d::BspLeaf& leaf) {
        int n = 0;
        for (int k = leaf.firstFace; k < leaf.firstFace + leaf.faceCount; ++k)
            n += l.faces[static_cast<std::size_t>(l.leafFaces[static_cast<std::size_t>(k)])].triangleCount > 0;
        return n;
    };
    EXPECT_EQ(drawn(l.leaves[0]), 6);
    EXPECT_EQ(drawn(l.leaves[1]), 6);
    // The 3 x 3 patch: 5 x 5 vertices, 32 triangles; 8 coarse ones collide.
    int patchTriangles = 0;
    for (const e3d::BspFace& f : l.faces)
        if (f.triangleCount > 2) patchTriangles = f.triangleCount;
    EXPECT_EQ(patchTriangles, 32);
    // Besides the patch's 8 coarse triangles, each of 11 flat faces gives 2.
    EXPECT_EQ(l.collisionTriangles.size(), 11u * 2 + 8);

    // kFace and kLeaf are the byte sizes of a face record and a leaf record, used to reach the
    // patch face's fields and the second leaf.
    constexpr std::size_t kFace = 104, kLeaf = 48;
    // The index is 12, so the sample writes 13 faces.
    const int patchFace = 12;  // the last face written
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"identifier", [](std::string& s) { s[1] = 'X'; }},
        {"version", [](std::string& s) { putI32(s, 4, 47); }},
        {"header only", [](std::string& s) { s.resize(144); }},
        {"lump past the end", [](std::string& s) { putI32(s, 8 + 8 * 13 + 4, 0x7FFFFF00); }},
        {"lump offset past the end", [](std::string& s) { putI32(s, 8 + 8 * 10, 0x7FFFFFF0); }},
        {"face texture outside its lump", [](std::string& s) { putI32(s, lumpAt(s, 13), 9); }},
        {"face lightmap outside its lump", [](std::string& s) { putI32(s, lumpAt(s, 13) + 28, 3); }},
        {"face vertices outside their lump", [](std::string& s) { putI32(s, lumpAt(s, 13) + 12, 100000); }},
        {"mesh vertex outside its face", [](std::string& s) { putI32(s, lumpAt(s, 11), 4); }},
        {"even patch width", [=](std::string& s) { putI32(s, lumpAt(s, 13) + patchFace * kFace + 96, 2); }},
        {"patch larger than its vertices", [=](std::string& s) { putI32(s, lumpAt(s, 13) + patchFace * kFace + 100, 5); }},
        {"leaf face outside its lump", [](std::string& s) { putI32(s, lumpAt(s, 5), 5000); }},
        {"leaf face range outside its lump", [=](std::string& s) { putI32(s, lumpAt(s, 4) + kLeaf + 32, 0x7FFFFFF0); }},
        {"node plane outside its lump", [](std::string& s) { putI32(s, lumpAt(s, 3), 7); }},
        {"node child naming itself", [](std::string& s) { putI32(s, lumpAt(s, 3) + 4, 0); }},
        {"node child leaf outside its lump", [](std::string& s) { putI32(s, lumpAt(s, 3) + 8, -40); }},
        {"visibility rows past the lump", [](std::string& s) { putI32(s, lumpAt(s, 16), 0x10000000); }},
    };
    // As with MD2, every case damages a fresh sample, and loading gives 0.
    for (const Case& c : cases) {
        std::string bytes = sampleBsp();
        c.damage(bytes);
        EXPECT_EQ(LoadBSP(file("bad.bsp", bytes)), 0) << c.name;
    }
}

// A gamma of 0 leaves every byte as it is, 0.5 never darkens one, and 255 stays at 255.
TEST_F(Md2Bsp, GammaAdjustmentKeepsOrBrightensLightmapBytes) {
    const auto same = e3d::bspGammaTable(0), bright = e3d::bspGammaTable(0.5f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(same[static_cast<std::size_t>(i)], i);
        EXPECT_GE(bright[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(bright[64], 127);  // 255 * sqrt(64 / 255) = 127.7
    EXPECT_EQ(bright[255], 255);
}

TEST_F(Md2Bsp, CameraClusterDecidesWhichRoomsAreListed) {
    md2bsp::BspRooms rooms;
    rooms.rooms = 4;
    rooms.lightmaps = false;
    rooms.skyCeiling = false;
    rooms.patch = false;
    // With 4 plain rooms and the level moved 10 along x, each eye at x 10 sits in the middle of
    // the rooms.
    const int level = LoadBSP(file("rooms.bsp", md2bsp::writeBspRooms(rooms)));
    ASSERT_NE(level, 0);
    PositionEntity(level, 10, 0, 0);
    e3d::BspModel& b = bsp(level);
    // A frustum is built once in view space and moved by each camera's world transform before
    // rendering.
    const e3d::Frustum wide = e3d::Frustum::make(2, 2, 1, 10000);
    struct Case {
        Vec3 eye;
        float yaw;
        int cluster, faces;
    };
    const Case cases[] = {
        {{10, 64, 128}, 0, 0, 12},      // room 0 sees rooms 0 and 1
        {{10, 64, 640}, 0, 2, 12},      // room 2 looking ahead: rooms 2 and 3 (1 is behind)
        {{10, 64, 640}, 180, 2, 12},    // looking back: rooms 1 and 2
        {{10, 64, -500}, 0, -1, 24},    // outside every cluster: all leaves in view
    };
    // For each case, render decides the camera's cluster from the eye, and facesListed counts the
    // faces of the visible rooms inside the frustum; outside every cluster the cluster is -1 and
    // all 24 faces in view are listed.
    for (const Case& c : cases) {
        // A fresh pivot serves only to give the camera transform and is freed after each case.
        const int camera = CreatePivot();
        PositionEntity(camera, c.eye.x, c.eye.y, c.eye.z);
        RotateEntity(camera, 0, c.yaw, 0);
        const e3d::Frustum f = wide.transformed(world_.find(camera)->worldTransform());
        b.render(e3d::ViewInfo{c.eye, &f, nullptr});
        EXPECT_EQ(b.cameraCluster(), c.cluster) << c.eye.z << " " << c.yaw;
        EXPECT_EQ(b.facesListed(), c.faces) << c.eye.z << " " << c.yaw;
        FreeEntity(camera);
    }
}

// Without visibility data the cluster is still found, but nothing is culled by it, so all four
// rooms in view are listed.
TEST_F(Md2Bsp, ALevelWithoutVisibilityShowsEveryRoomInView) {
    md2bsp::BspRooms rooms;
    rooms.rooms = 4;
    rooms.lightmaps = false;
    rooms.skyCeiling = false;
    rooms.patch = false;
    rooms.visibility = false;
    const int level = LoadBSP(file("open.bsp", md2bsp::writeBspRooms(rooms)));
    ASSERT_NE(level, 0);
    e3d::BspModel& b = bsp(level);
    // In room 0 looking down the rooms: all four, six faces each.
    const int camera = CreatePivot();
    PositionEntity(camera, 0, 64, 128);
    const e3d::Frustum f = e3d::Frustum::make(2, 2, 1, 10000).transformed(world_.find(camera)->worldTransform());
    b.render(e3d::ViewInfo{{0, 64, 128}, &f, nullptr});
    EXPECT_EQ(b.cameraCluster(), 0);
    EXPECT_EQ(b.facesListed(), 24);
}

TEST_F(Md2Bsp, PicksStopAtLevelWallsFromTheFront) {
    const int level = LoadBSP(file("rooms.bsp", sampleBsp()));
    // Pick mode 2 on the level makes its walls pickable.
    EntityPickMode(level, 2);
    // From room 0 towards room 1: the wall between them, at z 256.
    EXPECT_EQ(LinePick(0, 64, 128, 0, 0, 400), level);
    EXPECT_NEAR(PickedZ(), 256, 0.01f);
    EXPECT_NEAR(PickedNZ(), -1, 1e-4f);
    EXPECT_EQ(PickedSurface(), 0);
    // A sphere stops its radius short.
    EXPECT_EQ(LinePick(0, 64, 128, 0, 0, 400, 10), level);
    EXPECT_GT(PickedZ(), 245);
    EXPECT_LT(PickedZ(), 256.01f);
    // Down onto the patch's bump in room 1 (the coarse triangles peak at 64).
    EXPECT_EQ(LinePick(0, 120, 384, 0, -200, 0), level);
    EXPECT_GT(PickedY(), 30);
    // Walls are one-sided: from outside the level a pick goes through.
    EXPECT_EQ(LinePick(0, 64, -100, 0, 0, 150), 0);
}

}  // namespace
}  // namespace trelm::test
