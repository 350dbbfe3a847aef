// Textures and brushes through the commands on a 3D display: loading through
// the cache and the filters, animation frames and cube strips, the texture
// transform, and what brushes derive from their textures.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine3d/brush.hpp"
#include "engine3d/world.hpp"
#include "runtime_error_of.hpp"
#include "picture_files.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

namespace fs = std::filesystem;

using test::writePng;

// Each test gets a folder under the temp directory named by the process id, filled with pictures
// in SetUp and removed whole in TearDown.
class Textures : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("trelm-textures-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // A 64 x 32 strip of eight 16 x 16 frames (4 per row), frame n filled with grey n * 30.
        writePng(file("Strip.png"), 64, 32, [](int x, int y) {
            // Frame n is (y / 16) · 4 + x / 16, so pixel (40, 20) lies in row 1, column 2: frame
            // 6, grey 180.
            const std::uint32_t n = static_cast<std::uint32_t>((y / 16) * 4 + x / 16) * 30;
            return 0xFF000000u | n << 16 | n << 8 | n;
        });
        // A cube strip of six 8 x 8 faces, face f with red f * 40.
        writePng(file("cube.png"), 48, 8, [](int x, int) { return 0xFF000000u | static_cast<std::uint32_t>(x / 8 * 40) << 16; });
        // Half-alpha white; the "_a" in its name is what the "_A" filter in
        // FiltersFlagsAndTheBrushesThatUseThem picks up.
        writePng(file("glass_a.png"), 8, 8, [](int, int) { return 0x80FFFFFFu; });
        // DDS strips of 8 x 8 squares, square n in colour kSquares[n]: four
        // frames, and six cube faces; the extensions in capitals and mixed case.
        const auto strip = [](int squares) {
            // DXT1 packs 4 x 4 blocks, so each 8-pixel square is two blocks wide and block column
            // bx belongs to square bx / 2.
            return test::ddsFile(8 * squares, 8, "DXT1", 1, true, [](int bx, int) { return kSquares[bx / 2].dxt; });
        };
        // Frames.DDS is 32 x 8 with squares 0 to 3; Cube.Dds is 48 x 8 with all six.
        writeFile("Frames.DDS", strip(4));
        writeFile("Cube.Dds", strip(6));
    }
    // Each colour as the 565 value written into the DDS and as the 24-bit colour the tests expect
    // to read back.
    struct Square {
        std::uint16_t dxt;  // RGB 565
        std::uint32_t rgb;
    };
    static constexpr Square kSquares[6] = {{0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF},
                                           {0xFFFF, 0xFFFFFF}, {0xFFE0, 0xFFFF00}, {0xF81F, 0xFF00FF}};
    void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Two spellings of one path give two handles onto the same frames and count as one texture; other
// flags load frames of their own. Freeing one handle keeps the other usable, and the freed one
// raises on purpose.
TEST_F(Textures, TheCacheSharesFramesAndFreeingOneHandleKeepsTheOther) {
    const bool ran = test::withScene(32, 32, [&] {
        const int before = ActiveTextures();
        const int a = LoadTexture(file("Strip.png"));
        const int b = LoadTexture(file("STRIP.PNG"));  // another case of the same name
        ASSERT_NE(a, 0);
        ASSERT_NE(b, 0);
        EXPECT_NE(a, b);
        EXPECT_EQ(TextureBuffer(a), TextureBuffer(b));
        EXPECT_EQ(ActiveTextures(), before + 1);
        EXPECT_EQ(TextureName(a), file("Strip.png"));
        const int other = LoadTexture(file("Strip.png"), 1 | 2);  // other flags: other frames
        EXPECT_NE(TextureBuffer(other), TextureBuffer(a));
        FreeTexture(a);
        EXPECT_EQ(TextureWidth(b), 64);
        EXPECT_EQ(test::errorOf([&] { TextureWidth(a); }), "Texture does not exist");
        // A missing file gives handle 0 rather than an error.
        EXPECT_EQ(LoadTexture(file("missing.png")), 0);
        FreeTexture(0);
    }, true);
    if (!ran) GTEST_SKIP() << "no window";
}

