// The game's headless demo run as a process: a copy of the built data folder
// with a small window (and the settings a test asks for), the report it
// prints, and checks of a whole match against the rules.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "test_paths.hpp"

namespace kamiro::test {

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A data folder of the game's own, whose [General] keys a test may change.
class DemoFolder {
public:
    using Settings = std::map<std::string, std::string>;
    explicit DemoFolder(const Settings& general = {}) {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("kamiro-demo-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
        std::filesystem::copy(trelm::test::binaryDir() + "/apps/data", path_ / "data",
                              std::filesystem::copy_options::recursive);
        // Small frames: the rules do not depend on the window's size.
        std::map<std::string, std::string> keys{{"Width", "160"}, {"Height", "120"}};
        for (const auto& [k, v] : general) keys[k] = v;
        std::string ini = readText(data() / "mirk.ini");
        for (const auto& [k, v] : keys) ini = std::regex_replace(ini, std::regex("(^|\n)" + k + "=[^\r\n]*"), "$1" + k + "=" + v);
        std::ofstream(data() / "mirk.ini", std::ios::binary) << ini;
    }
    ~DemoFolder() { std::filesystem::remove_all(path_); }
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;

    std::filesystem::path data() const { return path_ / "data"; }
    std::filesystem::path root() const { return path_; }

private:
    std::filesystem::path path_;
};

struct DemoRun {
    int exitCode = -1;
    std::string out, err;
    nlohmann::json report;  // the last line of the output, when it is JSON
};

// kamiro --data FOLDER ARGS, offscreen, no sound device (the test process's
// settings, tests/test_process.cpp, hold for the renderer).
// A sanitizer build checks it for everything but leaks: the GL driver it
// unloads at exit leaves allocations no suppression can name (the game's own
// leaks are checked in-process by the game's tests).
inline DemoRun runKamiro(const DemoFolder& folder, const std::string& args, int timeoutSeconds = 900) {
    const std::filesystem::path out = folder.root() / "stdout.txt", err = folder.root() / "stderr.txt";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" timeout " + std::to_string(timeoutSeconds) +
                                " " + trelm::test::binaryDir() + "/apps/kamiro --data " + folder.data().string() + " " +
                                args + " >" + out.string() + " 2>" + err.string() + " </dev/null";
    const int status = std::system(command.c_str());
    DemoRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readText(out);
    run.err = readText(err);
    std::string last;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) last = line;
    run.report = nlohmann::json::parse(last, nullptr, false);
    return run;
}

inline DemoRun runDemo(const DemoFolder& folder, const std::string& args, int timeoutSeconds = 900) {
    return runKamiro(folder, "--demo --fast " + args, timeoutSeconds);
}

struct MatchShape {
    int variant;
    int scene;
    int seed;
    int players;
    int marbles;  // target marbles at the start
};

// A whole match against the rules: every target marble gone, the final table
// of the players who took part sorted as the result table sorts it, and each
// turn's points as its variant scores them.
inline void expectWholeMatch(const DemoRun& run, const MatchShape& m) {
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json& r = run.report;
    ASSERT_TRUE(r.is_object()) << "no report:\n" << run.out << run.err;
    EXPECT_EQ(r["seed"], m.seed);
    EXPECT_EQ(r["variant"], m.variant);
    EXPECT_EQ(r["scene"], m.scene);
    EXPECT_EQ(r["marbles_left"], 0) << "the match did not end: " << r["frames"] << " frames, final " << r["final"].dump();
    const auto& final = r["final"];
    ASSERT_EQ(final.size(), static_cast<std::size_t>(m.players)) << final.dump();
    std::map<std::string, int> finalScore;
    int total = 0;
    for (std::size_t i = 0; i < final.size(); ++i) {
        finalScore[final[i]["name"]] = final[i]["score"];
        total += final[i]["score"].get<int>();
        if (i) {
            EXPECT_GE(final[i - 1]["score"].get<int>(), final[i]["score"].get<int>()) << "final table unsorted: " << final.dump();
        }
    }
    EXPECT_EQ(finalScore.size(), final.size()) << "a name twice: " << final.dump();

    const auto& turns = r["turns"];
    ASSERT_FALSE(turns.empty());
    std::map<std::string, int> score;
    int hits = 0;
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const auto& t = turns[i];
        const std::string who = t["player"];
        ASSERT_TRUE(finalScore.count(who)) << who << " played but is not in the final table";
        const int delta = t["score"].get<int>() - score[who];
        score[who] = t["score"];
        hits += t["hits"].get<int>();
        const std::string where = "turn " + std::to_string(i + 1) + " " + t.dump();
        EXPECT_GE(delta, 0) << where;
        if (m.variant == 1) {
            EXPECT_EQ(delta, t["hits"].get<int>()) << "each first touch scores one: " << where;
        }
        if (m.variant == 3 && i + 1 < turns.size()) {
            // A turn that wins a marble is followed by another of the same player, and only such a turn.
            if (delta > 0) {
                EXPECT_EQ(turns[i + 1]["player"], who) << where;
            } else if (m.players > 1) {
                EXPECT_NE(turns[i + 1]["player"], who) << where;
            }
        }
    }
    for (const auto& [name, points] : finalScore) {
        // Variant 2 also scores rings reached while waiting, between one's turns.
        if (m.variant == 2) {
            EXPECT_GE(points, score[name]) << name;
        } else {
            EXPECT_EQ(points, score[name]) << name << ": the final table disagrees with the last turn";
        }
    }
    if (m.variant == 1) {
        EXPECT_EQ(total, hits);
        EXPECT_GE(total, m.marbles) << "every target marble leaves scoring once";
    }
    if (m.variant == 3) {
        EXPECT_EQ(total, m.marbles) << "every target marble is won in the ring";
    }
}

}  // namespace kamiro::test
