// The command fuzzer's runs: one input (bytes) as one run of commands. Its
// driver (command_fuzz_main.cpp) feeds random inputs for a while, or replays
// saved ones; the whole runtime is built with the sanitizers for it, not with
// libFuzzer's instrumentation, which would mean a third build of everything.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trelm::fuzz {

// Once per process: the watchdog that fails a command which does not return,
// and a responder that answers every dialog.
void prepareRuns();
// Puts the files the sequences load (a picture, a sound, models, a texture,
// a folder) into the current folder, afresh.
void fillSandbox();
// One input as one run; aborts on a failure.
void runCommandBytes(const std::uint8_t* data, std::size_t size);

}  // namespace trelm::fuzz
