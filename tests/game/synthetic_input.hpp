// Input a person would give, pushed into the event queue the runtime reads:
// keys, pointer moves and button 1.
#pragma once

#include <SDL.h>

namespace kamiro::test {

inline void tap(SDL_Scancode code) {
    for (const bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
}

inline void moveMouse(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

inline void pushButton(bool down, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// A move to (x, y) and a press and release there.
inline void clickAt(int x, int y) {
    moveMouse(x, y);
    pushButton(true, x, y);
    pushButton(false, x, y);
}

}  // namespace kamiro::test
