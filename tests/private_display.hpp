// Programs started on an X server of their own, so no other test's windows,
// pointer, focus or keyboard layout get in the way.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace trelm::test {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Forks `argv` with `display` set (when not empty) and stdout to `outFd`
// (when not -1); stdin and stderr are left as they are. `environment` is set
// last, over the defaults.
inline pid_t spawn(const std::vector<std::string>& argv, const std::string& display, int outFd,
                   const std::string& errFile = {}, const Environment& environment = {}) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // No sound device; a sanitizer build checks all but leaks, as for the
    // demo (the GL driver unloaded at exit leaves some).
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (outFd >= 0) ::dup2(outFd, 1);
    if (!errFile.empty()) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// An Xvfb server on a free display number, for the life of the object. It
// keeps its keyboard layout when its last client leaves (no reset).
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = spawn({"Xvfb", "-noreset", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                     "", -1, "/dev/null");
        ::close(fds[1]);
        std::string number;
        char c = 0;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~PrivateDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", or empty when no server could start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace trelm::test
