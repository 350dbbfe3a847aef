// Displays inside real runs: modes, buffers, presentation in the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics_run.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "runtime_error_of.hpp"

namespace trelm {


namespace {

using test::haveWindow;

std::vector<std::string> run(std::function<void()> body) { return test::runGraphics(std::move(body)); }

TEST(Display, TheDefaultDisplayIsAHiddenWindowOf400By300) {
    const auto errors = run([] {
        EXPECT_EQ(GraphicsWidth(), 400);
        EXPECT_EQ(GraphicsHeight(), 300);
        EXPECT_EQ(GraphicsDepth(), 32);
        EXPECT_EQ(GraphicsBuffer(), FrontBuffer());
        // A window's front and back buffers are the same pixels.
        EXPECT_NE(FrontBuffer(), BackBuffer());
        SetBuffer(BackBuffer());
        Color(0, 255, 0);
        Rect(5, 5, 1, 1, 1);
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(5, 5, FrontBuffer())), 0xFF00FF00u);
        // Nothing opened a window: an empty run costs no display connection.
        EXPECT_EQ(currentApp()->window(), nullptr);
    });
    EXPECT_TRUE(errors.empty());
}

// A runtime error ends the run, so each case is a run of its own.
TEST(Display, BadModeNumbersAndStaleBuffersAreRuntimeErrors) {
    EXPECT_EQ(run([] { Graphics(64, 48, 0, 4); }), std::vector<std::string>{"Illegal Graphics mode"});
    EXPECT_EQ(run([] { Graphics3D(64, 48, 0, 5); }), std::vector<std::string>{"Illegal Graphics3D mode"});
    EXPECT_EQ(run([] {
                  const std::int32_t old = FrontBuffer();
                  Graphics(64, 48, 0, 2);
                  SetBuffer(old);
              }),
              std::vector<std::string>{"Buffer does not exist"});
}

TEST(Display, ModesReplaceTheDisplay) {
    const auto errors = run([] {
        Graphics(64, 48, 0, 2);
        EXPECT_EQ(GraphicsWidth(), 64);
        if (haveWindow()) {
            // A plain window stays hidden until the program shows it.
            EXPECT_FALSE(SDL_GetWindowFlags(currentApp()->window()) & SDL_WINDOW_SHOWN);
        }
        Graphics3D(32, 32, 0, 2);
        EXPECT_EQ(GraphicsBuffer(), BackBuffer());  // 3D draws on the back buffer
        EndGraphics();
        EXPECT_EQ(GraphicsWidth(), 400);
    });
    EXPECT_TRUE(errors.empty());
}

TEST(Display, FlipShowsTheFrontBufferInTheWindow) {
    bool windowed = false;
    const auto errors = run([&windowed] {
        if (!haveWindow()) return;
        windowed = true;
        Graphics(64, 48, 0, 3);  // the scaled window shows itself
        Color(255, 0, 0);
        Rect(8, 8, 16, 16, 1);
        Color(0, 0, 255);
        Rect(40, 30, 4, 4, 1);
        Flip(0);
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
    test::fullScreenOnItsOwnServer();
    bool windowed = false;
    const auto errors = run([&windowed] {
        if (!haveWindow()) return;
        windowed = true;
        Graphics(640, 480, 16, 1);
        EXPECT_EQ(GraphicsDepth(), 16);
        Color(255, 255, 255);
        EXPECT_EQ(ColorRed(), 248);
        EXPECT_EQ(ColorGreen(), 252);
        SetBuffer(BackBuffer());
        Rect(0, 0, 1, 1, 1);
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(0, 0, FrontBuffer())), 0xFF000000u);
        Flip(0);
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixel(0, 0, FrontBuffer())), 0xFFF8FCF8u);
        EndGraphics();
    });
    if (!windowed) GTEST_SKIP() << "no display";
    EXPECT_TRUE(errors.empty());
}

TEST(Display, GammaRampsAndModes) {
    const auto errors = run([] {
        EXPECT_EQ(GammaRed(255), 255.0f);  // a window has no gamma control: the identity
        SetGamma(255, 1, 0, 100.0f, 2.5f, 0.0f);
        EXPECT_EQ(GammaRed(255), 100.0f);
        EXPECT_EQ(GammaGreen(1), 642.0f / 257.0f);  // trunc(2.5 * 257) = 642
        EXPECT_EQ(GammaRed(511), 100.0f);         // the index is taken AND 255
        if (!haveWindow()) return;
        ASSERT_GE(CountGfxDrivers(), 1);
        const int modes = CountGfxModes();
        ASSERT_GE(modes, 3);
        EXPECT_EQ(GfxModeDepth(1), 16);
        EXPECT_EQ(GfxModeDepth(3), 32);
    });
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace trelm
