// Machines of a network game on one computer: each a game process with a
// data folder of its own (the autopilot plays it) or the scripted peer, all on
// the test's own session port, with a list service of the test's own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_support.hpp"
#include "listd/support.hpp"
#include "test_paths.hpp"

namespace kamiro::test {

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A process whose standard output the test reads line by line.
class Machine {
public:
    Machine(const std::string& name, std::vector<std::string> argv, const DemoFolder::Settings& settings = {})
        : name_(name), folder_(settings) {
        const std::string err = (folder_.root() / "stderr.txt").string();
        errFd_ = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        listd::test::ProcessSetup setup;
        setup.errorFd = errFd_;
        for (std::string& a : argv)
            if (a == "@data") a = folder_.data().string();
        process_ = std::make_unique<listd::test::Process>(argv, out().string(), setup);
    }
    ~Machine() {
        process_.reset();
        if (errFd_ >= 0) ::close(errFd_);
    }

    // A game process: the autopilot with `options`, small offscreen frames.
    static std::unique_ptr<Machine> game(const std::string& name, const std::vector<std::string>& options,
                                         const DemoFolder::Settings& settings = {}) {
        std::vector<std::string> argv{trelm::test::binaryDir() + "/apps/kamiro", "--data", "@data", "--fast",
                                      "--autopilot", "--name", name};
        // KAMIRO_TEST_WRAPPER runs every game under a tool (a memory checker):
        // its words go before the program's.
        if (const char* wrapper = std::getenv("KAMIRO_TEST_WRAPPER")) {
            std::istringstream words(wrapper);
            std::vector<std::string> prefix{std::istream_iterator<std::string>(words), {}};
            argv.insert(argv.begin(), prefix.begin(), prefix.end());
        }
        argv.insert(argv.end(), options.begin(), options.end());
        // Few target marbles keep a match short: computer players can take long over the last one.
        DemoFolder::Settings s{{"GameStart", "0"}, {"Windowed", "1"}, {"RandomBalls", "4"}};
        for (const auto& [k, v] : settings) s[k] = v;
        return std::make_unique<Machine>(name, argv, s);
    }
    static std::unique_ptr<Machine> peer(const std::string& name, const std::vector<std::string>& options) {
        std::vector<std::string> argv{KAMIRO_PEER_PATH, "--name", name};
        argv.insert(argv.end(), options.begin(), options.end());
        return std::make_unique<Machine>(name, argv);
    }

    const std::string& name() const { return name_; }
    std::filesystem::path out() const { return folder_.root() / "stdout.txt"; }
    std::vector<std::string> lines() const { return linesOf(readText(out())); }
    std::string err() const { return readText(folder_.root() / "stderr.txt"); }
    // Whether a line starting with `prefix` came.
    bool said(const std::string& prefix) const {
        for (const std::string& l : lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : lines()) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Whether a line starting with `first` came before the last one starting with `then`.
    bool saidBefore(const std::string& first, const std::string& then) const {
        const std::vector<std::string> all = lines();
        bool seen = false;
        for (std::size_t i = 0; i < all.size(); ++i) {
            seen = seen || all[i].rfind(first, 0) == 0;
            if (seen && all[i].rfind(then, 0) == 0) return true;
        }
        return false;
    }
    bool waitFor(const std::function<bool()>& done, int seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end || ended()) return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    bool waitForLine(const std::string& prefix, int seconds) const {
        return waitFor([&] { return said(prefix); }, seconds);
    }
    bool ended() const { return process_->wait(std::chrono::milliseconds(0)) != -1; }
    void signal(int sig) { process_->signal(sig); }
    // The exit status, or -1 when it has not ended within the time.
    int wait(int seconds) { return process_->wait(std::chrono::seconds(seconds)); }
    // The match's summary: the JSON line (the others may leave after it).
    nlohmann::json summary() const {
        const std::vector<std::string> all = lines();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (!it->empty() && it->front() == '{') return nlohmann::json::parse(*it, nullptr, false);
        return nlohmann::json();
    }
    // What went wrong, for a failure's message.
    std::string story() const {
        std::string text = "--- " + name_ + " stdout (last lines)\n";
        const std::vector<std::string> all = lines();
        for (std::size_t i = all.size() > 15 ? all.size() - 15 : 0; i < all.size(); ++i) text += all[i].substr(0, 300) + "\n";
        const std::string e = err();
        text += "--- stderr\n" + (e.size() > 2000 ? e.substr(e.size() - 2000) : e);
        return text;
    }

private:
    std::string name_;
    DemoFolder folder_;
    int errFd_ = -1;
    std::unique_ptr<listd::test::Process> process_;
};

// The list service on a port of the test's own.
class ListService {
public:
    ListService() {
        for (int attempt = 0; attempt < 3 && !process_; ++attempt) {
            port_ = listd::test::freePort();
            auto p = std::make_unique<listd::test::Process>(
                std::vector<std::string>{KAMIRO_LISTD_PATH, "--listen", "127.0.0.1:" + std::to_string(port_), "--db",
                                         dir_.file("list.db"), "--rate", "0", "--quiet"},
                dir_.file("listd.log"));
            for (int i = 0; i < 100 && !listd::test::canConnect(port_); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (listd::test::canConnect(port_)) process_ = std::move(p);
        }
    }
    int port() const { return port_; }
    bool running() const { return process_ != nullptr; }
    // The list's body as the service gives it now.
    std::string list() const { return listd::test::bodyOf(listd::test::exchange(port_, listd::test::gameList())); }

private:
    listd::test::TempDir dir_;
    int port_ = 0;
    std::unique_ptr<listd::test::Process> process_;
};

// Every test's machines on a session port of its own, without a display.
class NetworkMatch : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TRELM_SESSION_PORT", std::to_string(listd::test::freePort(SOCK_DGRAM)).c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        // A failure's story then says what each machine's session decided.
        ::setenv("TRELM_SESSION_LOG", "1", 1);
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options = asan ? asan : "";
        if (options.find("detect_leaks=0") == std::string::npos)
            ::setenv("ASAN_OPTIONS", (options.empty() ? "" : options + ":") .append("detect_leaks=0").c_str(), 1);
    }
    void listAt(const ListService& service) {
        ::setenv("KAMIRO_LIST_SERVER", ("127.0.0.1:" + std::to_string(service.port())).c_str(), 1);
    }
    void TearDown() override { ::unsetenv("KAMIRO_LIST_SERVER"); }
};

// The final table of a summary as name -> score.
inline std::map<std::string, int> finalScores(const nlohmann::json& summary) {
    std::map<std::string, int> scores;
    if (summary.is_object())
        for (const auto& row : summary["final"]) scores[row["name"]] = row["score"];
    return scores;
}

}  // namespace kamiro::test
