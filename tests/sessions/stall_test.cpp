// A machine whose process stalls (SIGSTOP, then SIGCONT) for every length
// from half a second to three, and for six, as host and as client, with two and with
// three machines. Whatever the length, the session never splits: either
// every machine goes on as before, or the stalled one learns that the others
// let it go (200) and they all saw it leave, with exactly one host among
// them. Many sessions run at once, each on its own port.
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "session_test_support.hpp"

namespace trelm {
namespace {

using test::joinLocal;
using test::Machine;
using test::rs;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::int32_t kReport = 1;
constexpr std::int32_t kQuit = 2;

// What a machine saw of the session.
struct Report {
    std::int32_t me = 0;
    std::int32_t known = 0;  // other players in the session now
    std::int32_t becameHost = 0, lost = 0;
    std::array<std::int32_t, 4> left{};  // players reported gone
    std::int32_t leftCount = 0;
    bool saysLeft(std::int32_t player) const {
        return std::find(left.begin(), left.begin() + std::min(leftCount, 4), player) != left.begin() + std::min(leftCount, 4);
    }
};

// A machine's life: hosts or joins, says so, then serves the session and
// reports whenever asked until told to quit.
void member(Machine& self, std::int32_t port, bool hosts) {
    setSessionPort(port);
    if (hosts ? cmd_HostNetGame(rs("Stall")) != 2 : joinLocal("Stall") != 1) return;
    Report r;
    r.me = cmd_CreateNetPlayer(rs("m"));
    std::set<std::int32_t> known;
    self.say(r);
    for (;;) {
        while (cmd_RecvNetMsg()) {
            const std::int32_t type = cmd_NetMsgType(), from = cmd_NetMsgFrom();
            if (type == 100) known.insert(from);
            if (type == 101) {
                known.erase(from);
                if (r.leftCount < 4) r.left[static_cast<std::size_t>(r.leftCount)] = from;
                ++r.leftCount;
            }
            if (type == 102) ++r.becameHost;
            if (type == 200) {
                ++r.lost;
                known.clear();
            }
        }
        std::int32_t order = 0;
        if (!self.next(order, 2)) continue;
        if (order == kQuit) break;
        r.known = static_cast<std::int32_t>(known.size());
        self.say(r);
    }
    cmd_StopNetGame();
}

struct Scenario {
    int machines = 2;
    bool hostStalls = false;
    int stallMs = 0;
    std::vector<std::unique_ptr<Machine>> m;  // [0] hosts
    std::vector<Report> reports;
    std::size_t stalled() const { return hostStalls ? 0 : m.size() - 1; }
    std::string name() const {
        return std::to_string(machines) + " machines, " + (hostStalls ? "host" : "client") + " stalled " +
               std::to_string(stallMs) + " ms";
    }
};

bool askAll(Scenario& s) {
    s.reports.assign(s.m.size(), {});
    for (std::size_t i = 0; i < s.m.size(); ++i) {
        s.m[i]->start(kReport);
        if (!s.m[i]->hear(s.reports[i], 3000)) return false;
    }
    return true;
}

// Sets up every session of the batch, stalls one machine of each for its
// length (all from the same moment), lets them settle, and gathers what each
// machine saw.
void runBatch(std::vector<Scenario*>& batch) {
    for (Scenario* s : batch) {
        const std::int32_t port = test::freeSessionPort();
        ASSERT_NE(port, 0);
        for (int i = 0; i < s->machines; ++i) {
            const bool hosts = i == 0;
            s->m.push_back(std::make_unique<Machine>([port, hosts](Machine& self, std::int32_t) { member(self, port, hosts); }));
        }
        for (auto& machine : s->m) {
            machine->start();
            Report hello;
            ASSERT_TRUE(machine->hear(hello, 5000)) << s->name() << ": a machine did not get into the session";
        }
    }
    for (Scenario* s : batch) {
        const auto end = Clock::now() + milliseconds(5000);
        for (;;) {
            ASSERT_TRUE(askAll(*s)) << s->name();
            if (std::all_of(s->reports.begin(), s->reports.end(), [&](const Report& r) { return r.known == s->machines - 1; }))
                break;
            ASSERT_LT(Clock::now(), end) << s->name() << ": the machines never all knew each other";
            std::this_thread::sleep_for(milliseconds(20));
        }
    }
    std::sort(batch.begin(), batch.end(), [](const Scenario* a, const Scenario* b) { return a->stallMs < b->stallMs; });
    const auto stalled = Clock::now();
    for (Scenario* s : batch) s->m[s->stalled()]->signal(SIGSTOP);
    for (Scenario* s : batch) {
        std::this_thread::sleep_until(stalled + milliseconds(s->stallMs));
        s->m[s->stalled()]->signal(SIGCONT);
    }
    // Long enough for the question, its answer and the host's hand-over.
    std::this_thread::sleep_for(milliseconds(4000));
    for (Scenario* s : batch) {
        ASSERT_TRUE(askAll(*s)) << s->name();
        for (auto& machine : s->m) machine->start(kQuit);
    }
}

void check(const Scenario& s) {
    SCOPED_TRACE(s.name());
    const Report& stalled = s.reports[s.stalled()];
    EXPECT_EQ(stalled.becameHost, 0) << "the stalled machine hosts a session of its own";
    EXPECT_LE(stalled.lost, 1);
    int hosts = 0;
    for (std::size_t i = 0; i < s.reports.size(); ++i) {
        if (i == s.stalled()) continue;
        const Report& r = s.reports[i];
        EXPECT_EQ(r.lost, 0);
        EXPECT_EQ(r.saysLeft(stalled.me), stalled.lost == 1) << "machine " << i << " disagrees on the stalled one";
        EXPECT_EQ(r.known, s.machines - 1 - stalled.lost);
        hosts += (i == 0 && !s.hostStalls) + r.becameHost;
    }
    if (stalled.lost == 1) {
        EXPECT_EQ(stalled.known, 0);
        EXPECT_EQ(hosts, 1) << "the others have " << hosts << " hosts";
    } else {
        EXPECT_EQ(stalled.known, s.machines - 1);
        EXPECT_EQ(stalled.leftCount, 0);
        EXPECT_EQ(hosts, s.hostStalls ? 0 : 1);
    }
    // Well inside what the others wait, nobody is let go; far beyond it, always.
    if (s.stallMs <= 800) {
        EXPECT_EQ(stalled.lost, 0);
    }
    if (s.stallMs >= 2000) {
        EXPECT_EQ(stalled.lost, 1);
    }
}

void runStalls(int machines) {
    std::vector<Scenario> all;
    // And one past the transport's own time-out, which then ends the
    // connections before anything else is read.
    for (const bool hostStalls : {false, true}) {
        for (int ms = 500; ms <= 3000; ms += 100) all.push_back({machines, hostStalls, ms, {}, {}});
        all.push_back({machines, hostStalls, 6000, {}, {}});
    }
    constexpr std::size_t kAtOnce = 13;
    for (std::size_t first = 0; first < all.size(); first += kAtOnce) {
        std::vector<Scenario*> batch;
        for (std::size_t i = first; i < std::min(all.size(), first + kAtOnce); ++i) batch.push_back(&all[i]);
        runBatch(batch);
        if (testing::Test::HasFatalFailure()) return;
        for (Scenario* s : batch) {
            check(*s);
            s->m.clear();
        }
    }
}

using Stalls = test::SessionTest;

TEST_F(Stalls, TwoMachinesNeverSplitWhateverTheStall) { runStalls(2); }
TEST_F(Stalls, ThreeMachinesNeverSplitWhateverTheStall) { runStalls(3); }

}  // namespace
}  // namespace trelm
