// The input devices through the commands, fed by real SDL events pushed into
// the window's event queue (and by the X server under Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/graphics_run.hpp"

namespace trelm {
namespace {

// Builds a key event with only its type, pressed state and scancode, and pushes it onto SDL's
// queue, where the commands find it when they next read it; the characters expected below come
// from the scancode and the modifiers held.
void pushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

// A press and its release, so the key is up again afterwards and only the hit count and the queued
// character remain.
void tap(SDL_Scancode code) {
    pushKey(code, true);
    pushKey(code, false);
}

TEST(Keyboard, HitsQueueAndCharacters) {
    const auto errors = test::runGraphics([] {
        tap(SDL_SCANCODE_A);
        tap(SDL_SCANCODE_A);
        tap(SDL_SCANCODE_A);
        // Three taps of A give 3 hits on key 30, and reading the count clears it, so the next read
        // gives 0.
        EXPECT_EQ(KeyHit(30), 3);
        EXPECT_EQ(KeyHit(30), 0);
        EXPECT_EQ(GetKey(), 'a');
        EXPECT_EQ(GetKey(), 'a');
        FlushKeys();
        EXPECT_EQ(GetKey(), 0);

        // 40 presses: 32 queued, every one counted.
        for (int i = 0; i < 40; ++i) tap(i % 2 ? SDL_SCANCODE_B : SDL_SCANCODE_C);
        // B and C alternate, 20 presses each, so the two counts add up to 40 although the
        // character queue holds only 32 of them.
        EXPECT_EQ(KeyHit(48) + KeyHit(46), 40);
        int queued = 0;
        while (GetKey()) ++queued;
        EXPECT_EQ(queued, 32);

        // The left arrow queues character 31.
        tap(SDL_SCANCODE_LEFT);
        EXPECT_EQ(GetKey(), 31);
        tap(SDL_SCANCODE_F1);
        EXPECT_EQ(GetKey(), 0);  // no character, and the key is gone
        EXPECT_EQ(GetKey(), 0);

        // Shift stays down across the three taps, so the queue holds Shift, A, Caps Lock and 1 in
        // the order they were pressed.
        pushKey(SDL_SCANCODE_LSHIFT, true);
        tap(SDL_SCANCODE_A);
        tap(SDL_SCANCODE_CAPSLOCK);
        tap(SDL_SCANCODE_1);
        EXPECT_EQ(GetKey(), 0);  // shift is a key of its own, without a character
        EXPECT_EQ(GetKey(), 'A');
        EXPECT_EQ(GetKey(), 0);  // Caps Lock itself gives nothing
        EXPECT_EQ(GetKey(), '!');
        // KeyDown follows the press and release events, so key 42 reads 1 while Shift is held and
        // 0 once its release is pushed.
        EXPECT_EQ(KeyDown(42), 1);
        pushKey(SDL_SCANCODE_LSHIFT, false);
        EXPECT_EQ(KeyDown(42), 0);
        tap(SDL_SCANCODE_A);
        EXPECT_EQ(GetKey(), 'a');  // lock keys are not part of the state
        // Ctrl with C gives control code 3, C being the third letter; the Ctrl press itself first
        // queues a 0.
        pushKey(SDL_SCANCODE_RCTRL, true);
        tap(SDL_SCANCODE_C);
        EXPECT_EQ(KeyDown(157), 1);
        EXPECT_EQ(GetKey(), 0);
        EXPECT_EQ(GetKey(), 3);
        pushKey(SDL_SCANCODE_RCTRL, false);
        // The keypad Enter gives 13, the code of Return.
        tap(SDL_SCANCODE_KP_ENTER);
        EXPECT_EQ(GetKey(), 13);
    });
    EXPECT_TRUE(errors.empty());
}

TEST(Keyboard, InputEditsALine) {
    // The lambda captures nothing, so the line leaves it through a static and is checked after the
    // run.
    static std::string typed;
    const auto errors = test::runGraphics([] {
        // Input edits the queued keys as a line: h i, Backspace removes i, o is added, Home
        // inserts x at the start, End adds y at the end and Return ends the line, giving xhoy.
        for (SDL_Scancode c : {SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_O,
                               SDL_SCANCODE_HOME, SDL_SCANCODE_X, SDL_SCANCODE_END, SDL_SCANCODE_Y,
                               SDL_SCANCODE_RETURN})
            tap(c);
        typed = Input("name? ");
    });
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(typed, "xhoy");
}

TEST(Mouse, PositionsSpeedsButtonsAndWheel) {
    const auto errors = test::runGraphics([] {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = 30;
        move.motion.y = 40;
        SDL_PushEvent(&move);
        // The position starts at 0, so the first move to x 30 reads as a speed of 30; reading the
        // speed resets it to 0.
        EXPECT_EQ(MouseX(), 30);
        EXPECT_EQ(MouseY(), 40);
        EXPECT_EQ(MouseXSpeed(), 30);
        EXPECT_EQ(MouseXSpeed(), 0);
        MoveMouse(100, 100);
        // From the 100 set by MoveMouse, a move to 110 gives 110 - 100 = 10.
        move.motion.x = 110;
        SDL_PushEvent(&move);
        EXPECT_EQ(MouseXSpeed(), 10);  // measured from the position MoveMouse set

        SDL_Event button{};
        button.type = SDL_MOUSEBUTTONDOWN;
        button.button.button = SDL_BUTTON_RIGHT;
        SDL_PushEvent(&button);
        // The right button is button 2; GetMouse still gives 2 after MouseHit has read the hit, so
        // the two keep separate records.
        EXPECT_EQ(MouseDown(2), 1);
        EXPECT_EQ(MouseHit(2), 1);
        EXPECT_EQ(GetMouse(), 2);
        button.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&button);
        EXPECT_EQ(MouseDown(2), 0);

        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        // Both the whole and the precise wheel amounts are set to 2; the position and the change
        // since the last read both come out as 2.
        wheel.wheel.y = 2;
        wheel.wheel.preciseY = 2.0f;
        SDL_PushEvent(&wheel);
        EXPECT_EQ(MouseZ(), 2);
        EXPECT_EQ(MouseZSpeed(), 2);
    });
    EXPECT_TRUE(errors.empty());
}

// SDL's virtual joystick stands in for a real one.
TEST(Joystick, AxesButtonsAndHatOfAVirtualJoystick) {
    // The joystick subsystem must be up before a virtual device can be attached; it gets 6 axes, 4
    // buttons and 1 hat, and is opened so its state can be set.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 4, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    // The captureless lambda reaches the joystick through this static.
    static SDL_Joystick* s_stick;
    s_stick = stick;
    const auto errors = test::runGraphics([] {
        EXPECT_GE(JoyType(0), 1);
        EXPECT_EQ(JoyType(5), 0);  // a missing port is 0 everywhere
        EXPECT_EQ(JoyX(5), 0.0f);
        // The extremes -32768 and 32767 read as exactly -1 and 1; -11141 / 32768 is about -0.34,
        // which JoyPitch scales by 180 to about -61.
        SDL_JoystickSetVirtualAxis(s_stick, 0, -32768);
        SDL_JoystickSetVirtualAxis(s_stick, 1, 32767);
        SDL_JoystickSetVirtualAxis(s_stick, 3, -11141);  // about -0.34
        SDL_JoystickSetVirtualButton(s_stick, 2, SDL_PRESSED);
        SDL_JoystickSetVirtualHat(s_stick, 0, SDL_HAT_RIGHT);
        SDL_Delay(5);
        EXPECT_EQ(JoyX(0), -1.0f);
        EXPECT_EQ(JoyY(0), 1.0f);
        EXPECT_NEAR(JoyPitch(0), -0.34f * 180.0f, 0.5f);  // the fourth axis is Rx
        // The direction is the sign of each full deflection set above.
        EXPECT_EQ(JoyXDir(0), -1);
        EXPECT_EQ(JoyYDir(0), 1);
        EXPECT_EQ(JoyDown(3, 0), 1);  // buttons count from 1
        EXPECT_EQ(JoyHit(3, 0), 1);
        // The hat pushed right reads as 90, and a centred hat as -1.
        EXPECT_EQ(JoyHat(0), 90);
        SDL_JoystickSetVirtualHat(s_stick, 0, SDL_HAT_CENTERED);
        SDL_Delay(5);
        EXPECT_EQ(JoyHat(0), -1);
    });
    EXPECT_TRUE(errors.empty());
    // Teardown runs in the reverse order of setup: close, detach, then quit the subsystem.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// Real key and button events from the X server reach the devices.
TEST(Keyboard, RealXEventsUnderXvfb) {
    // Skipped when DISPLAY is unset or the shell's command -v cannot find xdotool.
    if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no X display or xdotool";
    // Statics carry the results out of the captureless lambda and are reset on each run of the
    // test, since they keep their values between runs.
    static bool windowed, keyed;
    windowed = keyed = false;
    const auto errors = test::runGraphics([] {
        // Without a window the lambda returns at once and windowed stays false, which becomes a
        // skip after the run.
        if (!test::haveWindow()) return;
        windowed = true;
        Graphics(200, 150, 0, 3);
        Flip(0);
        SDL_Window* w = currentApp()->window();
        // The window is raised and given focus, with a 100 ms wait before xdotool sends keys to
        // it.
        SDL_RaiseWindow(w);
        SDL_SetWindowInputFocus(w);
        Delay(100);
        const std::string id = std::to_string(currentApp()->nativeWindowId());
        // xdotool focuses the window by its native X id, waits for the focus to arrive and types a
        // then b into it.
        std::system(("xdotool windowfocus --sync " + id + " key --window " + id + " a b 2>/dev/null").c_str());
        // Polls up to 50 times at 20 ms each, about a second, and stops at the first sign of the
        // keys: A held, a hit on key 48 or any queued character.
        for (int i = 0; i < 50 && !keyed; ++i) {
            Delay(20);
            keyed = KeyDown(30) || KeyHit(48) > 0 || GetKey() != 0;
        }
    });
    if (!windowed) GTEST_SKIP() << "no window";
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(keyed);
}

}  // namespace
}  // namespace trelm
