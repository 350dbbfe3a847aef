// The real game program driven like a person drives it: on an X server of its
// own (so no other test's windows, pointer or focus get in the way), with
// synthetic pointer moves, clicks and keys through xdotool, and what is on
// show read from the lines `kamiro --report` prints.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "private_display.hpp"
#include "test_paths.hpp"

namespace kamiro::test {

using trelm::test::Environment;
using trelm::test::PrivateDisplay;
using trelm::test::spawn;

struct Item {
    std::string kind;  // "text", "image", "model" or "console"
    int x = 0, y = 0;  // the centre of where a click takes it, window pixels
    std::string label;  // the text, or the picture's or the model's file
    int left = 0, top = 0, right = 0, bottom = 0;  // where it is drawn
};

struct Screen {
    std::string name;
    std::vector<Item> items;
    std::vector<std::string> said;  // the messages a match frame shows

    const Item* find(const std::string& label, std::size_t nth = 0) const {
        for (const Item& i : items)
            if (i.label == label && nth-- == 0) return &i;
        return nullptr;
    }
};

class PlayedProgram {
public:
    PlayedProgram(const std::string& display, const std::filesystem::path& data, const std::filesystem::path& errFile,
                  const std::vector<std::string>& options = {}, const Environment& environment = {})
        : display_(display) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::vector<std::string> argv{trelm::test::binaryDir() + "/apps/kamiro", "--data", data.string(), "--report"};
        argv.insert(argv.end(), options.begin(), options.end());
        pid_ = spawn(argv, display, fds[1], errFile.string(), environment);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~PlayedProgram() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    PlayedProgram(const PlayedProgram&) = delete;
    PlayedProgram& operator=(const PlayedProgram&) = delete;

    // Reads the report until `done()` holds, for at most `ms`.
    template <typename Done>
    bool waitFor(Done done, int ms = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return done();
        }
        return true;
    }

    bool waitForScreen(const std::string& name, int ms = 30000) {
        return waitFor([&] { return screen_.name == name; }, ms);
    }

    // Until the screen on show has an item labelled `label`.
    bool waitForItem(const std::string& label, int ms = 10000) {
        return waitFor([&] { return screen_.find(label) != nullptr; }, ms);
    }

    // The last screen reported in full.
    const Screen& screen() const { return screen_; }
    // The last lines, for a failure's message.
    std::string tail(std::size_t count = 12) const {
        std::string out;
        for (std::size_t i = lines_.size() > count ? lines_.size() - count : 0; i < lines_.size(); ++i) out += lines_[i] + "\n";
        return out;
    }
    // Every line so far.
    const std::vector<std::string>& lines() const { return lines_; }
    // The last line that starts with `prefix`, or "".
    std::string last(const std::string& prefix) const {
        for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return *it;
        return {};
    }

    // Moves the pointer onto the item and clicks button 1; the button is held
    // long enough for a frame to see it down (the match reads the button's
    // state, not its clicks). A synchronised move waits for the pointer to
    // move, for ever when it is there already: it comes from the next pixel.
    bool click(const Item& item) {
        const std::string to = std::to_string(item.x) + " " + std::to_string(item.y);
        const std::string beside = std::to_string(item.x > 0 ? item.x - 1 : 1) + " " + std::to_string(item.y);
        return xdotool("mousemove --window " + window() + " " + beside + " mousemove --sync --window " + window() + " " + to +
                       " sleep 0.1 mousedown 1 sleep 0.15 mouseup 1");
    }
    // Keys by their X names ("Escape", "Return", "F12", "shift+z"), as the
    // keyboard makes them (the modifiers pressed too) into the focused window.
    bool key(const std::string& names) { return focus() && xdotool("key --delay 60 " + names); }
    // Letters and digits typed as a person types them: the game takes Shift as
    // held when it reads the key, a frame or more later, so Shift stays down
    // for a while around an upper-case letter.
    bool type(const std::string& text) {
        std::string steps;
        for (const char c : text) {
            const std::string key(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            steps += std::isupper(static_cast<unsigned char>(c)) ? " keydown shift sleep 0.2 key " + key + " sleep 0.2 keyup shift"
                                                                 : " key " + key + " sleep 0.1";
        }
        return focus() && xdotool(steps);
    }

    // The program's window gets the keyboard focus, or the screen's root
    // window takes it away (as when a person clicks another program).
    bool focus() { return xdotool("windowfocus --sync " + window()); }
    bool unfocus() { return xdotool("search --maxdepth 0 \"\" windowfocus --sync"); }

    // Waits for the program to end: its exit code, or -1.
    int exitCode(int ms = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            readSome(50);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

private:
    bool readSome(int ms) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got <= 0) return false;
        partial_.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
            const std::string line = partial_.substr(0, nl);
            partial_.erase(0, nl + 1);
            lines_.push_back(line);
            take(line);
        }
        return true;
    }

    void take(const std::string& line) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "screen") {
            building_ = Screen{};
            in >> building_.name;
        } else if (word == "text" || word == "image" || word == "model" || word == "console") {
            Item item;
            item.kind = word;
            in >> item.x >> item.y >> item.left >> item.top >> item.right >> item.bottom;
            std::getline(in >> std::ws, item.label);
            building_.items.push_back(item);
        } else if (word == "said") {
            int x = 0, y = 0;
            std::string text;
            std::getline(in >> x >> y >> std::ws, text);
            building_.said.push_back(text);
        } else if (word == "shown") {
            screen_ = building_;
        }
    }

    const std::string& window() {
        if (window_.empty()) {
            const std::string command = "DISPLAY=" + display_ + " xdotool search --sync --onlyvisible --pid " + std::to_string(pid_);
            if (FILE* f = ::popen(command.c_str(), "r")) {
                char buffer[64] = {};
                if (std::fgets(buffer, sizeof buffer, f)) window_ = std::to_string(std::strtoul(buffer, nullptr, 10));
                ::pclose(f);
            }
        }
        return window_;
    }

    bool xdotool(const std::string& args) {
        if (std::getenv("PLAY_DEBUG")) std::fprintf(stderr, "xdotool %s\n", args.c_str());
        return std::system(("DISPLAY=" + display_ + " timeout 20 xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
    }

    std::string display_;
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string partial_, window_;
    std::vector<std::string> lines_;
    Screen building_, screen_;
};

}  // namespace kamiro::test
