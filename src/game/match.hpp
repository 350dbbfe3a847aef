// The game's start-up, a match from its set-up to its result table and on
// to the next scene, the frame loop, the pause, and the program's end.
#pragma once

#include <string>

#include "autopilot.hpp"

namespace kamiro {

struct MatchOptions {
    bool demo = false;      // every slot a computer player; ends at the result table
    int seed = -1;          // replaces every seeding of the random generator (-1: the clock)
    int variant = 0;        // 1..3 (0: the settings' gameMode)
    int scene = 0;          // 1..SceneCount (0: the first)
    int players = 0;        // 2..4 playing slots (0: the settings' play flags)
    long long maxFrames = 0;  // 0: no limit
    std::string shots;      // a folder for a BMP of the front buffer every 45th frame
    bool trace = false;     // a line on the error stream every 50 frames: who plays, in what state
    bool profile = false;   // the mean and worst time of each part of a match frame, at the end
    int drawEvery = 1;      // draw one frame in this many (the rules step every frame)
    bool report = false;    // what is on show, on standard output, for tests that drive the program
    AutopilotPlan autopilot;  // --autopilot (--host | --join ADDRESS | --join-list) [--name N] [--password P] [--unlisted]
    std::string error;      // the first bad option, for the user; empty when all are good
};

// The options of a command line: --demo --seed N --variant V --scene S
// --players P --max-frames F --fast --shots DIR --trace --profile --draw-every N
// --report.
MatchOptions parseMatchOptions(const std::string& commandLine);

// Where the player's files go when not in the data folder (an installed
// game): each ends with a separator; empty keeps them in the data folder.
struct GameFolders {
    std::string settings;  // mirk.ini
    std::string shots;     // screenshots
};
void setGameFolders(const GameFolders& folders);
// The process's start, for the start-up figure --profile prints.
void noteProgramStart();

// The game's main routine.
void gamemain();
// What the process returns: 1 when the autopilot could not get into a match.
int gameexitcode();

void initvideo(int width, int height, int depth, int windowed, const std::string& title);
void pausemusic();
int gamepaused();
void controlmess();
void turnplayer(int playerIndex);
void cleanup();

}  // namespace kamiro
