// The device's bookkeeping: the state cache, extra passes, warm shaders,
// lights, the back buffer's two copies, the scene hooks and the texture-filter
// helper library.
#include <gtest/gtest.h>

#include "platform/compat/compat_libraries.hpp"
#include "platform/compat/vardx7.hpp"
#include "platform/graphics/scene_hooks.hpp"
#include "platform/render/render_target.hpp"
#include "render/render_fixture.hpp"
#include "runtime_error_of.hpp"

namespace trelm {

namespace {

using test::beginFrame;
using test::fillQuad;

// Only the colour and the full-bright flag are set; every other field keeps the default from
// RenderState.
RenderState fullBright(float r, float g, float b) {
    RenderState s;
    s.red = r;
    s.green = g;
    s.blue = b;
    s.fx = kFxFullBright;
    return s;
}

// glCalls counts the GL calls the device makes, so each check below is a difference taken around a
// state change and a draw.
TEST(RenderDevice, OnlyStateThatChangedReachesGl) {
    const bool ran = test::withDevice(64, 64, [](GraphicsDisplay& d, RenderDevice& dev) {
        DeviceMesh* m = d.createMesh(4, 2);
        fillQuad(*m, 0, 0, 5, 1);
        beginFrame(dev);
        const RenderState a = fullBright(1, 0, 0);
        dev.setRenderState(a);
        dev.renderMesh(*m, 0, 4, 0, 2);

        // The same state again: nothing but the draw itself.
        std::uint64_t before = dev.glCalls();
        dev.setRenderState(a);
        EXPECT_EQ(dev.glCalls(), before);
        dev.renderMesh(*m, 0, 4, 0, 2);
        EXPECT_EQ(dev.glCalls() - before, 1u);

        // One field: only its own calls and the draw (blending on, its factors
        // already set; culling off; a colour goes up in the uniform block).
        struct Change {
            const char* what;
            void (*apply)(RenderState&);
            std::uint64_t calls;
        };
        // Each row lists the call count expected for that one change plus the draw; every row
        // expects 2.
        const Change changes[] = {
            {"blend", [](RenderState& s) { s.blend = 3; }, 2},
            {"no culling", [](RenderState& s) { s.fx |= kFxNoCull; }, 2},
            {"colour", [](RenderState& s) { s.green = 0.5f; }, 2},
        };
        for (const Change& c : changes) {
            SCOPED_TRACE(c.what);
            // Setting a and drawing first puts a in the cache, so b differs from the cached state
            // in only the one field.
            dev.setRenderState(a);
            dev.renderMesh(*m, 0, 4, 0, 2);
            RenderState b = a;
            c.apply(b);
            // This first switch to b may also build a program, so this count is thrown away and
            // taken again at the second switch.
            before = dev.glCalls();
            dev.setRenderState(b);
            dev.renderMesh(*m, 0, 4, 0, 2);
            // A program for a new state is made once; count the second time.
            dev.setRenderState(a);
            dev.renderMesh(*m, 0, 4, 0, 2);
            before = dev.glCalls();
            dev.setRenderState(b);
            dev.renderMesh(*m, 0, 4, 0, 2);
            EXPECT_EQ(dev.glCalls() - before, c.calls);
        }
        dev.endScene();
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(RenderDevice, WithoutMultitexturingEachLayerIsAPassOfItsOwn) {
    const bool ran = test::withDevice(64, 64, [](GraphicsDisplay& d, RenderDevice& dev) {
        DeviceMesh* m = d.createMesh(4, 2);
        fillQuad(*m, 0, 0, 5, 1);
        Canvas* t = d.canvas(d.createCanvas(8, 8, kCanvasColour | kCanvasTexture));
        RenderState s = fullBright(1, 1, 1);
        // All three layers use the same 8 by 8 texture; only the number of passes is under test.
        for (int i = 0; i < 3; ++i) s.layers[static_cast<std::size_t>(i)] = {t, nullptr, 2, 0};
        for (bool multi : {true, false}) {
            SCOPED_TRACE(multi ? "multitexturing" : "one stage");
            dev.setHWMultiTex(multi);
            // The device reports more than one texture unit exactly when multitexturing is on.
            EXPECT_EQ(dev.hwTexUnits() > 1, multi);
            beginFrame(dev);
            dev.setRenderState(s);
            const int draws = dev.drawCalls(), tris = dev.trisRendered();
            dev.renderMesh(*m, 0, 4, 0, 2);
            // Without multitexturing, each of the three layers is drawn once, so there are 3 draws
            // and 3 times 2 = 6 triangles, against 1 draw and 2 triangles.
            EXPECT_EQ(dev.drawCalls() - draws, multi ? 1 : 3);
            EXPECT_EQ(dev.trisRendered() - tris, multi ? 2 : 6);
            dev.endScene();
        }
        // Multitexturing is switched back on after the loop turned it off.
        dev.setHWMultiTex(true);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// The frame uses two states, one full bright and one lit by a light, with vertex colour, shininess
// and a mipmapped texture; the first frame must compile something, and three more frames must
// compile nothing.
TEST(RenderDevice, AWarmSceneCompilesNothing) {
    const bool ran = test::withDevice(64, 64, [](GraphicsDisplay& d, RenderDevice& dev) {
        DeviceMesh* m = d.createMesh(4, 2);
        fillQuad(*m, 0, 0, 5, 1);
        Canvas* t = d.canvas(d.createCanvas(8, 8, kCanvasColour | kCanvasTexture | kCanvasMipmap));
        DeviceLight* l = dev.createLight(2);
        auto frame = [&] {
            beginFrame(dev, {l});
            RenderState s = fullBright(1, 1, 1);
            dev.setRenderState(s);
            dev.renderMesh(*m, 0, 4, 0, 2);
            s.fx = kFxVertexColour;
            s.shininess = 0.5f;
            s.layers[0] = {t, nullptr, 2, 0};
            dev.setRenderState(s);
            dev.renderMesh(*m, 0, 4, 0, 2);
            dev.endScene();
        };
        frame();
        const std::uint64_t compiled = dev.shaderCompilations();
        EXPECT_GT(compiled, 0u);
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(dev.shaderCompilations(), compiled);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(RenderDevice, LightsKeepTheirDefaultsAndRangeSetsAttenuation) {
    DeviceLight l(2);
    // The default is checked exactly, while the computed values use float-equal; a range of 10
    // gives attenuation1 of 0.1.
    EXPECT_EQ(l.attenuation1, 0.001f);
    EXPECT_FLOAT_EQ(l.outer, 3.14159265f / 2);
    l.setRange(10);
    EXPECT_FLOAT_EQ(l.attenuation1, 0.1f);
    EXPECT_GT(l.range, 1e19f);  // the range itself stays unlimited
}

// ---- the back buffer's two copies ------------------------------------------------

TEST(RenderResidency, TwoDDrawingSeesTheFrameAndFlipShowsBoth) {
    // The device is 64 by 48, so (32, 24) is the centre, which the red quad covers; in the window
    // array that is index 24 * 64 + 32 = 1568.
    const bool ran = test::withDevice(64, 48, [](GraphicsDisplay& d, RenderDevice& dev) {
        DeviceMesh* m = d.createMesh(4, 2);
        fillQuad(*m, 0, 0, 5, 1);
        auto frame = [&] {
            beginFrame(dev, {}, 0xFF000000);
            dev.setRenderState(fullBright(1, 0, 0));
            dev.renderMesh(*m, 0, 4, 0, 2);
            dev.endScene();
        };
        currentApp()->showWindow(AppRuntime::WindowState::Shown);
        RenderTarget& target = dev.target();
        // The plain path (3D frame, then Flip) reads nothing back.
        frame();
        // The count is taken before Flip and checked again after readWindow, so neither presenting
        // nor reading the window counts as a readback.
        const std::uint64_t readbacks = target.readbacks();
        Flip(0);
        EXPECT_EQ(target.readbacks(), readbacks);
        std::vector<std::uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(d.readWindow(shown, w, h));
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        EXPECT_EQ(shown[static_cast<std::size_t>(24 * w + 32)] & 0xFFFFFFu, 0xFF0000u);
        EXPECT_EQ(target.readbacks(), readbacks);

        // 2D drawing after the frame: it sees the frame and the frame keeps it.
        frame();
        // This ReadPixel brings the frame to the CPU before the 2D drawing.
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(32, 24)) & 0xFFFFFFu, 0xFF0000u);
        Color(0, 255, 0);
        Rect(0, 0, 4, 4, 1);
        Text(0, 30, "x");
        Flip(0);
        ASSERT_TRUE(d.readWindow(shown, w, h));
        EXPECT_EQ(shown[static_cast<std::size_t>(24 * w + 32)] & 0xFFFFFFu, 0xFF0000u);
        // Index 1 * w + 1 is the pixel (1, 1), inside the green 4 by 4 rectangle.
        EXPECT_EQ(shown[static_cast<std::size_t>(1 * w + 1)] & 0xFFFFFFu, 0x00FF00u);

        // A later 3D draw keeps what 2D drew outside it.
        fillQuad(*m, 0, 0, 5, 0.5f);
        // beginScene without a clear draws the half-size blue quad over the existing picture: (1,
        // 1) keeps its green, the centre turns blue, and (20, 24), inside the first quad but
        // outside the smaller one, stays red.
        dev.beginScene({});
        dev.setRenderState(fullBright(0, 0, 1));
        dev.renderMesh(*m, 0, 4, 0, 2);
        dev.endScene();
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(1, 1)) & 0xFFFFFFu, 0x00FF00u);
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(32, 24)) & 0xFFFFFFu, 0x0000FFu);
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(20, 24)) & 0xFFFFFFu, 0xFF0000u);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(RenderResidency, FullScreenFlipTakesTheFrameToTheFrontBuffer) {
    test::fullScreenOnItsOwnServer();
    bool windowed = false;
    const auto errors = test::runGraphics([&] {
        if (!test::haveWindow()) return;
        windowed = true;
        Graphics3D(640, 480, 16, 1);
        GraphicsDisplay& d = *graphicsState().display;
        RenderDevice& dev = *d.device();
        DeviceMesh* m = d.createMesh(4, 2);
        fillQuad(*m, 0, 0, 5, 1);
        beginFrame(dev, {}, 0xFF000000);
        dev.setRenderState(fullBright(1, 0, 0));
        dev.renderMesh(*m, 0, 4, 0, 2);
        dev.endScene();
        Flip(0);
        // 16 bits: red keeps its top five bits.
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(320, 240, FrontBuffer())), 0xFFF80000u);
        // The back buffer now holds the old front; a 3D draw starts from it.
        Color(0, 0, 255);
        // The blue rectangle lies outside the quad, so after the 3D draw (0, 0) still reads 0xF8
        // blue and the centre reads green.
        Rect(0, 0, 2, 2, 1);
        dev.beginScene({});
        dev.setRenderState(fullBright(0, 1, 0));
        dev.renderMesh(*m, 0, 4, 0, 2);
        dev.endScene();
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(0, 0)), 0xFF0000F8u);
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(320, 240)), 0xFF00FC00u);
        EndGraphics();
    });
    if (!windowed) GTEST_SKIP() << "no display";
    EXPECT_TRUE(errors.empty());
}