// Frames 3 to 6 of the strip: the centre of frame f reads grey (3 + f) · 30, 90 for f = 0. Asking
// for frames 5 to 8 fails, as the strip holds 0 to 7.
TEST_F(Textures, AnimationFramesAndCubeStrips) {
    const bool ran = test::withScene(32, 32, [&] {
        const int t = LoadAnimTexture(file("Strip.png"), 1, 16, 16, 3, 4);
        ASSERT_NE(t, 0);
        for (int f = 0; f < 4; ++f) {
            const int buffer = TextureBuffer(t, f);
            ASSERT_NE(buffer, 0);
            EXPECT_EQ(ReadPixel(8, 8, buffer) & 0xFF, (3 + f) * 30) << f;
        }
        EXPECT_EQ(TextureBuffer(t, 4), 0);
        EXPECT_EQ(LoadAnimTexture(file("Strip.png"), 1, 16, 16, 5, 4), 0);  // only 8 frames
        // Flag 128 reads the 48 x 8 picture as six faces; SetCubeFace changes which face the one
        // buffer shows, so face f reads red f · 40.
        const int cube = LoadTexture(file("cube.png"), 1 | 128);
        ASSERT_NE(cube, 0);
        const int buffer = TextureBuffer(cube);
        for (int face = 0; face < 6; ++face) {
            SetCubeFace(cube, face);
            EXPECT_EQ((ReadPixel(4, 4, buffer) >> 16) & 0xFF, face * 40) << face;
        }
        EXPECT_EQ(LoadTexture(file("Strip.png"), 1 | 128), 0);  // not six squares
        EXPECT_EQ(test::errorOf([] { CreateTexture(8, 8, 0, 0); }), "Illegal number of texture frames");
        // Three blank frames give buffers for frames 0 to 2; zero frames raise.
        const int blank = CreateTexture(20, 10, 0, 3);
        EXPECT_NE(TextureBuffer(blank, 2), 0);
        EXPECT_EQ(TextureName(blank), "");
    }, true);
    if (!ran) GTEST_SKIP() << "no window";
}

