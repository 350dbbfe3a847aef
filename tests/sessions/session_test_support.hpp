// The multiplayer library around each test on its own port, and other
// machines of a session as child processes of the test.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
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
    const std::string shown = m.data.size() > 40 ? m.data.substr(0, 40) + "...(" + std::to_string(m.data.size()) + " bytes)" : m.data;
    *os << "{" << m.type << ", " << m.from << ", " << m.to << ", \"" << shown << "\"}";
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

// A machine of the session in a child process, forked before the test opens
// a session of its own. It starts when told to (so the session it joins
// exists), with a number the test learned since (a port); its failed
// expectations make it exit with 1. A body that takes the machine can go on
// talking with the test: it hears further numbers and says plain values back.
class Machine {
public:
    explicit Machine(std::function<void()> body) : Machine([body](std::int32_t) { body(); }) {}
    explicit Machine(std::function<void(std::int32_t)> body)
        : Machine([body](Machine&, std::int32_t value) { body(value); }) {}
    explicit Machine(std::function<void(Machine&, std::int32_t)> body) {
        if (::pipe(go_) != 0 || ::pipe(up_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(go_[1]);
            ::close(up_[0]);
            go_[1] = up_[0] = -1;
            std::int32_t value = 0;
            if (::read(go_[0], &value, sizeof value) == sizeof value) body(*this, value);
            ::_exit(testing::Test::HasFailure() ? 1 : 0);
        }
        ::close(go_[0]);
        ::close(up_[1]);
        go_[0] = up_[1] = -1;
    }
    ~Machine() {
        for (int fd : {go_[1], up_[0]})
            if (fd >= 0) ::close(fd);
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    void start(std::int32_t value = 0) {
        ASSERT_EQ(::write(go_[1], &value, sizeof value), static_cast<ssize_t>(sizeof value));
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        status_ = 128 + SIGKILL;
    }
    // SIGSTOP freezes it as a machine that lost its network would seem;
    // SIGCONT lets it go on.
    void signal(int number) { ::kill(pid_, number); }
    // Exit code, or -1 while it runs.
    int poll() {
        int status = 0;
        if (status_ < 0 && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return status_;
    }
    // The test hears what the machine says, waiting at most `ms`.
    template <class T>
    bool hear(T& value, int ms) {
        return readWithin(up_[0], &value, sizeof value, ms);
    }

    // The machine's side: the next number from the test (false when none
    // came within `ms`), and a value for the test.
    bool next(std::int32_t& value, int ms) { return readWithin(go_[0], &value, sizeof value, ms); }
    template <class T>
    void say(const T& value) {
        [[maybe_unused]] const ssize_t n = ::write(up_[1], &value, sizeof value);
    }

private:
    // Values far below the pipe's atomic size never come in halves.
    static bool readWithin(int fd, void* out, std::size_t size, int ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        return ::read(fd, out, size) == static_cast<ssize_t>(size);
    }

    pid_t pid_ = -1;
    int go_[2] = {-1, -1};
    int up_[2] = {-1, -1};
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

// A UDP port free a moment ago; 0 when none could be had.
inline std::int32_t freeSessionPort() {
    NetSocket probe(NetSocket::Kind::Udp);
    return probe.valid() && probe.bindAny(0) ? probe.localEndpoint()->port : 0;
}

class SessionTest : public testing::Test {
protected:
    void SetUp() override {
        const std::int32_t port = freeSessionPort();
        ASSERT_NE(port, 0);
        setSessionPort(port);
        ASSERT_TRUE(multiplayLibrary.create());
    }
    void TearDown() override { multiplayLibrary.destroy(); }
};

inline RuntimeString* rs(std::string_view text) { return newString(text); }

// Joins the named session at this machine, retrying while its host starts.
inline std::int32_t joinLocal(std::string_view name) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (cmd_JoinNetGame(rs(name), rs("127.0.0.1")) == 1) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

inline std::size_t countOf(const std::vector<Msg>& seen, std::int32_t type) {
    std::size_t n = 0;
    for (const Msg& m : seen) n += m.type == type;
    return n;
}

inline std::string nameOf(std::int32_t player) { return takeString(cmd_NetPlayerName(player)); }

}  // namespace trelm::test
