// The game's routines run inside a run of the runtime, as the game runs, in
// a folder of files the test writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "game.hpp"
#include "profile.hpp"
#include "trelm/program.hpp"

namespace kamiro::test {

class GameFolder {
public:
    GameFolder() : path_(std::filesystem::temp_directory_path() / ("kamiro-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))) {
        std::filesystem::create_directories(path_);
    }
    ~GameFolder() { std::filesystem::remove_all(path_); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string path() const { return path_.string() + "/"; }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

// Runs `body` in a run of the runtime with a fresh game state whose folder is
// `folder`, the libraries bound as at the game's start.
inline void inGame(const GameFolder& folder, const std::function<void()>& body) {
    static std::function<void()> pending;
    pending = [&] {
        game() = Game{};
        game().inipath = game().appdir = folder.path();
        loadGameLibraries();
        body();
    };
    trelm::runProgram([] { pending(); }, "");
}

}  // namespace kamiro::test
