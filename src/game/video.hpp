// The display and what lives on it: the video mode from the settings, the
// game's graphics, sounds and fonts made on it, and all of it again when the
// video options change.
#pragma once

#include <string>

namespace kamiro {

// Settings, scenes, texts and the screenshot number, from the files.
void readSettings();
// Everything that lives on the display (flares loaded with `flareFlags`).
void openGraphics(int flareFlags);
// The game's own records of what a display change destroys.
void freeDisplayObjects();
// The video options changed: graphics and title start again in the new mode.
void restartvideo();
void initvideo(int width, int height, int depth, int windowed, const std::string& title);

}  // namespace kamiro
