// Displays inside real runs: modes, buffers, presentation in the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "runtime_error_of.hpp"
#include "startup/host_runtime.hpp"
#include "startup/recording_host.hpp"

namespace trelm {

extern "C" {
void cmd_Graphics(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
void cmd_Graphics3D(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
void cmd_EndGraphics();
std::int32_t cmd_GraphicsWidth();
std::int32_t cmd_GraphicsHeight();
std::int32_t cmd_GraphicsDepth();
std::int32_t cmd_FrontBuffer();
std::int32_t cmd_BackBuffer();
std::int32_t cmd_GraphicsBuffer();
void cmd_SetBuffer(std::int32_t);
void cmd_Flip(std::int32_t);
void cmd_Color(std::int32_t, std::int32_t, std::int32_t);
void cmd_Rect(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
void cmd_Cls();
std::int32_t cmd_ReadPixel(std::int32_t, std::int32_t, std::int32_t);
std::int32_t cmd_ColorRed();
std::int32_t cmd_ColorGreen();
void cmd_SetGamma(std::int32_t, std::int32_t, std::int32_t, float, float, float);
float cmd_GammaRed(std::int32_t);
float cmd_GammaGreen(std::int32_t);
std::int32_t cmd_CountGfxDrivers();
std::int32_t cmd_CountGfxModes();
std::int32_t cmd_GfxModeDepth(std::int32_t);
}

namespace {

std::function<void()> g_body;

// Runs `body` as a program's main routine, in debug mode.
std::vector<std::string> run(std::function<void()> body) {
    g_body = std::move(body);
    testing_support::RecordingHost host;
    runtimeGetRuntime()->runModule([] { g_body(); }, "", &host);
    return host.errors();
}

bool haveWindow() {
    AppRuntime* app = currentApp();
    return app && app->openWindow();
}

TEST(Display, TheDefaultDisplayIsAHiddenWindowOf400By300) {
    const auto errors = run([] {
        EXPECT_EQ(cmd_GraphicsWidth(), 400);
        EXPECT_EQ(cmd_GraphicsHeight(), 300);
        EXPECT_EQ(cmd_GraphicsDepth(), 32);
        EXPECT_EQ(cmd_GraphicsBuffer(), cmd_FrontBuffer());
        // A window's front and back buffers are the same pixels.
        EXPECT_NE(cmd_FrontBuffer(), cmd_BackBuffer());
        cmd_SetBuffer(cmd_BackBuffer());
        cmd_Color(0, 255, 0);
        cmd_Rect(5, 5, 1, 1, 1);
        EXPECT_EQ(static_cast<std::uint32_t>(cmd_ReadPixel(5, 5, cmd_FrontBuffer())), 0xFF00FF00u);
        // Nothing opened a window: an empty run costs no display connection.
        EXPECT_EQ(currentApp()->window(), nullptr);
    });
    EXPECT_TRUE(errors.empty());
}

// A runtime error ends the run, so each case is a run of its own.
TEST(Display, BadModeNumbersAndStaleBuffersAreRuntimeErrors) {
    EXPECT_EQ(run([] { cmd_Graphics(64, 48, 0, 4); }), std::vector<std::string>{"Illegal Graphics mode"});
    EXPECT_EQ(run([] { cmd_Graphics3D(64, 48, 0, 5); }), std::vector<std::string>{"Illegal Graphics3D mode"});
    EXPECT_EQ(run([] {
                  const std::int32_t old = cmd_FrontBuffer();
                  cmd_Graphics(64, 48, 0, 2);
                  cmd_SetBuffer(old);
              }),
              std::vector<std::string>{"Buffer does not exist"});
}

TEST(Display, ModesReplaceTheDisplay) {
    const auto errors = run([] {
        cmd_Graphics(64, 48, 0, 2);
        EXPECT_EQ(cmd_GraphicsWidth(), 64);
        if (haveWindow()) {
            // A plain window stays hidden until the program shows it.
            EXPECT_FALSE(SDL_GetWindowFlags(currentApp()->window()) & SDL_WINDOW_SHOWN);
        }
        cmd_Graphics3D(32, 32, 0, 2);
        EXPECT_EQ(cmd_GraphicsBuffer(), cmd_BackBuffer());  // 3D draws on the back buffer
        cmd_EndGraphics();
        EXPECT_EQ(cmd_GraphicsWidth(), 400);
    });
    EXPECT_TRUE(errors.empty());
}

TEST(Display, FlipShowsTheFrontBufferInTheWindow) {
    bool windowed = false;
    const auto errors = run([&windowed] {
        if (!haveWindow()) return;
        windowed = true;
        cmd_Graphics(64, 48, 0, 3);  // the scaled window shows itself
        cmd_Color(255, 0, 0);
        cmd_Rect(8, 8, 16, 16, 1);
        cmd_Color(0, 0, 255);
        cmd_Rect(40, 30, 4, 4, 1);
        cmd_Flip(0);
        std::vector<std::uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(display().readWindow(shown, w, h));
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        EXPECT_EQ(shown[10 * 64 + 10], 0xFFFF0000u);
        EXPECT_EQ(shown[23 * 64 + 23], 0xFFFF0000u);
        EXPECT_EQ(shown[24 * 64 + 24], 0xFF000000u);
        EXPECT_EQ(shown[31 * 64 + 41], 0xFF0000FFu);
        EXPECT_EQ(shown[0], 0xFF000000u);
    });
    if (!windowed) GTEST_SKIP() << "no display";
    EXPECT_TRUE(errors.empty());
}

TEST(Display, FullScreenHasTwoBuffersThatFlipExchanges) {
    bool windowed = false;
    const auto errors = run([&windowed] {
        if (!haveWindow()) return;
        windowed = true;
        cmd_Graphics(64, 48, 16, 1);
        EXPECT_EQ(cmd_GraphicsDepth(), 16);
        cmd_Color(255, 255, 255);
        EXPECT_EQ(cmd_ColorRed(), 248);
        EXPECT_EQ(cmd_ColorGreen(), 252);
        cmd_SetBuffer(cmd_BackBuffer());
        cmd_Rect(0, 0, 1, 1, 1);
        EXPECT_EQ(static_cast<std::uint32_t>(cmd_ReadPixel(0, 0, cmd_FrontBuffer())), 0xFF000000u);
        cmd_Flip(0);
        EXPECT_EQ(static_cast<std::uint32_t>(cmd_ReadPixel(0, 0, cmd_FrontBuffer())), 0xFFF8FCF8u);
        cmd_EndGraphics();
    });
    if (!windowed) GTEST_SKIP() << "no display";
    EXPECT_TRUE(errors.empty());
}

TEST(Display, GammaRampsAndModes) {
    const auto errors = run([] {
        EXPECT_EQ(cmd_GammaRed(255), 255.0f);  // a window has no gamma control: the identity
        cmd_SetGamma(255, 1, 0, 100.0f, 2.5f, 0.0f);
        EXPECT_EQ(cmd_GammaRed(255), 100.0f);
        EXPECT_EQ(cmd_GammaGreen(1), 642.0f / 257.0f);  // trunc(2.5 * 257) = 642
        EXPECT_EQ(cmd_GammaRed(511), 100.0f);         // the index is taken AND 255
        if (!haveWindow()) return;
        ASSERT_GE(cmd_CountGfxDrivers(), 1);
        const int modes = cmd_CountGfxModes();
        ASSERT_GE(modes, 3);
        EXPECT_EQ(cmd_GfxModeDepth(1), 16);
        EXPECT_EQ(cmd_GfxModeDepth(3), 32);
    });
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace trelm
