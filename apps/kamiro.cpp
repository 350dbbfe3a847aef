// Kamiro Vesta: the marbles game, run on the runtime like any program.
//
//   kamiro [--data DIR] [--report] [--fast] [--seed N]
//          [--demo [--variant 1|2|3] [--scene S] [--players 2..4]
//           [--max-frames F] [--shots DIR] [--trace] [--profile] [--draw-every N]]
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
    bool demo = false, fast = false;
    const char* dataFolder = nullptr;
    // The game runs in its data folder: a folder for screenshots is taken from here.
    std::vector<std::string> args(argv, argv + argc);
    for (std::size_t i = 1; i < args.size(); ++i) {
        demo = demo || args[i] == "--demo";
        fast = fast || args[i] == "--fast";
        if (args[i] == "--data" && i + 1 < args.size()) dataFolder = argv[++i];
        else if (args[i] == "--shots" && i + 1 < args.size()) {
            std::error_code error;
            const std::filesystem::path shots = std::filesystem::absolute(args[++i], error);
            if (!error) args[i] = shots.string();
        }
    }
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    const std::string commandLine = trelm::argumentText(static_cast<int>(pointers.size()), pointers.data());
    if (const std::string error = kamiro::parseMatchOptions(commandLine).error; !error.empty()) {
        std::fprintf(stderr, "kamiro: %s\n", error.c_str());
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    const std::optional<kamiro::Placement> place = kamiro::placeGame(dataFolder, error);
    if (!place) {
        std::fprintf(stderr, "kamiro: %s\n", error.c_str());
        return 1;
    }
    if (::chdir(place->data.c_str()) != 0) {
        std::fprintf(stderr, "kamiro: cannot enter %s\n", place->data.c_str());
        return 1;
    }
    kamiro::setGameFolders(place->user);
    trelm::ProgramOptions options;
    // --fast alone (for tests that drive the program) runs the same clock as the demo's.
    if (demo || fast) options.clock = fast ? trelm::ProgramClock::FixedStepNoWaits : trelm::ProgramClock::FixedStep;
    const int code = trelm::runProgram(kamiro::gamemain, commandLine, options);
    return code != 0 ? code : kamiro::gameexitcode();
}
