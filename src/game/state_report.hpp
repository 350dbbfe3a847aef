// What the program shows, told on standard output for tests that drive the
// real program from outside (kamiro --report): the screen on show with the
// window position of every item that takes a click and of the 3D models on
// it, the graphics mode, and each match's choices. One line each, flushed:
//
//   graphics 800 600
//   screen players
//   text 412 300 371 290 452 310 Confirm
//       (the centre of where a click takes it, then the left, top, right and
//       bottom of its letters, in window pixels, then the text in UTF-8)
//   image 66 437 54 425 78 449 arrow2.png   (centre, box, the picture's file)
//   model 700 520 640 470 760 570 logo.t3d  (centre, where it reaches as it turns)
//   console 400 42 1 1 799 83 chat          (the console drawn on a menu)
//   said 20 160 Nice hit!       (a message a match frame shows: where it starts, then the text)
//   shown                       (the end of a screen's list)
//   match variant 2 scene 3 players Ana:human:4,CPU1:computer:7
#pragma once

#include <string>

namespace kamiro {

// The screen on show while one lives.
class ScreenName {
public:
    explicit ScreenName(const char* name);
    ~ScreenName();
    ScreenName(const ScreenName&) = delete;
    ScreenName& operator=(const ScreenName&) = delete;

private:
    const char* before_;
};

// "title", "gametype", "players", "level", "match", "pause", ... ("" before the first).
const char* currentscreen();

void setstatereport(bool on);
// Once a frame: the screen and its items, when anything changed since the last report.
void reportscreen();
// A message the frame being drawn shows (the in-match display's), for the next reportscreen.
void reportsaid(int x, int y, const std::string& text);
void reportgraphics(int width, int height);
// After a match's set-up: the variant, the scene, and the players in turn order.
void reportmatch();
// The autopilot tells every turn's end ("turn N", counting from 1), whatever --report says.
void reportturn(int n);
// What happened to the session, for the autopilot and --report: "hosting",
// "host-address ADDRESS", "left NAME", "rejoined".
void reportnet(const std::string& line);

}  // namespace kamiro
