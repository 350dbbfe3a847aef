// Third-party files from Debian's packages, as tools made them, loaded
// through the commands and drawn: every ".x", ".3ds" and ".md2" file of
// assimp-testmodels and every level in the .pk3 archive of
// openarena-081-maps, each with the counts recorded for it and a frame that
// shows it. scripts/setup.sh installs both packages; without them the tests
// skip and say so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "engine3d/bsp_model.hpp"
#include "engine3d/md2_model.hpp"
#include "engine3d/world.hpp"
#include "scene/scene_run.hpp"
#include "scene/zip_archive.hpp"

namespace trelm {
namespace {

namespace fs = std::filesystem;

const fs::path kModels = "/usr/share/assimp/models";
const fs::path kMaps = "/usr/share/games/openarena/baseoa/pak1-maps.pk3";

constexpr int kWidth = 128, kHeight = 96;
constexpr std::uint32_t kClear = 0x102040;
// A frame shows the file when more than this share of it is not the clear colour.
constexpr double kShown = 0.01;

// What a file gives; all zero for a file that must not load.
struct Counts {
    int entities = 0, surfaces = 0, vertices = 0, triangles = 0;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{" << c.entities << ", " << c.surfaces << ", " << c.vertices << ", " << c.triangles << "}";
}

struct Box {
    e3d::Vec3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
    void add(const e3d::Vec3& p) {
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], p[i]);
            max[i] = std::max(max[i], p[i]);
        }
    }
};

// The share of the frame's pixels that are not the clear colour.
double coveredShare() {
    int covered = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (test::pixelAt(x, y) != kClear) ++covered;
    return static_cast<double>(covered) / (kWidth * kHeight);
}

int makeCamera() {
    const int camera = CreateCamera();
    CameraClsColor(camera, (kClear >> 16) & 255, (kClear >> 8) & 255, kClear & 255);
    return camera;
}

// ---- models ----------------------------------------------------------------------------

// Every entity of a loaded hierarchy: meshes' surfaces, vertices and
// triangles, and the world box of their vertices.
Counts countHierarchy(int root, Box& box) {
    Counts c;
    std::function<void(int)> visit = [&](int e) {
        ++c.entities;
        if (EntityClass(e) == "Mesh") {
            c.surfaces += CountSurfaces(e);
            for (int s = 1; s <= CountSurfaces(e); ++s) {
                const int surface = GetSurface(e, s);
                c.vertices += CountVertices(surface);
                c.triangles += CountTriangles(surface);
                for (int v = 0; v < CountVertices(surface); ++v) {
                    TFormPoint(VertexX(surface, v), VertexY(surface, v), VertexZ(surface, v), e, 0);
                    box.add({TFormedX(), TFormedY(), TFormedZ()});
                }
            }
        }
        for (int i = 1; i <= CountChildren(e); ++i) visit(GetChild(e, i));
    };
    visit(root);
    return c;
}

// An MD2 model: one entity whose vertices are its frame's pose (its
// triangles are counted as drawn).
Counts countMd2(int md2, Box& box) {
    std::vector<float> pose;
    e3d::world().find(md2)->asModel()->asMD2()->pose(pose);
    for (std::size_t i = 0; i + 5 < pose.size(); i += 6) box.add({pose[i], pose[i + 1], pose[i + 2]});
    return {1, 0, static_cast<int>(pose.size() / 6), 0};
}

struct ModelCase {
    const char* file;  // under kModels
    Counts counts;
    int trianglesDrawn;
};

