/*
 * Keeps the game from running on while it is held. pausemusic, called once a frame, lets go of
 * keys held in full screen and pauses or resumes the music channel as the window leaves or regains
 * the foreground; `soundoff` records which of the two was done last. gamepaused gives a local
 * match with target marbles in play its pause screen loop; elsewhere Escape or the right button
 * only asks to leave.
 */
#include "pause.hpp"

#include <cstdint>

#include "display/bitmap_font.hpp"
#include "display/screenshot.hpp"
#include "effects/particles.hpp"
#include "game.hpp"
#include "match.hpp"
#include "profile.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

void pausemusic() {
    Game& s = game();
    if (s.config.windowed == 0) {
        // Keys that would switch away from a full-screen game are let go of.
        bool released = false;
        // The lambda records whether anything was released, so FlushKeys runs once and only when
        // at least one key was let go; a key that is not held is left alone.
        auto release = [&](bool held, std::uint32_t virtualKey) {
            if (!held) return;
            releaseKey(virtualKey);
            released = true;
        };
        release(KeyDown(56) || KeyDown(184), 18);
        for (int key : {219, 220, 91, 92}) release(KeyDown(key), static_cast<std::uint32_t>(key));
        release(KeyDown(29) || KeyDown(157), 17);
        if (released) FlushKeys();
    }
    // `soundoff` guards both changes: the channel is paused only when it goes from 0 to 1 and
    // resumed only when it goes from 1 to 0, so a frame spent in the background does not pause
    // again. A demo keeps its sound in the background.
    const bool foreground = activeWindow() == static_cast<std::uintptr_t>(s.hwnd);
    if (!foreground && s.soundoff == 0 && !matchOptions().demo) {
        if (s.chan) PauseChannel(s.chan);
        s.soundoff = 1;
    } else if (foreground && s.soundoff == 1) {
        if (s.chan) ResumeChannel(s.chan);
        s.soundoff = 0;
    }
}

int gamepaused() {
    Game& s = game();
    while (JoyDown(2)) UpdateWorld(0);
    // Only a local match with target marbles still in play shows the pause screen; otherwise
    // Escape or the right button returns 1 once released, and anything else returns 0.
    if (s.gametype == LocalGame && s.nomoreballs == 0) {
        pausemusic();
        while (KeyDown(1) || MouseDown(1) || MouseDown(2) || MouseDown(3)) UpdateWorld(0);
        // The press that opened the pause is waited out and the key buffer flushed, so it does not
        // count as the KeyHit that leaves the match.
        FlushKeys();
        int choice = 0;
        // A text row is 32 pixels at 640 wide and scales with the width: at 1280 a row is 64, so
        // the line at 13.25 rows sits 848 pixels down.
        const int line = 2 * 16 * GraphicsWidth() / 640;
        ScreenName on("pause");
        while (choice == 0) {
            reportscreen();
            // The effects stand still, and do not take the pause for their time when it ends.
            time_machine();
            RenderWorld();
            auto text = [&](int n, float at) {
                centertext(static_cast<int>(at * static_cast<float>(line)), pmsgtext(n));
            };
            text(104, 2);
            text(105, 12);
            text(106, 13.25f);
            VWait();
            Flip(0);
            screenshotkey();
            // The loop ends only on a choice: Escape leaves (1); joystick button 2 or any mouse
            // button goes on (2).
            if (KeyHit(1)) choice = 1;
            else if (JoyDown(2) || MouseDown(1) || MouseDown(2) || MouseDown(3)) choice = 2;
        }
        while (KeyDown(1) || MouseDown(1) || MouseDown(2) || MouseDown(3) || JoyDown(1) || JoyDown(2)) UpdateWorld(0);
        // Every button is waited out first, so the press that chose does not reach the match's
        // next frame.
        return choice;
    }
    if (KeyDown(1) || MouseDown(2)) {
        while (KeyDown(1) || MouseDown(2)) UpdateWorld(0);
        return 1;
    }
    return 0;
}

}  // namespace kamiro