// ---- hooks and the helper library -------------------------------------------------

int scenesMade = 0, scenesReleased = 0;
// This is the value the make hook returns; setting it to false makes Graphics3D fail.
bool sceneAllowed = true;

// The hooks are installed inside the run: the 3D engine's library installs its
// own when it starts.
void installCountingHooks() {
    // The first hook counts each scene it makes and returns sceneAllowed; the second counts each
    // release.
    setSceneHooks({[] {
                       ++scenesMade;
                       return sceneAllowed;
                   },
                   [] { ++scenesReleased; }});
}

TEST(SceneHooks, Graphics3DMakesTheSceneAndEveryChangeReleasesIt) {
    // The counters are globals, so they are reset at the start of the test.
    scenesMade = scenesReleased = 0;
    bool windowed = false;
    auto errors = test::runGraphics([&] {
        if (!test::haveWindow()) return;
        windowed = true;
        installCountingHooks();
        // Expected counts: the first Graphics3D makes 1; a second one releases and makes again (1
        // released, 2 made); 2D Graphics releases without making (2, 2); the last Graphics3D with
        // EndGraphics makes and releases once more (3, 3).
        Graphics3D(32, 32, 0, 2);
        EXPECT_EQ(scenesMade, 1);
        Graphics3D(32, 32, 0, 2);
        EXPECT_EQ(scenesReleased, 1);
        EXPECT_EQ(scenesMade, 2);
        Graphics(32, 32, 0, 2);
        EXPECT_EQ(scenesReleased, 2);
        EXPECT_EQ(scenesMade, 2);
        Graphics3D(32, 32, 0, 2);
        EndGraphics();
        EXPECT_EQ(scenesMade, 3);
        EXPECT_EQ(scenesReleased, 3);
    });
    EXPECT_TRUE(errors.empty());
    if (windowed) {
        // The failing run happens only when a window exists; the hooks are installed again inside
        // the new run, and it must report only the error text.
        sceneAllowed = false;
        errors = test::runGraphics([] {
            installCountingHooks();
            Graphics3D(32, 32, 0, 2);
        });
        EXPECT_EQ(errors, std::vector<std::string>{"Unable to create 3D Scene"});
    }
    // sceneAllowed is put back to true so that later runs can make scenes.
    sceneAllowed = true;
}

