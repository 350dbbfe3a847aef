// Multiplayer sessions between real processes on loopback: the round trip of
// a reliable message, four machines exchanging aim updates, and the time a
// session needs to name a new host once its host is killed. The other
// machines are forked children; every wait is bounded and every child is
// killed and reaped on the way out.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/multiplay.hpp"
#include "language/runtime_string.hpp"
#include "platform/net_sockets.hpp"

namespace {

using namespace trelm;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Types of this benchmark's own messages: the echo child sends kEcho back to its sender, tally
// counts only kAim, and kStop ends the echo child's loop.
constexpr std::int32_t kEcho = 1;
constexpr std::int32_t kAim = 2;
constexpr std::int32_t kStop = 3;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Binds a UDP socket to port 0 so the system picks a port, then reads that port back; returns 0 if
// the socket, the bind or the endpoint fails, and migrateOnce treats 0 as a failed try.
std::int32_t freePort() {
    NetSocket probe(NetSocket::Kind::Udp);
    if (!probe.valid() || !probe.bindAny(0)) return 0;
    const auto at = probe.localEndpoint();
    return at ? at->port : 0;
}

// Reads exactly `size` bytes within `ms` (0: only what is there now). The
// values are far below the pipe's atomic size, so they never come in halves.
bool readFull(int fd, void* out, std::size_t size, int ms) {
    auto* bytes = static_cast<char*>(out);
    std::size_t got = 0;
    // One deadline for the whole read, so several partial reads share the same budget.
    const auto end = Clock::now() + milliseconds(ms);
    while (got < size) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        // The remaining time is clamped at 0 because a negative poll timeout would wait forever;
        // once the deadline has passed, each pass only checks what is already there.
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout (0) or any other poll error ends the read as failed, and bytes already read
        // are dropped with it.
        if (ready <= 0) return false;
        const ssize_t n = ::read(fd, bytes + got, size - got);
        // A read of 0 means the writer closed its end, as when the other process exited.
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Another machine in a child process, forked while this process has no
// session. The parent sends it ints and it answers with plain structs; its
// body's result is its exit code.
class Child {
public:
    // down_ carries ints from parent to child and up_ carries replies back; if a pipe or the fork
    // fails, pid_ stays -1 and started() is false.
    explicit Child(std::function<int(Child&)> body) {
        if (::pipe(down_) != 0 || ::pipe(up_) != 0) return;
        pid_ = ::fork();
        // The child keeps only down_[0] and up_[1] and leaves through _exit, which skips atexit
        // handlers and static destructors, so the parent's copied state is not torn down in the
        // child.
        if (pid_ == 0) {
#ifdef __linux__
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a benchmark that died
#endif
            ::close(down_[1]);
            ::close(up_[0]);
            // Exit code 3 marks a body that threw.
            int code = 3;
            try {
                code = body(*this);
            } catch (...) {
            }
            ::_exit(code);
        }
        ::close(down_[0]);
        ::close(up_[1]);
        // Marked closed, so the destructor closes only the parent's two remaining ends.
        down_[0] = up_[1] = -1;
    }
    ~Child() {
        kill();
        for (int fd : {down_[0], down_[1], up_[0], up_[1]})
            if (fd >= 0) ::close(fd);
    }
    // Not copyable: a copy would close the same descriptors and kill the same pid twice.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // SIGKILL, then a blocking waitpid, so no zombie is left; reaped_ turns later calls, such as
    // the destructor's after an explicit kill, into no-ops.
    void kill() {
        if (pid_ <= 0 || reaped_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }

    // Parent's side.
    bool tell(std::int32_t value) { return ::write(down_[1], &value, sizeof value) == sizeof value; }
    // Reads one T as raw bytes; the child is a fork of this same binary, so a trivially copyable T
    // such as AimReport has the same layout on both sides.
    template <class T>
    bool hear(T& value, int ms) {
        return readFull(up_[0], &value, sizeof value, ms);
    }

    // Child's side.
    bool wait(std::int32_t& value, int ms) { return readFull(down_[0], &value, sizeof value, ms); }
    // A short or failed write is ignored, and the parent then sees a timeout.
    template <class T>
    void say(const T& value) {
        [[maybe_unused]] const ssize_t n = ::write(up_[1], &value, sizeof value);
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int down_[2] = {-1, -1};
    int up_[2] = {-1, -1};
};

// Creates the multiplayer library for one benchmark's lifetime and destroys it when the benchmark
// returns; ok() reports what create returned.
class Multiplayer {
public:
    Multiplayer() : ok_(multiplayLibrary.create()) {}
    ~Multiplayer() { multiplayLibrary.destroy(); }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// A copy of a received message's type, sender and data, taken by next right after cmd_RecvNetMsg
// returns true.
struct Msg {
    std::int32_t type = 0, from = -1;
    std::string data;
};

std::optional<Msg> next() {
    if (!cmd_RecvNetMsg()) return std::nullopt;
    return Msg{cmd_NetMsgType(), cmd_NetMsgFrom(), takeString(cmd_NetMsgData())};
}

// Serves the session until a message of `type` came or `ms` passed.
std::optional<Msg> awaitType(std::int32_t type, int ms) {
    // The do-while makes at least one pass, so ms 0 still drains what is waiting; messages of
    // other types are consumed and lost to the caller.
    const auto end = Clock::now() + milliseconds(ms);
    do {
        while (auto m = next())
            if (m->type == type) return m;
        std::this_thread::sleep_for(milliseconds(1));
    } while (Clock::now() < end);
    return std::nullopt;
}

// Serves the session, every message to `take`, until `done` or `ms` passed;
// whether `done` came.
bool serve(const std::function<void(const Msg&)>& take, const std::function<bool()>& done, int ms) {
    const auto end = Clock::now() + milliseconds(ms);
    for (;;) {
        while (auto m = next()) take(*m);
        // done is checked after draining, so messages that complete it are counted first; the
        // result is false only at the deadline.
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
}

// never makes serve run for its whole ms, keeping the session answered, as in the host child until
// it is killed.
void ignore(const Msg&) {}
bool never() { return false; }

// A joiner may ask before the host is listening, so there are up to 10 attempts 50 ms apart;
// returns 1 on success and 0 after all fail.
std::int32_t joinLocal(const char* name) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (cmd_JoinNetGame(newString(name), newString("127.0.0.1")) == 1) return 1;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return 0;
}

// Nearest rank: sorts a copy and takes element ceil(p·n) − 1, with the rank clamped to 1..n. For n
// = 2000, p 0.99 gives index 1979; p 0 clamps to the minimum, and p 1 gives the maximum. Returns 0
// for no values.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// Turns any exception into SkipWithError, so the benchmark returns normally and its Child objects
// are still killed and reaped by their destructors.
void runGuarded(benchmark::State& state, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        state.SkipWithError("runtime error in the session");
    }
}

// --- Round trip ---------------------------------------------------------

constexpr int kWarmUpTrips = 100;
// Trips timed per iteration; with Iterations(1) the counters describe exactly this many unless one
// fails.
constexpr int kRoundTrips = 2000;

void BM_SessionRoundTrip(benchmark::State& state) {
    // The library and the port are set before the fork, so the echo child inherits both.
    Multiplayer library;
    setSessionPort(freePort());
    // Joins only after the parent's go, then returns every kEcho to its sender; kStop or a left
    // player ends it with 0, and 60 s without either ends it with 1.
    Child echo([](Child& self) {
        std::int32_t go = 0;
        if (!self.wait(go, 10000) || joinLocal("Echo") != 1) return 1;
        const std::int32_t me = cmd_CreateNetPlayer(newString("echo"));
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end) {
            if (!cmd_RecvNetMsg()) continue;  // busy, as the parent polls
            const std::int32_t type = cmd_NetMsgType();
            if (type == kEcho)
                cmd_SendNetMsg(kEcho, cmd_NetMsgData(), me, cmd_NetMsgFrom(), 1);
            else if (type == kStop || type == kMsgPlayerLeft)
                return 0;
        }
        return 1;
    });
    runGuarded(state, [&] {
        if (!library.ok() || !echo.started() || cmd_HostNetGame(newString("Echo")) != 2) {
            state.SkipWithError("cannot host");
            return;
        }
        const std::int32_t me = cmd_CreateNetPlayer(newString("host"));
        // The go is sent only after hosting, so the child's join finds a host.
        echo.tell(1);
        const auto joined = awaitType(kMsgPlayerJoined, 10000);
        if (!joined) {
            state.SkipWithError("the echo machine did not join");
            return;
        }
        const std::string payload(32, 'r');
        std::vector<double> trips;
        trips.reserve(kRoundTrips);
        // Polls receive without sleeping until a kEcho comes, dropping anything else, and gives up
        // after 2 s; the time is kept in microseconds, so 0.085 ms becomes 85.
        auto trip = [&]() -> bool {
            const auto start = Clock::now();
            if (!cmd_SendNetMsg(kEcho, newString(payload), me, joined->from, 1)) return false;
            const auto end = start + std::chrono::seconds(2);
            while (!(cmd_RecvNetMsg() && cmd_NetMsgType() == kEcho))
                if (Clock::now() > end) return false;
            trips.push_back(msSince(start) * 1000.0);
            return true;
        };
        // Warm-up trips, thrown away by the clear below; any lost echo skips the benchmark.
        for (int i = 0; i < kWarmUpTrips; ++i)
            if (!trip()) {
                state.SkipWithError("no echo");
                return;
            }
        trips.clear();
        // A failed trip breaks only the inner loop; trips already taken are still reported.
        for (auto _ : state)
            for (int i = 0; i < kRoundTrips; ++i)
                if (!trip()) {
                    state.SkipWithError("no echo");
                    break;
                }
        cmd_SendNetMsg(kStop, newString(""), me, joined->from, 1);
        serve(ignore, never, 50);  // lets the stop go out
        state.counters["median_us"] = percentile(trips, 0.5);
        state.counters["p99_us"] = percentile(trips, 0.99);
        state.counters["max_us"] = percentile(trips, 1.0);
        state.counters["trips"] = static_cast<double>(trips.size());
        cmd_StopNetGame();
    });
}
BENCHMARK(BM_SessionRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Aim updates --------------------------------------------------------

constexpr int kMachines = 4;
// Each machine sends 45 updates a second for 5 s: 45 × 5 = 225 updates.
constexpr int kAimRate = 45;
constexpr int kAimSeconds = 5;
constexpr int kAimCount = kAimRate * kAimSeconds;  // from each machine
constexpr auto kFrame = milliseconds(5);           // how often a machine looks for messages

// Crosses the pipe as raw bytes, so it holds only fixed-size fields; ok becomes 1 only when aim
// finishes, so a report of zeros fails the parent's check.
struct AimReport {
    std::int32_t ok = 0;
    std::array<std::int32_t, kMachines> received{};  // by sender
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts an aim update by its sender's index (its first byte).
void tally(AimReport& report, const Msg& m) {
    // The sender index is the first character: "2:17:…" gives '2' − '0' = 2. Empty data, other
    // types and indices outside 0..3 are not counted.
    const int from = m.data.empty() ? -1 : m.data[0] - '0';
    if (m.type == kAim && from >= 0 && from < kMachines) ++report.received[static_cast<std::size_t>(from)];
}

int total(const AimReport& report) { return std::accumulate(report.received.begin(), report.received.end(), 0); }

// One machine's part once all are in: an aim update to all every 1/45 s,
// while counting what comes (some may have come before: `report`).
void aim(std::int32_t me, int index, AimReport& report) {
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    // A hard stop 2 s after the planned 5 s, so lost messages can't keep the loop going.
    const auto hardEnd = start + std::chrono::seconds(kAimSeconds + 2);
    // Updates due from the other three machines: 3 × 225 = 675.
    const int expected = (kMachines - 1) * kAimCount;
    int sent = 0;
    auto nextSend = start;
    for (;;) {
        auto now = Clock::now();
        if (sent < kAimCount && now >= nextSend) {
            // For example "1:0:x=0123,y=0456" is 17 characters; each update is padded to 20 bytes,
            // and the longest, "3:224:…", is 19, so none is cut.
            std::string update = std::to_string(index) + ":" + std::to_string(sent) + ":x=0123,y=0456";
            update.resize(20, ' ');
            cmd_SendNetMsg(kAim, newString(update), me, 0, 0);
            ++sent;
            // Send times count from start, not from the last send, so lateness doesn't add up:
            // after 45 sends the next is due at start + 1 s.
            nextSend = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sent) / kAimRate);
        }
        while (auto m = next()) tally(report, *m);
        now = Clock::now();
        if ((sent == kAimCount && total(report) >= expected) || now >= hardEnd) break;
        // Sleeps until the next send but never longer than one frame, so incoming messages are
        // drained at least every 5 ms.
        std::this_thread::sleep_until(sent < kAimCount ? std::min(nextSend, now + kFrame) : now + kFrame);
    }
    report.wallSeconds = msSince(start) / 1000.0;
    report.cpuSeconds = cpuSeconds() - cpuStart;
    report.ok = 1;
}

void BM_SessionAimUpdates(benchmark::State& state) {
    Multiplayer library;
    setSessionPort(freePort());
    // Waits for its index, joins, waits for three other joins, tells the parent it is ready,
    // tallies early updates until the go, aims, sends its report, then serves until any further
    // int.
    auto member = [](Child& self) {
        std::int32_t index = 0, go = 0, quit = 0;
        if (!self.wait(index, 20000) || joinLocal("Aim") != 1) return 1;
        const std::int32_t me = cmd_CreateNetPlayer(newString("m" + std::to_string(index)));
        int joined = 0;
        auto countJoins = [&](const Msg& m) { joined += m.type == kMsgPlayerJoined; };
        if (!serve(countJoins, [&] { return joined == kMachines - 1; }, 15000)) return 1;
        self.say(std::int32_t{1});
        // Others may start a moment before this machine hears its go.
        AimReport report;
        // The go is checked with a 0 ms read on every pass, and updates from machines that started
        // first go into the report that aim continues.
        if (!serve([&](const Msg& m) { tally(report, m); }, [&] { return self.wait(go, 0); }, 15000)) return 1;
        aim(me, index, report);
        self.say(report);
        serve(ignore, [&] { return self.wait(quit, 0); }, 15000);
        cmd_StopNetGame();
        return 0;
    };
    std::vector<std::unique_ptr<Child>> children;
    // Forked before this process hosts, as Child requires.
    for (int i = 1; i < kMachines; ++i) children.push_back(std::make_unique<Child>(member));

    runGuarded(state, [&] {
        if (!library.ok() || cmd_HostNetGame(newString("Aim")) != 2) {
            state.SkipWithError("cannot host");
            return;
        }
        const std::int32_t me = cmd_CreateNetPlayer(newString("m0"));
        // One at a time, each fully in before the next asks.
        int joined = 0;
        auto countJoins = [&](const Msg& m) { joined += m.type == kMsgPlayerJoined; };
        for (int i = 1; i < kMachines; ++i) {
            children[static_cast<std::size_t>(i - 1)]->tell(i);
            // joined counts every join seen so far, so after child i the total must be i.
            if (!serve(countJoins, [&] { return joined == i; }, 15000)) {
                state.SkipWithError("a machine did not join");
                return;
            }
        }
        for (auto& child : children) {
            std::int32_t ready = 0;
            // Each child's ready int comes once that child has seen all three others join.
            if (!serve(ignore, [&] { return child->hear(ready, 0); }, 15000)) {
                state.SkipWithError("a machine did not see all the others");
                return;
            }
        }
        std::vector<AimReport> reports(1);
        for (auto _ : state) {
            for (auto& child : children) child->tell(1);
            aim(me, 0, reports[0]);
        }
        for (auto& child : children) {
            AimReport report;
            // Waits up to 15 s for each full report; a report with ok 0 skips the benchmark.
            if (!serve(ignore, [&] { return child->hear(report, 0); }, 15000) || !report.ok) {
                state.SkipWithError("a machine sent no report");
                return;
            }
            reports.push_back(report);
        }
        for (auto& child : children) child->tell(0);
        cmd_StopNetGame();

        double received = 0, cpuMax = 0, cpuSum = 0;
        // Starts at 225, the most a link can carry; self-links are skipped below.
        int worstLink = kAimCount;  // the fewest one machine got from another
        for (std::size_t to = 0; to < reports.size(); ++to) {
            const AimReport& r = reports[to];
            received += total(r);
            for (std::size_t from = 0; from < r.received.size(); ++from)
                if (from != to) worstLink = std::min(worstLink, static_cast<int>(r.received[from]));
            // CPU time as a percentage of that machine's wall time; the 1e-9 floor avoids division
            // by zero.
            const double pct = 100.0 * r.cpuSeconds / std::max(r.wallSeconds, 1e-9);
            cpuMax = std::max(cpuMax, pct);
            cpuSum += pct;
        }
        // Each of 4 machines should get 225 updates from each of the 3 others: 4 × 3 × 225 = 2700.
        const double expected = static_cast<double>(kMachines) * (kMachines - 1) * kAimCount;
        state.counters["received"] = received;
        state.counters["expected"] = expected;
        state.counters["loss_pct"] = 100.0 * (1.0 - received / expected);
        state.counters["worst_link_pct"] = 100.0 * worstLink / kAimCount;
        state.counters["cpu_pct_mean"] = cpuSum / static_cast<double>(reports.size());
        state.counters["cpu_pct_max"] = cpuMax;
        state.counters["cpu_pct_parent"] = 100.0 * reports[0].cpuSeconds / std::max(reports[0].wallSeconds, 1e-9);
    });
}
BENCHMARK(BM_SessionAimUpdates)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Host migration -----------------------------------------------------

constexpr int kMigrationTries = 20;

// -1 marks a figure not taken; becameHostMs waits for kMsgBecameHost in this process, and leftMs
// for the host's kMsgPlayerLeft at the youngest child.
struct Handover {
    double becameHostMs = -1;  // the 102 at the oldest other machine
    double leftMs = -1;        // the host's 101 at the youngest (three machines)
};

// One try on a fresh port: a child hosts, this process joins (the oldest
// joiner), with `machines` 3 a second child joins; the host is killed.
// Milliseconds from the kill to the 102 here and to the 101 at the youngest;
// negative for a step that failed.
Handover migrateOnce(int machines) {
    Handover result;
    // A fresh port for each try; a port of 0 leaves both figures at -1, which counts as a failure.
    const std::int32_t port = freePort();
    if (port == 0) return result;
    setSessionPort(port);
    // Hosts without waiting for a go; joinLocal's retries cover the time before it listens.
    Child host([](Child&) {
        if (cmd_HostNetGame(newString("Migrate")) != 2) return 1;
        cmd_CreateNetPlayer(newString("host"));
        serve(ignore, never, 15000);  // answers the others until killed
        return 0;
    });
    // Tells the steady clock (one clock for every process) at the host's 101.
    std::optional<Child> youngest;
    // Only for three machines; its go comes after this process has joined, which makes this
    // process the oldest joiner.
    if (machines == 3)
        youngest.emplace([](Child& self) {
            std::int32_t go = 0;
            if (!self.wait(go, 15000) || joinLocal("Migrate") != 1) return 1;
            cmd_CreateNetPlayer(newString("young"));
            std::int32_t hostPlayer = 0;
            // Reads join messages until one names the player "host", whose id identifies the
            // host's leave later.
            while (hostPlayer == 0) {
                const auto joined = awaitType(kMsgPlayerJoined, 5000);
                if (!joined) return 1;
                if (takeString(cmd_NetPlayerName(joined->from)) == "host") hostPlayer = joined->from;
            }
            // An int64 0 as the ready signal, the same size as the time sent later, since the
            // parent reads both into one int64.
            self.say(std::int64_t{0});
            bool left = false;
            serve([&](const Msg& m) { left = left || (m.type == kMsgPlayerLeft && m.from == hostPlayer); },
                  [&] { return left; }, 15000);
            if (left) self.say(static_cast<std::int64_t>(Clock::now().time_since_epoch().count()));
            serve(ignore, never, 15000);
            return 0;
        });
    // On any start or join failure both figures stay -1, and the Child destructors kill and reap
    // what was started.
    if (!host.started() || (youngest && !youngest->started()) || joinLocal("Migrate") != 1) return result;
    cmd_CreateNetPlayer(newString("old"));
    std::int64_t ready = -1;
    // First the host's join is seen; with three machines the youngest then gets its go, its join
    // is seen and its ready is read, each step within 5 s.
    if (awaitType(kMsgPlayerJoined, 5000) &&
        (!youngest || (youngest->tell(1) && awaitType(kMsgPlayerJoined, 5000) &&
                       serve(ignore, [&] { return youngest->hear(ready, 0); }, 5000)))) {
        // kill returns only after the host is reaped, so timing starts once it is gone.
        host.kill();
        const auto killed = Clock::now();
        if (awaitType(kMsgBecameHost, 5000)) result.becameHostMs = msSince(killed);
        std::int64_t leftAt = 0;
        if (youngest && serve(ignore, [&] { return youngest->hear(leftAt, 0); }, 5000))
            result.leftMs = std::chrono::duration<double, std::milli>(Clock::duration(leftAt) - killed.time_since_epoch()).count();
    }
    // The host is already reaped, so its destructor's kill does nothing.
    if (youngest) youngest->kill();
    cmd_StopNetGame();
    return result;
}

void BM_SessionHostMigration(benchmark::State& state) {
    const int machines = static_cast<int>(state.range(0));
    Multiplayer library;
    std::vector<double> became, left;
    int failed = 0;
    runGuarded(state, [&] {
        if (!library.ok()) {
            state.SkipWithError("no multiplayer library");
            return;
        }
        for (auto _ : state)
            for (int i = 0; i < kMigrationTries; ++i) {
                const Handover h = migrateOnce(machines);
                // A try fails without a kMsgBecameHost, or, with three machines, also without the
                // youngest's leave time; partial figures are still kept.
                if (h.becameHostMs < 0 || (machines == 3 && h.leftMs < 0)) ++failed;
                if (h.becameHostMs >= 0) became.push_back(h.becameHostMs);
                if (h.leftMs >= 0) left.push_back(h.leftMs);
            }
    });
    if (became.empty()) {
        state.SkipWithError("no try reached a new host");
        return;
    }
    state.counters["102_median_ms"] = percentile(became, 0.5);
    state.counters["102_max_ms"] = percentile(became, 1.0);
    state.counters["102_min_ms"] = percentile(became, 0.0);
    if (!left.empty()) {
        state.counters["101_median_ms"] = percentile(left, 0.5);
        state.counters["101_max_ms"] = percentile(left, 1.0);
    }
    state.counters["failed"] = static_cast<double>(failed);
    // Takes the larger of the two medians and the larger of the two maxima and checks them against
    // 1500 and 2500 ms.
    const double worst = std::max(percentile(became, 1.0), left.empty() ? 0.0 : percentile(left, 1.0));
    const double median = std::max(percentile(became, 0.5), left.empty() ? 0.0 : percentile(left, 0.5));
    state.SetLabel(std::to_string(machines) + " machines, " +
                   (median <= 1500 && worst <= 2500 ? "within" : "OUTSIDE") + " median 1500 / max 2500 ms");
}
BENCHMARK(BM_SessionHostMigration)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
