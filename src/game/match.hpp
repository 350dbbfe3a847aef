// The game's start-up, a match from its set-up to its result table and on
// to the next scene, the frame loop, and the program's end.
#pragma once

#include <string>

#include "command_line.hpp"

namespace kamiro {

// The options the program was started with; the game's main reads them.
void setMatchOptions(const MatchOptions& options);
const MatchOptions& matchOptions();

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

// The random numbers seeded: by --seed, else by the clock.
void seedRandom();
void controlmess();
void turnplayer(int playerIndex);
void cleanup();

}  // namespace kamiro
