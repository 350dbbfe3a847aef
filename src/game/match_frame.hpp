// A frame of a match as the player sees it: the world's effects stepped on the
// game's clock, the world drawn with the in-match display and flipped, the
// frame counted (and, for a demo, kept as a picture or traced).
#pragma once

#include "match.hpp"

namespace kamiro {

// The options the frames follow (how often to draw, pictures, the trace).
void setframeoptions(const MatchOptions& options);
// What a frame of a match shows: "match", "order" or "result".
const char* frameScreen();
// The sky box round the camera, and the effects' time, particles, break-ups
// and lens flare.
void advanceEffects();
// RenderWorld, the display and Flip, then the frame is counted.
void drawFrame();
// With --trace, a line on the error stream every 50 frames.
void debugFrame();
// One frame of the world without a turn in it: what the animations between
// frames (the ring marker's flight, the papão's burst, the order's camera)
// draw with. The effects go on in it, so a burst started before it lives.
void worldFrame();

}  // namespace kamiro