// Zero or negative sizes, a negative first frame or no frames: each set loads the whole 64 x 32
// picture as a single frame, so frame 1 has no buffer.
TEST_F(Textures, FrameParametersThatCutNothingLoadThePictureAsTheOnlyFrame) {
    const bool ran = test::withScene(32, 32, [&] {
        const struct {
            int width, height, first, count;
        } cases[] = {{0, 16, 0, 4}, {16, 0, 0, 4}, {16, 16, -1, 4}, {16, 16, 0, 0}, {-16, -16, -2, -4}};
        for (const auto& c : cases) {
            const int t = LoadAnimTexture(file("Strip.png"), 1, c.width, c.height, c.first, c.count);
            ASSERT_NE(t, 0) << c.width << " " << c.height << " " << c.first << " " << c.count;
            EXPECT_EQ(TextureWidth(t), 64);
            EXPECT_EQ(TextureHeight(t), 32);
            EXPECT_EQ(TextureBuffer(t, 1), 0);
        }
        EXPECT_EQ(LoadAnimTexture(file("missing.png"), 1, 0, 0, 0, 0), 0);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// The extension's letter case does not matter. Frames 1 to 3 of Frames.DDS read squares 1 to 3 and
// are 8 wide; frames 2 to 4 would need a fifth square and fail.
TEST_F(Textures, DdsFilesOfAnyLetterCaseLoadAsTexturesFrameSetsAndCubeStrips) {
    const bool ran = test::withScene(32, 32, [&] {
        const int whole = LoadTexture(file("Frames.DDS"));
        ASSERT_NE(whole, 0);
        EXPECT_EQ(TextureWidth(whole), 32);
        const int frames = LoadAnimTexture(file("Frames.DDS"), 1, 8, 8, 1, 3);
        ASSERT_NE(frames, 0);
        for (int f = 0; f < 3; ++f) {
            const int buffer = TextureBuffer(frames, f);
            ASSERT_NE(buffer, 0) << f;
            EXPECT_EQ(TextureWidth(frames), 8);
            EXPECT_EQ(ReadPixel(4, 4, buffer) & 0xFFFFFF, kSquares[1 + f].rgb) << f;
        }
        EXPECT_EQ(LoadAnimTexture(file("Frames.DDS"), 1, 8, 8, 2, 3), 0);  // only 4 frames
        const int cube = LoadTexture(file("Cube.Dds"), 1 | 128);
        ASSERT_NE(cube, 0);
        const int buffer = TextureBuffer(cube);
        // Cube.Dds holds all six squares, so face f reads square f.
        for (int face = 0; face < 6; ++face) {
            SetCubeFace(cube, face);
            EXPECT_EQ(ReadPixel(4, 4, buffer) & 0xFFFFFF, kSquares[face].rgb) << face;
        }
        EXPECT_EQ(LoadTexture(file("Frames.DDS"), 1 | 128), 0);  // not six squares
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// The strip was loaded as frames 0 to 3, so frame 9 cuts nothing: layer 1 keeps the texture, as
// GetBrushTexture shows, but gets no canvas and the brush counts no drawing layer. With frame 4,
// one past the last, the entity's brush still keeps the texture.
TEST_F(Textures, ALayerGivenAFrameItsTextureLacksKeepsTheTextureButDrawsNothing) {
    const bool ran = test::withScene(32, 32, [&] {
        const int frames = LoadAnimTexture(file("Strip.png"), 1, 16, 16, 0, 4);
        ASSERT_NE(frames, 0);
        const int brush = CreateBrush();
        BrushTexture(brush, frames, 9, 1);
        const auto& b = e3d::brushFor(brush).brush;
        EXPECT_EQ(b.renderState().layers[1].canvas, nullptr);
        EXPECT_EQ(b.data().layerCount, 0);
        EXPECT_EQ(TextureBuffer(GetBrushTexture(brush, 1), 3), TextureBuffer(frames, 3));
        const int mesh = CreateCube();
        EntityTexture(mesh, frames, 4);
        EXPECT_EQ(TextureBuffer(GetBrushTexture(GetEntityBrush(mesh)), 0), TextureBuffer(frames, 0));
        // A frame that exists draws.
        BrushTexture(brush, frames, 2, 1);
        EXPECT_NE(b.renderState().layers[1].canvas, nullptr);
        EXPECT_EQ(b.data().layerCount, 2);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// The brush derives its blend from its layers: 1 for the half-alpha glass loaded under the "_A"
// filter, 0 for the plain strip.
TEST_F(Textures, FiltersFlagsAndTheBrushesThatUseThem) {
    const bool ran = test::withScene(32, 32, [&] {
        TextureFilter("_A", 2);
        const int glass = LoadTexture(file("glass_a.png"));
        const int brush = CreateBrush();
        BrushTexture(brush, glass);
        auto& b = e3d::brushFor(brush).brush;
        EXPECT_EQ(b.derivedBlend(), 1);  // one alpha-blended layer
        ClearTextureFilters();
        const int plain = LoadTexture(file("Strip.png"));
        BrushTexture(brush, plain);
        EXPECT_EQ(b.derivedBlend(), 0);
        ScaleTexture(plain, 2, 4);
        RotateTexture(plain, 90);
        PositionTexture(plain, 0.25f, 0.5f);
        // m[0] = 0.5 · cos(-90°) = 0 and m[3] = 0.5 · sin(-90°) = -0.5, with 0.5 the reciprocal of
        // the u scale 2, as LoadBrush's matrix[0] of 0.5 below also shows; m[6] and m[7] are the
        // offsets 0.25 and 0.5 negated.
        const float* m = b.renderState().layers[0].matrix;
        ASSERT_NE(m, nullptr);
        // u' = u·cos a·su + v·sin a·su + pu with the stored negated angle and offsets.
        EXPECT_NEAR(m[0], 0, 1e-6);
        EXPECT_NEAR(m[3], -0.5f, 1e-6);
        EXPECT_NEAR(m[1], 0.25f, 1e-6);
        EXPECT_NEAR(m[6], -0.25f, 1e-6);
        EXPECT_NEAR(m[7], -0.5f, 1e-6);
        const int shared = GetBrushTexture(brush);
        EXPECT_EQ(TextureBuffer(shared), TextureBuffer(plain));
        EXPECT_EQ(TextureWidth(GetBrushTexture(brush, 5)), 0);  // an empty layer
        const int loaded = LoadBrush(file("Strip.png"), 1, 2, 2);
        ASSERT_NE(loaded, 0);
        EXPECT_FLOAT_EQ(e3d::brushFor(loaded).brush.renderState().layers[0].matrix[0], 0.5f);
        EXPECT_EQ(LoadBrush(file("missing.png")), 0);
        // After ClearWorld(0, 1, 1) both the brush and the texture handle are gone, so using them
        // raises on purpose.
        ClearWorld(0, 1, 1);
        EXPECT_EQ(test::errorOf([&] { BrushAlpha(brush, 1); }), "Brush does not exist");
        EXPECT_EQ(test::errorOf([&] { TextureBlend(plain, 1); }), "Texture does not exist");
    }, true);
    if (!ran) GTEST_SKIP() << "no window";
}

// Without Graphics3D, even inside a graphics run, 3D commands raise; these errors are expected, so
// the returned list goes unchecked.
TEST(World3D, CommandsNeedA3DMode) {
    const auto errors = test::runGraphics([] {
        EXPECT_EQ(test::errorOf([] { CreateCube(); }), "3D Graphics mode not set");
        EXPECT_EQ(test::errorOf([] { LoadTexture("x.png"); }), "3D Graphics mode not set");
        EXPECT_EQ(test::errorOf([] { RenderWorld(); }), "3D Graphics mode not set");
    });
    (void)errors;
}

}  // namespace
}  // namespace trelm
