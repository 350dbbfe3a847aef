// What a program's window shows, read back from the X server: drawing on the
// front buffer with and without a Flip in each windowed kind and full screen,
// where windows open, mode changes that fail, and the mode list's one rule.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graphics/graphics_run.hpp"
#include "graphics/x_screen.hpp"
#include "platform/graphics/graphics_library.hpp"

namespace trelm {
namespace {

using test::haveWindow;
using test::XPicture;

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

struct Shown {
    XPicture picture;
    int width = 0, height = 0;  // the graphics size the picture stretches

    // The colour at a graphics position.
    std::uint32_t at(int x, int y) const {
        return picture.at(x * picture.width / width + picture.width / width / 2,
                          y * picture.height / height + picture.height / height / 2);
    }
    // Pixels of `colour` in a graphics rectangle.
    int count(int x, int y, int w, int h, std::uint32_t colour) const {
        int n = 0;
        for (int py = y * picture.height / height; py < (y + h) * picture.height / height; ++py)
            for (int px = x * picture.width / width; px < (x + w) * picture.width / width; ++px)
                n += picture.at(px, py) == colour;
        return n;
    }
};

// Lets the runtime pump for longer than the window's repaint period, then
// reads what the server shows.
Shown shownAfterPumping() {
    Delay(300);
    Shown s;
    s.width = GraphicsWidth();
    s.height = GraphicsHeight();
    SDL_Window* window = currentApp()->window();
    EXPECT_TRUE(test::readXWindow(currentApp()->nativeWindowId(), s.picture))
        << "the window is not on the screen (video driver " << (SDL_GetCurrentVideoDriver() ?: "none") << ", window flags "
        << (window ? SDL_GetWindowFlags(window) : 0) << ", id " << currentApp()->nativeWindowId() << ")";
    return s;
}

void pressReturn() {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(currentApp()->window());
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.sym = SDLK_RETURN;
        SDL_PushEvent(&e);
    }
}

struct Kind {
    const char* name;
    int mode, width, height;
};

// Opens each kind of display with `open(width, height, mode)` and runs `body`
// on it, all in one run, switching as a program would: the video system
// starts once. Skipped without a display.
template <typename Open, typename Body>
void inEveryKind(Open open, Body body) {
    test::fullScreenOnItsOwnServer();
    const Kind kinds[] = {{"scaled window", 3, 320, 240}, {"window", 2, 320, 240}, {"full screen", 1, 640, 480}};
    bool windowed = false;
    const auto errors = test::runGraphics([&] {
        if (!haveWindow()) return;
        windowed = true;
        for (const Kind& k : kinds) {
            SCOPED_TRACE(k.name);
            open(k.width, k.height, k.mode);
            if (k.mode == 2) currentApp()->showWindow(AppRuntime::WindowState::Restored);  // it waits to be shown
            body();
        }
    });
    if (!windowed) GTEST_SKIP() << "no display";
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

TEST(Screen, FrontBufferDrawingShowsWithAndWithoutAFlip) {
    inEveryKind([](int width, int height, int mode) { Graphics(width, height, 0, mode); },
                [] {
                    Print("Hello");
                    Color(255, 0, 0);
                    Rect(100, 40, 60, 40, 1);
                    Shown s = shownAfterPumping();
                    EXPECT_EQ(s.at(130, 60), kRed) << "a rectangle before any Flip";
                    EXPECT_GT(s.count(0, 0, 40, 12, kWhite), 20) << "Print before any Flip";

                    Color(255, 255, 255);
                    pressReturn();
                    Input("Name? ");
                    s = shownAfterPumping();
                    EXPECT_GT(s.count(0, 12, 40, 12, kWhite), 20) << "the Input prompt";

                    Flip(0);
                    Color(0, 0, 255);
                    Rect(200, 150, 40, 40, 1);
                    s = shownAfterPumping();
                    EXPECT_EQ(s.at(220, 170), kBlue) << "a rectangle after a Flip";
                });
}

// 2D drawn over a 3D frame reaches the screen with the frame around it: on
// the back buffer at the Flip, on the front buffer without one.
TEST(Screen, TwoDOverAThreeDFrameShowsWithAndWithoutAFlip) {
    constexpr std::uint32_t kSky = 0x008040;
    inEveryKind([](int width, int height, int mode) { Graphics3D(width, height, 0, mode); },
                [&] {
                    const int camera = CreateCamera();
                    CameraClsColor(camera, 0, 128, 64);
                    RenderWorld();
                    Color(255, 0, 0);
                    Rect(100, 40, 60, 40, 1);
                    Color(255, 255, 255);
                    Text(4, 4, "over 3D");
                    Flip(0);
                    Shown s = shownAfterPumping();
                    EXPECT_EQ(s.at(130, 60), kRed) << "2D over the frame, at the Flip";
                    EXPECT_EQ(s.at(200, 150), kSky) << "the frame around it";
                    EXPECT_GT(s.count(0, 0, 60, 16, kWhite), 20) << "text over the frame";

                    RenderWorld();
                    Flip(0);
                    SetBuffer(FrontBuffer());
                    Color(0, 0, 255);
                    Rect(200, 150, 40, 40, 1);
                    s = shownAfterPumping();
                    EXPECT_EQ(s.at(220, 170), kBlue) << "the front buffer, without a Flip";
                    EXPECT_EQ(s.at(130, 60), kSky) << "the new frame around it";
                    SetBuffer(BackBuffer());
                    FreeEntity(camera);
                });
}

TEST(Screen, WindowsOpenCentredOnTheScreen) {
    int screenW = 0, screenH = 0;
    if (!test::xScreenSize(screenW, screenH)) GTEST_SKIP() << "no display";
    const auto errors = test::runGraphics([&] {
        for (const int mode : {2, 3}) {
            SCOPED_TRACE(mode);
            Graphics(320, 200, 0, mode);
            currentApp()->showWindow(AppRuntime::WindowState::Restored);
            const Shown s = shownAfterPumping();
            EXPECT_EQ(s.picture.width, 320);
            EXPECT_EQ(s.picture.x, (screenW - 320) / 2);
            EXPECT_EQ(s.picture.y, (screenH - 200) / 2);
        }
    });
    EXPECT_TRUE(errors.empty());
}

// Ends the run if it is still going after a while, so a hang fails the test
// instead of stalling it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; }) && currentApp()) {
                  fired_ = true;
                  currentApp()->postEndRequest();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;
};

struct FailingChange {
    const char* name;
    std::function<void()> change;
};

void PrintTo(const FailingChange& c, std::ostream* os) { *os << c.name; }

class FailingModeChange : public testing::TestWithParam<FailingChange> {};

// A failed mode change ends the run, so each case is a run (and a process) of its own.
TEST_P(FailingModeChange, RaisesAtOnceAfterFullScreen) {
    test::fullScreenOnItsOwnServer();
    bool windowed = false;
    std::vector<std::string> errors;
    {
        Watchdog watchdog(std::chrono::seconds(20));
        errors = test::runGraphics([&] {
            if (!haveWindow()) return;
            windowed = true;
            Graphics(640, 480, 0, 1);
            Flip(0);
            Delay(200);
            GetParam().change();
        });
        EXPECT_FALSE(watchdog.fired()) << "the program was left suspended";
    }
    if (!windowed) GTEST_SKIP() << "no display";
    EXPECT_EQ(errors, std::vector<std::string>{"Unable to set graphics mode"});
}

INSTANTIATE_TEST_SUITE_P(
    Screen, FailingModeChange,
    testing::Values(FailingChange{"UnknownDepth", [] { Graphics(640, 480, 8, 1); }},
                    FailingChange{"SizeNotOffered", [] { Graphics(641, 480, 0, 1); }},
                    // A window with auto-suspend stays hidden: its focus loss must not freeze the program.
                    FailingChange{"HiddenAutoSuspendWindowThenUnknownDepth",
                                  [] {
                                      Graphics(320, 240, 0, 6);
                                      Delay(200);
                                      Graphics(640, 480, 8, 1);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, Graphics3DInDebugModeOpensAWindow) {
    int screenW = 0, screenH = 0;
    if (!test::xScreenSize(screenW, screenH)) GTEST_SKIP() << "no display";
    // Nothing before it starts the video system: that is the case that went wrong.
    const auto errors = test::runGraphics([&] {
        Graphics3D(64, 48);
        EXPECT_EQ(currentApp()->graphicsKind(), GraphicsKind::Window);
        EXPECT_EQ(Windowed3D(), 1);
        EXPECT_EQ(GfxDriver3D(1), 1);
        EXPECT_GT(CountGfxModes3D(), 0);
    });
    EXPECT_TRUE(errors.empty());
}

// GfxModeExists is true exactly for the modes full screen opens.
TEST(Screen, FullScreenOpensExactlyTheListedModes) {
    bool windowed = false;
    const auto errors = test::runGraphics([&] {
        if (!haveWindow()) return;
        windowed = true;
        const int count = CountGfxModes();
        ASSERT_GT(count, 0);
        for (int i = 1; i <= count; ++i)
            EXPECT_EQ(GfxModeExists(GfxModeWidth(i), GfxModeHeight(i), GfxModeDepth(i)), 1) << i;
        EXPECT_EQ(GfxModeExists(640, 480, 32), 1) << "the classic sizes that fit the desktop are offered";
        EXPECT_EQ(GfxModeExists(641, 480, 32), 0);
        EXPECT_EQ(GfxModeExists(640, 480, 0), 0) << "a mode has a depth";
        EXPECT_EQ(GfxModeExists(640, 480, 8), 0);
    });
    if (!windowed) GTEST_SKIP() << "no display";
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace trelm
