// The tutorial before a local match: a page of the variant's rules over the
// scene while the camera shows the field (turning, or gliding ring to ring).
#pragma once

namespace kamiro {

// Runs until Escape, Pause, a mouse button or joystick button 1; `frames` > 0
// ends it after that many frames instead (a demo's look at it).
void tutorial(int frames = 0);

// The messages of the page for a variant, with their heights in line heights.
struct TutorialLine {
    int message;
    float at;
};
int tutoriallines(int variant, TutorialLine (&lines)[9]);

}  // namespace kamiro
