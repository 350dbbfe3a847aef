// The command fuzzer without libFuzzer: random inputs for a while (each saved
// before it runs, so the one that fails is left behind), or files replayed.
//
//   trelm-command-fuzz [--seconds S] [--runs N] [--seed X] [--save FILE] [INPUT...]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "command_sequence_fuzz.hpp"
#include "test_process.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    double seconds = 0;
    long runs = 0;
    std::uint64_t seed = std::random_device{}();
    fs::path save = fs::absolute("command-fuzz-input.bin");
    std::vector<fs::path> replay;
    // An option missing its value, or any other dash argument, prints the usage line and exits
    // with 2.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--seconds" && hasValue) seconds = std::atof(argv[++i]);
        else if (a == "--runs" && hasValue) runs = std::atol(argv[++i]);
        else if (a == "--seed" && hasValue) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--save" && hasValue) save = fs::absolute(argv[++i]);
        else if (!a.empty() && a[0] != '-') replay.push_back(fs::absolute(a));
        else {
            std::fprintf(stderr, "usage: trelm-command-fuzz [--seconds S] [--runs N] [--seed X] [--save FILE] [INPUT...]\n");
            return 2;
        }
    }
    // With no run count, no time and no files, 100 random runs are made.
    if (seconds <= 0 && runs <= 0 && replay.empty()) runs = 100;

    trelm::test::prepareTestProcess();
    const fs::path sandbox = fs::temp_directory_path() / ("trelm-command-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(sandbox);
    // Runs happen inside a per-process folder in the temporary directory, which is the working
    // directory while fuzzing.
    fs::current_path(sandbox);
    trelm::fuzz::prepareRuns();

    auto run = [](const std::vector<std::uint8_t>& input) {
        trelm::fuzz::fillSandbox();
        trelm::fuzz::runCommandBytes(input.data(), input.size());
    };
    for (const fs::path& file : replay) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        run(input);
    }
    // The seed is printed and flushed at once, so a failing run can be repeated with --seed.
    std::printf("command fuzz: seed %llu\n", static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    std::mt19937_64 random(seed);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long done = 0;
    // The loop goes on while either a run count or a time limit is still unmet.
    while ((runs > 0 && done < runs) || (seconds > 0 && std::chrono::steady_clock::now() < until)) {
        // 16 plus 0 to 496, so each input is 16 to 512 random bytes.
        std::vector<std::uint8_t> input(16 + random() % 497);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        // The temporary stream closes at the end of the statement, so the saved file is complete
        // before the input runs and is left behind if that run crashes.
        std::ofstream(save, std::ios::binary).write(reinterpret_cast<const char*>(input.data()),
                                                   static_cast<std::streamsize>(input.size()));
        run(input);
        ++done;
    }
    std::printf("command fuzz: %ld runs, no failure\n", done);
    // The sandbox is left before it is deleted; the saved input is removed only after every run
    // has passed.
    fs::current_path(sandbox.parent_path());
    std::error_code ignored;
    fs::remove_all(sandbox, ignored);
    fs::remove(save, ignored);
    return 0;
}
