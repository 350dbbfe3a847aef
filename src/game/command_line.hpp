// The game's command line, read once from the program's arguments: every
// option the game knows, and a clear refusal of any it does not.
#pragma once

#include <string>
#include <vector>

#include "autopilot.hpp"

namespace kamiro {

struct MatchOptions {
    std::string data;       // --data DIR: the data folder (empty: beside the program, or installed)
    bool fast = false;      // the fixed-step clock without waiting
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
    bool help = false;      // --help: the usage and nothing else
    std::string error;      // the first bad option, for the user; empty when all are good
};

// The options among `args` (the program's arguments after its name), each
// word one argument as the shell gave it.
MatchOptions parseCommandLine(const std::vector<std::string>& args);

// What --help prints, and a refusal after its reason.
const char* usage();

}  // namespace kamiro
