// Kamiro Vesta: the marbles game, run on the runtime like any program.
//
//   kamiro [--data DIR] [--report] [--fast] [--seed N]
//          [--demo [--variant 1|2|3] [--scene S] [--players 2..4]
//           [--max-frames F] [--shots DIR] [--trace] [--profile] [--draw-every N]]
//          [--autopilot ...]     (kamiro --help tells all; command_line.hpp)
//
// --report tells what is on show on standard output (state_report.hpp), for
// tests that drive the program with synthetic input; --fast runs the game on
// the fixed-step clock without waiting, --seed fixes the random numbers.
//
// It runs in its data folder: DIR, the "data" folder beside the program, or
// the installed one (share/kamiro-vesta/data), where the player's settings and
// screenshots go to the XDG folders. Without a display it draws offscreen; a
// demo reads the fixed-step clock, so one seed plays one match.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kamiro_folders.hpp"
#include "match.hpp"
#include "trelm/program.hpp"

int main(int argc, char** argv) {
    kamiro::noteProgramStart();
    kamiro::MatchOptions options = kamiro::parseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (options.help) {
        std::fputs(kamiro::usage(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "kamiro: %s\n%s", options.error.c_str(), kamiro::usage());
        return 2;
    }
    // The game runs in its data folder: a folder for screenshots is taken from here.
    if (!options.shots.empty()) {
        std::error_code error;
        const std::filesystem::path shots = std::filesystem::absolute(options.shots, error);
        if (!error) options.shots = shots.string();
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    const std::optional<kamiro::Placement> place =
        kamiro::placeGame(options.data.empty() ? nullptr : options.data.c_str(), error);
    if (!place) {
        std::fprintf(stderr, "kamiro: %s\n", error.c_str());
        return 1;
    }
    if (::chdir(place->data.c_str()) != 0) {
        std::fprintf(stderr, "kamiro: cannot enter %s\n", place->data.c_str());
        return 1;
    }
    kamiro::setGameFolders(place->user);
    kamiro::setMatchOptions(options);
    trelm::ProgramOptions run;
    // --fast alone (for tests that drive the program) runs the same clock as the demo's.
    if (options.demo || options.fast)
        run.clock = options.fast ? trelm::ProgramClock::FixedStepNoWaits : trelm::ProgramClock::FixedStep;
    // The program's CommandLine is its arguments as given; the game has read them above.
    const int code = trelm::runProgram(kamiro::gamemain, trelm::argumentText(argc, argv), run);
    return code != 0 ? code : kamiro::gameexitcode();
}