// The recorded counts. The package's two extensionless ".x" files are copies
// of test.x and of a damaged test_cube_compressed.x; the runtime chooses a
// loader by extension, so they are not loaded here.
const ModelCase kModelCases[] = {
    {"3DS/CameraRollAnim.3ds", {2, 1, 26, 12}, 12},
    {"3DS/CameraRollAnimWithChildObject.3ds", {3, 2, 52, 24}, 24},
    {"3DS/RotatingCube.3DS", {2, 1, 26, 12}, 12},
    {"3DS/TargetCameraAnim.3ds", {2, 1, 26, 12}, 12},
    {"3DS/cube_with_diffuse_texture.3DS", {2, 1, 32, 12}, 12},
    {"3DS/cube_with_specular_texture.3DS", {2, 1, 32, 12}, 12},
    {"3DS/cubes_with_alpha.3DS", {6, 5, 130, 60}, 60},
    {"3DS/fels.3ds", {2, 1, 386, 768}, 768},
    {"3DS/test1.3ds", {10, 9, 288, 108}, 108},
    {"MD2/faerie.md2", {1, 0, 503, 0}, 654},
    {"MD2/sydney.md2", {1, 0, 482, 0}, 679},
    {"X/BCN_Epileptic.X", {58, 3, 3014, 5126}, 5126},
    {"X/Testwuson.X", {40, 1, 3205, 3732}, 3732},
    {"X/anim_test.x", {5, 1, 1720, 840}, 840},
    {"X/fromtruespace_bin32.x", {2, 1, 4132, 6656}, 6656},
    {"X/kwxport_test_cubewithvcolors.x", {2, 3, 24, 12}, 12},
    {"X/test.x", {2, 1, 24, 12}, 12},
    {"X/test_cube_binary.x", {3, 1, 24, 12}, 12},
    {"X/test_cube_compressed.x", {3, 1, 24, 12}, 12},
    {"X/test_cube_text.x", {3, 1, 24, 12}, 12},
    {"invalid/empty.3ds", {}, 0},
    {"invalid/empty.x", {}, 0},
};

