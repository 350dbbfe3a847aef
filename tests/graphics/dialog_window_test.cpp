// A dialog's own window on the display: what it shows and the events it
// hands over, including that events of other windows wait for its end.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/dialog_window.hpp"
#include "platform/platform_test_support.hpp"
#include "private_display.hpp"

namespace trelm {
namespace {

SDL_Window* windowTitled(const char* title) {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
    return nullptr;
}

// The next event of the dialog's own other than a pointer move: the window
// may open under the pointer, and the server says so when it likes.
bool nextBesidesMoves(DialogSurface& surface, DialogEvent& e, int ms) {
    while (surface.waitEvent(e, ms))
        if (e.kind != DialogEvent::Kind::MouseMove) return true;
    return false;
}

TEST(DialogWindow, HandsOverItsOwnEventsAndKeepsOthersForLater) {
    // A server of its own: on a shared one another test's pointer and focus
    // reach this window.
    test::PrivateDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no X server";
    test::ScopedEnv onIt("DISPLAY", display.name());
    // The event queue outlives the dialog, as the runtime's own window keeps it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    struct Quit {
        ~Quit() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    } quit;
    auto surface = openDialogWindow("Dialog window test", 120, 80);
    if (!surface) GTEST_SKIP() << "no display";
    EXPECT_EQ(surface->canvas().width(), 120);
    surface->canvas().setColor(0x336699);
    surface->canvas().rect(0, 0, 120, 80, true);
    surface->present();
    SDL_Window* window = windowTitled("Dialog window test");
    ASSERT_TRUE(window);
    const Uint32 id = SDL_GetWindowID(window);
    // The window shows the canvas.
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    ASSERT_TRUE(shown);
    Uint32 value = 0;
    std::memcpy(&value, static_cast<const Uint8*>(shown->pixels) + 10 * shown->pitch + 10 * 4, 4);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, shown->format, &r, &g, &b);
    EXPECT_EQ((r << 16) | (g << 8) | b, 0x336699);
    DialogEvent e;
    while (surface->waitEvent(e, 50)) {}  // what the window system said on opening

    SDL_Event other{};
    other.type = SDL_KEYDOWN;
    other.key.windowID = id + 100;
    other.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&other);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = id;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.clicks = 2;
    down.button.x = 30;
    down.button.y = 40;
    SDL_PushEvent(&down);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "\xC3\xA9\xE2\x82\xAC\xE4\xB8\x80");  // é, €, and one the set lacks
    SDL_PushEvent(&text);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);

    ASSERT_TRUE(nextBesidesMoves(*surface, e, 1000));
    EXPECT_EQ(e.kind, DialogEvent::Kind::MouseDown);
    EXPECT_EQ(e.x, 30);
    EXPECT_EQ(e.y, 40);
    EXPECT_EQ(e.clicks, 2);
    ASSERT_TRUE(nextBesidesMoves(*surface, e, 1000));
    EXPECT_EQ(e.kind, DialogEvent::Kind::Text);
    EXPECT_EQ(e.text, "\xE9\x80");
    ASSERT_TRUE(nextBesidesMoves(*surface, e, 1000));
    EXPECT_EQ(e.kind, DialogEvent::Kind::Close);
    EXPECT_FALSE(nextBesidesMoves(*surface, e, 20));

    surface.reset();
    SDL_Event back{};
    bool found = false;
    while (SDL_PollEvent(&back)) found = found || (back.type == SDL_KEYDOWN && back.key.windowID == id + 100);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace trelm
