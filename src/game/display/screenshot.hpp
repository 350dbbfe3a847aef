// Screenshots: "shots\SHOTn.bmp" in the game's folder, numbered on from the
// highest number already there.
#pragma once

namespace kamiro {

// Saves the front buffer as the next numbered shot.
void screenshot();
// F12 hit since the last look: a screenshot.
void screenshotkey();
// Creates the folder if needed; `lastshot` takes the highest number found.
void getlastshot();

}  // namespace kamiro