TEST(PackageCorpus, EveryModelLoadsWithItsCountsAndShows) {
    if (!fs::is_directory(kModels)) GTEST_SKIP() << "assimp-testmodels is not installed (scripts/setup.sh installs it)";
    // Every file the runtime would load is in the table, and nothing else.
    std::set<std::string> onDisk, listed;
    for (const auto& entry : fs::recursive_directory_iterator(kModels)) {
        const std::string ext = asciiLower(entry.path().extension().string());
        if (entry.is_regular_file() && (ext == ".x" || ext == ".3ds" || ext == ".t3d" || ext == ".md2"))
            onDisk.insert(fs::relative(entry.path(), kModels).string());
    }
    for (const ModelCase& c : kModelCases) listed.insert(c.file);
    EXPECT_EQ(onDisk, listed);

    const bool ran = test::withScene(kWidth, kHeight, [&] {
        const int camera = makeCamera();
        const int light = CreateLight(1);
        RotateEntity(light, 30, -30, 0);
        AmbientLight(90, 90, 90);
        for (const ModelCase& c : kModelCases) {
            SCOPED_TRACE(c.file);
            const std::string path = (kModels / c.file).string();
            const bool md2 = asciiLower(path).ends_with(".md2");
            const int model = md2 ? LoadMD2(path) : LoadAnimMesh(path);
            Box box;
            const Counts counts = model == 0 ? Counts{} : md2 ? countMd2(model, box) : countHierarchy(model, box);
            EXPECT_EQ(counts, c.counts);
            if (model == 0) continue;
            // The camera looks along +z at the middle of the model from far
            // enough away to see all of it.
            const e3d::Vec3 middle = (box.min + box.max) * 0.5f;
            const float radius = std::max(e3d::length(box.max - box.min) * 0.5f, 0.001f);
            PositionEntity(camera, middle.x, middle.y, middle.z - radius * 1.8f);
            CameraRange(camera, radius * 0.05f, radius * 4);
            RenderWorld();
            EXPECT_EQ(TrisRendered(), c.trianglesDrawn);
            EXPECT_GT(coveredShare(), kShown);
            FreeEntity(model);
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// ---- levels ----------------------------------------------------------------------------

// Where a player starts: the first spawn point of the level's entity text
// (in the file's axes: x, y, z with z up, and the yaw in degrees from +x).
struct Spawn {
    float x = 0, y = 0, z = 0, angle = 0;
    bool found = false;
};

Spawn firstSpawn(const std::string& level) {
    Spawn spawn;
    if (level.size() < 16) return spawn;
    std::uint32_t offset, length;
    std::memcpy(&offset, level.data() + 8, 4);
    std::memcpy(&length, level.data() + 12, 4);
    const std::string text = level.substr(offset, length);
    for (const char* kind : {"info_player_deathmatch", "info_player_start", "team_CTF_redspawn", "team_CTF_redplayer"}) {
        for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
            const std::string block = text.substr(open, text.find('}', open) - open);
            if (block.find("\"" + std::string(kind) + "\"") == std::string::npos) continue;
            const auto value = [&](const std::string& key) {
                const std::size_t at = block.find("\"" + key + "\"");
                if (at == std::string::npos) return std::string();
                const std::size_t start = block.find('"', at + key.size() + 2) + 1;
                return block.substr(start, block.find('"', start) - start);
            };
            std::istringstream(value("origin")) >> spawn.x >> spawn.y >> spawn.z;
            std::istringstream(value("angle")) >> spawn.angle;
            spawn.found = true;
            return spawn;
        }
    }
    return spawn;
}

struct LevelCounts {
    int groups = 0, vertices = 0, triangles = 0, lightmaps = 0;
    bool operator==(const LevelCounts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LevelCounts& c) {
    return os << "{" << c.groups << ", " << c.vertices << ", " << c.triangles << ", " << c.lightmaps << "}";
}

struct LevelCase {
    const char* name;  // maps/NAME.bsp in the archive
    LevelCounts counts;
};

const LevelCase kLevelCases[] = {
    {"aggressor", {26, 5690, 3300, 4}},
    {"am_galmevish", {29, 9794, 9710, 8}},
    {"cbctf1", {14, 7310, 4400, 2}},
    {"ce1m7", {170, 6805, 6667, 28}},
    {"ctf_compromise", {278, 25394, 21933, 28}},
    {"ctf_gate1", {123, 4972, 2862, 24}},
    {"ctf_inyard", {709, 36968, 29322, 78}},
    {"czest1dm", {128, 21128, 13471, 12}},
    {"czest1tourney", {49, 9504, 5669, 14}},
    {"czest2ctf", {95, 51472, 37302, 14}},
    {"czest3ctf", {134, 41901, 34497, 24}},
    {"delta", {228, 10518, 6490, 44}},
    {"dm4ish", {58, 4953, 3430, 12}},
    {"dm6ish", {68, 9804, 8007, 8}},
    {"fan", {58, 1356, 1076, 28}},
    {"hydronex", {91, 12188, 11267, 14}},
    {"islandctf", {50, 15076, 14215, 10}},
    {"islanddm", {21, 8320, 7842, 4}},
    {"kaos", {68, 23655, 19566, 15}},
    {"kaos2", {214, 21030, 18199, 12}},
    {"oasago2", {79, 41453, 41151, 18}},
    {"oa_bases3", {56, 4060, 2374, 12}},
    {"oa_bases3cl", {26, 2640, 1546, 10}},
    {"oa_bases3plus3", {59, 11905, 10933, 14}},
    {"oa_bases5", {37, 4002, 2340, 8}},
    {"oa_bases7", {191, 11363, 6645, 20}},
    // No visibility data and no lightmaps (its faces are lit by vertex colours):
    // every leaf counts as visible.
    {"oa_ctf2", {18, 14903, 19181, 0}},
    {"oa_ctf2old", {100, 6876, 3960, 24}},
    {"oa_ctf4ish", {66, 6580, 5281, 6}},
    {"oa_dm1", {101, 8284, 7532, 14}},
    {"oa_dm2", {152, 16383, 11921, 26}},
    {"oa_dm3", {179, 20631, 22448, 14}},
    {"oa_dm4", {207, 6040, 4089, 32}},
    {"oa_dm5", {57, 33157, 40598, 6}},
    {"oa_dm6", {119, 16219, 12196, 16}},
    {"oa_dm7", {91, 4080, 2947, 24}},
    {"oa_koth1", {273, 15248, 11534, 14}},
    {"oa_minia", {481, 22531, 25125, 82}},
    {"oa_pvomit", {44, 21099, 13224, 16}},
    {"oa_rpg3dm2", {81, 22340, 15520, 8}},
    {"oa_shine", {88, 12249, 7819, 14}},
    {"oa_shouse", {225, 20277, 21565, 16}},
    {"oa_spirit3", {114, 27203, 24277, 16}},
    {"ps37ctf", {89, 3955, 3234, 10}},
    {"pul1ctf", {69, 26324, 27992, 16}},
    {"q3dm6ish", {13, 4406, 2621, 6}},
    {"sleekgrinder", {67, 16783, 11104, 12}},
    {"slimefac", {92, 10194, 8608, 8}},
    {"suspended", {57, 15660, 14918, 14}},
    {"wrackdm17", {53, 8244, 8579, 8}},
};

TEST(PackageCorpus, EveryLevelLoadsWithItsCountsAndShows) {
    test::ZipArchive archive;
    if (!archive.open(kMaps.string())) GTEST_SKIP() << "openarena-081-maps is not installed (scripts/setup.sh installs it)";
    std::map<std::string, const test::ZipArchive::Entry*> levels;
    for (const auto& entry : archive.entries())
        if (entry.name.starts_with("maps/") && entry.name.ends_with(".bsp"))
            levels.emplace(fs::path(entry.name).stem().string(), &entry);
    std::set<std::string> listed;
    for (const LevelCase& c : kLevelCases) listed.insert(c.name);
    std::set<std::string> inArchive;
    for (const auto& [name, entry] : levels) inArchive.insert(name);
    EXPECT_EQ(inArchive, listed);

    // The runtime loads levels from files: each is written out, loaded, removed.
    const fs::path dir = fs::temp_directory_path() / ("trelm-levels-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const bool ran = test::withScene(kWidth, kHeight, [&] {
        const int camera = makeCamera();
        CameraRange(camera, 4, 16384);
        for (const LevelCase& c : kLevelCases) {
            SCOPED_TRACE(c.name);
            const auto found = levels.find(c.name);
            if (found == levels.end()) continue;
            const auto bytes = archive.read(*found->second);
            ASSERT_TRUE(bytes);
            const std::string path = (dir / (std::string(c.name) + ".bsp")).string();
            std::ofstream(path, std::ios::binary).write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
            const int level = LoadBSP(path);
            fs::remove(path);
            EXPECT_NE(level, 0);
            if (level == 0) continue;
            const e3d::BspLevel& data = e3d::world().find(level)->asModel()->asBSP()->data().level;
            LevelCounts counts;
            counts.groups = static_cast<int>(data.groups.size());
            for (const e3d::BspGroup& g : data.groups) {
                counts.vertices += static_cast<int>(g.vertices.size());
                counts.triangles += static_cast<int>(g.triangles.size());
            }
            counts.lightmaps = static_cast<int>(data.lightmaps.size());
            EXPECT_EQ(counts, c.counts);
            // From the first spawn point at eye height, facing its way; the
            // file's (x, y, z) is the engine's (-y, z, x).
            const Spawn spawn = firstSpawn(*bytes);
            EXPECT_TRUE(spawn.found);
            PositionEntity(camera, -spawn.y, spawn.z + 26, spawn.x);
            RotateEntity(camera, 0, spawn.angle, 0);
            RenderWorld();
            EXPECT_GT(TrisRendered(), 0);
            EXPECT_GT(coveredShare(), kShown);
            FreeEntity(level);
        }
    });
    fs::remove_all(dir);
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace trelm