TEST(Vardx7, AnswersAndFiltersOnlyWithADevice) {
    const CompatLibrary* lib = findCompatLibrary("VARDX7.DLL");
    ASSERT_NE(lib, nullptr);
    // Each exported name carries its argument size after the @, for example 20 bytes for the five
    // arguments of SetSystemProperties.
    for (const char* name : {"_SetSystemProperties@20", "_SetTextureStageState@12", "_SetMipmapLODBias@8"})
        EXPECT_NE(findCompatFunction(*lib, name), nullptr) << name;
    // Without a device the call returns 0; inside withDevice the same call must return non-zero.
    EXPECT_EQ(vardx7SetSystemProperties(0, 0, 0, 0, 0), 0);
    const bool ran = test::withDevice(32, 32, [](GraphicsDisplay&, RenderDevice&) {
        EXPECT_NE(SystemProperty("Direct3D7"), "");
        EXPECT_NE(SystemProperty("Direct3DDevice7"), "");
        EXPECT_NE(SystemProperty("DirectDraw7"), "");
        EXPECT_NE(vardx7SetSystemProperties(1, 2, 3, 4, 5), 0);
        // Each pair of state and value, passed with 8 as the middle argument, must return 1 while
        // a device exists.
        for (auto [state, value] : {std::pair{21, 3}, {16, 5}, {17, 3}, {18, 3}})
            EXPECT_EQ(vardx7SetTextureStageState(state, 8, value), 1);
        EXPECT_EQ(vardx7SetMipmapLodBias(-1.0f, 8), 1);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace

}  // namespace trelm
