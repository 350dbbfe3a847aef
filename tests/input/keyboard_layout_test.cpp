// Typed characters follow the keyboard layout set on the X server: keys are
// pressed through the server (XTest, by key code, as a physical keyboard
// sends them) on a server of the test's own, with each layout of the game's
// languages set by setxkbmap.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics_run.hpp"
#include "private_display.hpp"

// Last: Xlib's macros (None, Status...) clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace trelm {
namespace {

constexpr int kShift = 42, kControl = 29, kAltGr = 184;

struct Stroke {
    int key;        // key number
    int expected;   // Windows-1252 character, 0 for none (a dead key waiting)
    int held = 0;   // a modifier held around the key
};

struct Layout {
    const char* layout;
    const char* model;
    std::vector<Stroke> strokes;
};

const std::vector<Layout>& layouts() {
    static const std::vector<Layout> cases = {
        {"br", "abnt2",
         {{0x27, 0xE7}, {0x27, 0xC7, kShift}, {0x73, '/'}, {0x73, '?', kShift},
          {0x28, 0}, {0x1E, 0xE3},  // dead tilde, a
          {0x1A, 0}, {0x12, 0xE9},  // dead acute, e
          {0x10, '/', kAltGr}, {0x0D, 0xA7, kAltGr}, {0x1E, 1, kControl}}},
        {"pt", "pc105",
         {{0x27, 0xE7}, {0x03, '"', kShift}, {0x03, '@', kAltGr}, {0x1A, '+'}, {0x2B, 0}, {0x1E, 0xE3}}},
        {"us", "pc105", {{0x27, ';'}, {0x03, '@', kShift}, {0x28, '\''}, {0x10, 'q', kAltGr}, {0x2E, 3, kControl}}},
        {"gb", "pc105", {{0x03, '"', kShift}, {0x04, 0xA3, kShift}, {0x2B, '#'}, {0x56, '\\'}}},
        {"de", "pc105",
         {{0x15, 'z'}, {0x2C, 'y'}, {0x27, 0xF6}, {0x0C, 0xDF}, {0x10, '@', kAltGr}, {0x12, 0x80, kAltGr},
          {0x0D, 0}, {0x12, 0xE9},  // dead acute, e
          {0x0D, 0}, {0x2D, 0}}},   // dead acute, x: a sequence the window system does not know
        {"fr", "pc105",
         {{0x10, 'a'}, {0x1E, 'q'}, {0x02, '&'}, {0x02, '1', kShift}, {0x03, 0xE9}, {0x0B, '@', kAltGr},
          {0x1A, 0}, {0x12, 0xEA},  // dead circumflex, e
          {0x10, 1, kControl}}},
    };
    return cases;
}

unsigned xKeycode(int key) { return key == kAltGr ? 108 : key == 0x73 ? 97 : static_cast<unsigned>(key + 8); }

// The test's own connection, which presses keys as the keyboard would.
class XKeyboard {
public:
    explicit XKeyboard(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~XKeyboard() {
        if (display_) XCloseDisplay(display_);
    }
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;
    explicit operator bool() const { return display_ != nullptr; }

    // Once the window is on the screen (only a viewable window takes it).
    void focus(unsigned long window) {
        XWindowAttributes a{};
        for (int i = 0; i < 400 && !(XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable); ++i)
            Delay(5);
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    void key(int key, bool down) {
        XTestFakeKeyEvent(display_, xKeycode(key), down ? True : False, CurrentTime);
        XSync(display_, False);
    }

private:
    Display* display_;
};

bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        Delay(5);
    }
    return false;
}

// What GetKey gives for the stroke, read while its modifier is still down.
int typed(XKeyboard& keyboard, const Stroke& s) {
    if (s.held) {
        keyboard.key(s.held, true);
        waitFor([&] { return KeyDown(s.held) != 0; });
        GetKey();  // the modifier's own press, which gives no character
    }
    keyboard.key(s.key, true);
    keyboard.key(s.key, false);
    waitFor([&] { return KeyHit(s.key) > 0; });
    const int c = GetKey();
    if (s.held) {
        keyboard.key(s.held, false);
        waitFor([&] { return KeyDown(s.held) == 0; });
    }
    return c;
}

TEST(KeyboardLayouts, TypedCharactersFollowTheLayoutSetOnTheXServer) {
    if (std::system("command -v Xvfb >/dev/null && command -v setxkbmap >/dev/null") != 0)
        GTEST_SKIP() << "no Xvfb or setxkbmap";
    // The display is chosen when the video system starts; ctest runs each
    // test in a process of its own.
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "needs a process of its own";
    static test::PrivateDisplay server;
    ASSERT_FALSE(server.name().empty());
    ::setenv("DISPLAY", server.name().c_str(), 1);
    static std::vector<std::string> failures;
    static bool windowed;
    const auto errors = test::runGraphics([] {
        if (!test::haveWindow()) return;
        windowed = true;
        Graphics(200, 150, 0, 3);
        Flip(0);
        XKeyboard keyboard(server.name());
        ASSERT_TRUE(keyboard);
        for (const Layout& l : layouts()) {
            const std::string set = std::string("setxkbmap -display ") + server.name() + " -layout " + l.layout +
                                    " -model " + l.model;
            ASSERT_EQ(std::system(set.c_str()), 0) << set;
            keyboard.focus(currentApp()->nativeWindowId());
            FlushKeys();
            for (std::size_t i = 0; i < l.strokes.size(); ++i) {
                const int got = typed(keyboard, l.strokes[i]);
                if (got != l.strokes[i].expected)
                    failures.push_back(std::string(l.layout) + " stroke " + std::to_string(i) + ": key " +
                                       std::to_string(l.strokes[i].key) + " gave " + std::to_string(got) +
                                       ", expected " + std::to_string(l.strokes[i].expected));
            }
        }
    });
    if (!windowed) GTEST_SKIP() << "no window";
    EXPECT_TRUE(errors.empty());
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace trelm
