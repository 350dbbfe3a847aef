// Kamiro Vesta: the marbles game, run on the runtime like any program.
//
//   kamiro [--demo [--seed N] [--variant 1|2|3] [--scene S] [--players 2..4]
//           [--max-frames F] [--fast] [--shots DIR] [--trace]]
//
// It runs in its data folder (the "data" folder beside the program when it
// has one). Without a display it draws offscreen; a demo reads the
// fixed-step clock, so one seed plays one match.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "match.hpp"
#include "trelm/program.hpp"

int main(int argc, char** argv) {
    bool demo = false, fast = false;
    for (int i = 1; i < argc; ++i) {
        demo = demo || std::strcmp(argv[i], "--demo") == 0;
        fast = fast || std::strcmp(argv[i], "--fast") == 0;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::error_code error;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    const std::filesystem::path data = self.parent_path() / "data";
    if (!error && std::filesystem::is_directory(data) && ::chdir(data.c_str()) != 0) return 1;
    trelm::ProgramOptions options;
    if (demo) options.clock = fast ? trelm::ProgramClock::FixedStepNoWaits : trelm::ProgramClock::FixedStep;
    return trelm::runProgram(kamiro::gamemain, trelm::argumentText(argc, argv), options);
}
