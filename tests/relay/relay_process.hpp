// The lossy relay (lossy_relay.cpp) as a child process of a test: it stands
// for the machine at `to` on the port it reports, and its counts come back
// when it ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace trelm::test {

struct LinkQuality {
    double loss = 5, duplicate = 1, reorder = 1;
    int delay = 80, jitter = 30;
    unsigned seed = 7;
};

class RelayProcess {
public:
    RelayProcess(int to, const LinkQuality& q) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        const std::vector<std::string> args{TRELM_RELAY_PATH,        "--to",     std::to_string(to),
                                            "--loss",                std::to_string(q.loss),
                                            "--delay",               std::to_string(q.delay),
                                            "--jitter",              std::to_string(q.jitter),
                                            "--duplicate",           std::to_string(q.duplicate),
                                            "--reorder",             std::to_string(q.reorder),
                                            "--seed",                std::to_string(q.seed)};
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        const std::string first = line(5000);
        if (first.rfind("relay ", 0) == 0) port_ = std::stoi(first.substr(6));
    }
    ~RelayProcess() { finish(); }
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    // Where the machine at `to` is reached through the relay; 0 when it did not start.
    int port() const { return port_; }
    // Ends the relay; its counts ("relayed N dropped D ...").
    std::string finish() {
        if (pid_ <= 0) return counts_;
        ::kill(pid_, SIGTERM);
        counts_ = line(3000);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(out_);
        pid_ = -1;
        return counts_;
    }

private:
    std::string line(int ms) {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char c = 0;
            if (::read(out_, &c, 1) != 1) break;
            if (c == '\n') return text;
            text += c;
        }
        return text;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string counts_;
};

}  // namespace trelm::test
