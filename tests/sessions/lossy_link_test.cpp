// A session across a poor link: every datagram between the machines crosses
// the test relay, which loses 5 % of them, delays them 80 ms ± 30 ms and
// doubles 1 %. Joining, reliable messages both ways, a clean leave and a
// killed host all work as on loopback: every reliable message arrives once
// and in order, and no player is announced or reported gone twice.
#include <map>
#include <string>
#include <vector>

#include "relay/relay_process.hpp"
#include "session_test_support.hpp"

namespace trelm {
namespace {

using test::joinLocal;
using test::Machine;
using test::rs;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 40;
constexpr std::int32_t kNumbered = 9;

// What a machine saw, by player.
struct Seen {
    std::map<std::int32_t, int> joined, left;
    std::map<std::int32_t, std::vector<int>> numbers;  // the numbered messages, in arrival order
    int becameHost = 0, lost = 0;

    void take() {
        // Bounded, so that a session reporting something without end fails the test instead of holding it.
        for (int n = 0; n < 100000 && cmd_RecvNetMsg(); ++n) {
            const std::int32_t type = cmd_NetMsgType(), from = cmd_NetMsgFrom();
            const std::string data = takeString(cmd_NetMsgData());
            if (type == 100) ++joined[from];
            if (type == 101) ++left[from];
            if (type == 102) ++becameHost;
            if (type == 200) ++lost;
            if (type == kNumbered) numbers[from].push_back(std::stoi(data));
        }
    }
    bool heardAllFrom(std::int32_t player) const {
        auto it = numbers.find(player);
        return it != numbers.end() && static_cast<int>(it->second.size()) >= kMessages;
    }
    bool heardAll() const {
        int complete = 0;
        for (const auto& [player, n] : numbers) complete += static_cast<int>(n.size()) >= kMessages;
        return complete == 2;
    }
    // Every other player's numbers came once each, in order.
    bool inOrderOnce() const {
        std::vector<int> expected(kMessages);
        for (int i = 0; i < kMessages; ++i) expected[static_cast<std::size_t>(i)] = i;
        for (const auto& [player, n] : numbers)
            if (n != expected) return false;
        return numbers.size() == 2;
    }
};

bool serve(Seen& seen, const std::function<bool()>& done, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        seen.take();
        if (done()) return true;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void sendNumbers(std::int32_t me) {
    for (int i = 0; i < kMessages; ++i) cmd_SendNetMsg(kNumbered, rs(std::to_string(i)), me, 0, 1);
}

// What a child machine tells the test once it heard everybody's numbers.
struct Verdict {
    bool inOrderOnce = false;
    int joinedTwice = 0;
};

Verdict verdictOf(const Seen& seen) {
    Verdict v;
    v.inOrderOnce = seen.inOrderOnce();
    for (const auto& [player, n] : seen.joined) v.joinedTwice += n > 1;
    return v;
}

// Joins (or hosts), exchanges the numbers, tells the test, then stays until
// told to leave (cleanly) or killed.
void member(Machine& self, std::int32_t port, bool hosts) {
    setSessionPort(port);
    if (hosts ? cmd_HostNetGame(rs("Lossy")) != 2 : joinLocal("Lossy") != 1) return;
    const std::int32_t me = cmd_CreateNetPlayer(rs(hosts ? "host" : "member"));
    self.say(me);
    Seen seen;
    std::int32_t order = 0;
    serve(seen, [&] { return self.next(order, 0); }, 30000);  // everybody is in
    sendNumbers(me);
    serve(seen, [&] { return seen.heardAll(); }, 30000);
    self.say(verdictOf(seen));
    serve(seen, [&] { return self.next(order, 0); }, 60000);  // then leaves
    cmd_StopNetGame();
}

using LossyLinks = test::SessionTest;

TEST_F(LossyLinks, ASessionJoinsTalksLosesAMemberAndItsHostAsOnLoopback) {
    const std::int32_t hostPort = test::freeSessionPort();
    test::RelayProcess relay(hostPort, {});
    ASSERT_NE(relay.port(), 0) << "the relay did not start";
    Machine host([&](Machine& self, std::int32_t) { member(self, hostPort, true); });
    Machine other([&](Machine& self, std::int32_t) { member(self, relay.port(), false); });

    std::int32_t hostPlayer = 0, otherPlayer = 0;
    host.start();
    ASSERT_TRUE(host.hear(hostPlayer, 10000));
    other.start();
    ASSERT_TRUE(other.hear(otherPlayer, 20000)) << "no join through the relay";
    setSessionPort(relay.port());
    ASSERT_EQ(joinLocal("Lossy"), 1);
    const std::int32_t me = cmd_CreateNetPlayer(rs("me"));
    Seen seen;
    ASSERT_TRUE(serve(seen, [&] { return seen.joined.size() == 2; }, 20000));
    host.start(1);
    other.start(1);
    sendNumbers(me);
    ASSERT_TRUE(serve(seen, [&] { return seen.heardAll(); }, 30000));
    EXPECT_TRUE(seen.inOrderOnce());
    for (Machine* m : {&host, &other}) {
        Verdict v;
        ASSERT_TRUE(m->hear(v, 30000));
        EXPECT_TRUE(v.inOrderOnce);
        EXPECT_EQ(v.joinedTwice, 0);
    }

    // A clean leave, then the host killed: each reported once, and this
    // machine (the oldest left) takes over.
    other.start(2);
    ASSERT_TRUE(serve(seen, [&] { return seen.left.count(otherPlayer) > 0; }, 10000));
    host.kill();
    const auto killed = Clock::now();
    ASSERT_TRUE(serve(seen, [&] { return seen.becameHost > 0; }, 10000));
    const double handoverMs = std::chrono::duration<double, std::milli>(Clock::now() - killed).count();
    serve(seen, [] { return false; }, 1500);  // anything reported twice would come now
    EXPECT_EQ(seen.left, (std::map<std::int32_t, int>{{otherPlayer, 1}, {hostPlayer, 1}}));
    EXPECT_EQ(seen.joined, (std::map<std::int32_t, int>{{otherPlayer, 1}, {hostPlayer, 1}}));
    EXPECT_EQ(seen.becameHost, 1);
    EXPECT_EQ(seen.lost, 0);
    serve(seen, [&] { return other.poll() >= 0; }, 10000);
    EXPECT_EQ(other.poll(), 0);
    cmd_StopNetGame();
    std::printf("[figures] lossy link: new host after %.0f ms; %s\n", handoverMs, relay.finish().c_str());
}

// The relay between the machines goes away: every machine hears nobody at
// once, each reports the session lost, once, and nobody leaves or hosts.
TEST_F(LossyLinks, WhenTheLinkGoesEveryMachineLosesTheSessionOnce) {
    const std::int32_t hostPort = test::freeSessionPort();
    auto relay = std::make_unique<test::RelayProcess>(hostPort, test::LinkQuality{0, 0, 0, 0, 0, 1});
    ASSERT_NE(relay->port(), 0) << "the relay did not start";
    Machine host([&](Machine& self, std::int32_t) { member(self, hostPort, true); });
    Machine other([&](Machine& self, std::int32_t) { member(self, relay->port(), false); });
    std::int32_t player = 0;
    host.start();
    ASSERT_TRUE(host.hear(player, 10000));
    other.start();
    ASSERT_TRUE(other.hear(player, 10000));
    setSessionPort(relay->port());
    ASSERT_EQ(joinLocal("Lossy"), 1);
    cmd_CreateNetPlayer(rs("me"));
    Seen seen;
    ASSERT_TRUE(serve(seen, [&] { return seen.joined.size() == 2; }, 10000));
    relay.reset();
    ASSERT_TRUE(serve(seen, [&] { return seen.lost > 0; }, 10000));
    serve(seen, [] { return false; }, 1000);
    EXPECT_EQ(seen.lost, 1);
    EXPECT_TRUE(seen.left.empty());
    EXPECT_EQ(seen.becameHost, 0);
    cmd_StopNetGame();
}

}  // namespace
}  // namespace trelm
