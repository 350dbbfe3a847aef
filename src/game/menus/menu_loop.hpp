// One frame of a menu screen, the spinning logo, and reading a click.
#pragma once

namespace kamiro {

// Where every menu screen and message box starts: keys and mouse buttons hit
// before it (the click that left a match, the last screen's) are forgotten,
// so its first frame takes no item nobody chose on it.
void startmenu();
// Paces, places the items, the logo and the pointer, and shows the frame.
void menuframe();
// Called at the start of every menu frame (tests drive the menus with it).
using MenuFrameHook = void (*)();
void setmenuframehook(MenuFrameHook hook);
// The id of the enabled text under the pointer when mouse button 1 was hit
// since the last call, else 0.
int clickedtext();
// The id of the enabled text under the pointer at the last menu frame, else 0.
int hoveredtext();

// Where a menu frame draws the console when the screen shows it (the waiting
// room's chat), in window pixels: from (kConsoleAt, kConsoleAt) to the
// window's width less kConsoleAt.
inline constexpr int kConsoleAt = 1;

// Items on the right of a screen end left of this x: the spinning logo
// (drawn over the items) reaches no further left.
inline constexpr float kClearOfLogo = 1.55f;

// The menus' background picture (by the language's message 114) as an image
// covering the screen; returns its id.
int createmenubackground();

// The logo "logo.t3d" with its texture from the program's DATA.
void loadmenulogo();
void freemenulogo();
// The logo's entity (0 when not loaded).
int novulogo();

}  // namespace kamiro
