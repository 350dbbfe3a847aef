// The multiplayer library around each test on its own port, and other
// machines of a session as child processes of the test.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands/multiplay.hpp"
#include "language/runtime_string.hpp"
#include "platform/net_sockets.hpp"

namespace trelm::test {

struct Msg {
    std::int32_t type = 0, from = -1, to = 0;
    std::string data;
    bool operator==(const Msg&) const = default;
};
inline void PrintTo(const Msg& m, std::ostream* os) {
    *os << "{" << m.type << ", " << m.from << ", " << m.to << ", \"" << m.data << "\"}";
}

// The next message, or type 0 when none came within `ms`.
inline Msg receive(int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        if (cmd_RecvNetMsg()) return {cmd_NetMsgType(), cmd_NetMsgFrom(), cmd_NetMsgTo(), takeString(cmd_NetMsgData())};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
    return {};
}

// A machine of the session in a child process. It starts when told to (so the
// session it joins exists); its failed expectations make it exit with 1.
class Machine {
public:
    explicit Machine(std::function<void()> body) {
        if (::pipe(go_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(go_[1]);
            char c = 0;
            if (::read(go_[0], &c, 1) == 1) body();
            ::_exit(testing::Test::HasFailure() ? 1 : 0);
        }
        ::close(go_[0]);
    }
    ~Machine() {
        if (go_[1] >= 0) ::close(go_[1]);
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void start() {
        const char c = 1;
        ASSERT_EQ(::write(go_[1], &c, 1), 1);
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        status_ = 128 + SIGKILL;
    }
    // Exit code, or -1 while it runs.
    int poll() {
        int status = 0;
        if (status_ < 0 && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int go_[2] = {-1, -1};
    int status_ = -1;
};

// Receives on this machine (so it answers the others) until `done` or the
// time runs out; every message goes to `seen`.
inline void serveUntil(std::vector<Msg>& seen, const std::function<bool()>& done, int ms = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        while (cmd_RecvNetMsg()) seen.push_back({cmd_NetMsgType(), cmd_NetMsgFrom(), cmd_NetMsgTo(), takeString(cmd_NetMsgData())});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class SessionTest : public testing::Test {
protected:
    void SetUp() override {
        NetSocket probe(NetSocket::Kind::Udp);
        ASSERT_TRUE(probe.valid() && probe.bindAny(0));
        setSessionPort(probe.localEndpoint()->port);
        ASSERT_TRUE(multiplayLibrary.create());
    }
    void TearDown() override { multiplayLibrary.destroy(); }
};

inline RuntimeString* rs(std::string_view text) { return newString(text); }

}  // namespace trelm::test
