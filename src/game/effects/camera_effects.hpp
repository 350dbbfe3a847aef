// The following camera and the fades to and from a colour.
#pragma once

#include <string_view>

namespace kamiro {

// Moves the game's camera 1/n of the way to the point (dx, dy, dz) in
// `target`'s space, keeps it between heights 125 and 130 and points it at
// the target; `camstopped` tells whether it has (horizontally) arrived.
void smoothcam(int target, float n, float dx, float dy, float dz);

// Fades the view over `seconds` (0 means 2) to ("out") or from (any other
// direction) the colour r, g, b. With `stepgame` the match goes on under a
// fade-out, through the hook below.
void fade(std::string_view direction, int camera, float seconds, float r, float g, float b, float speed,
          int stepgame);
void fadeout(int camera, float seconds, float r, float g, float b, float speed, int stepgame);

// What runs one frame of the match under a fade (null: nothing).
void setFadeGameStep(void (*step)());

}  // namespace kamiro
