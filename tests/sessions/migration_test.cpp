// Three machines; the host is killed without a goodbye. The others report
// the host's player gone, and only the oldest of them becomes the host.
#include <algorithm>
#include <string>

#include "session_test_support.hpp"

namespace trelm {
namespace {

using test::Machine;
using test::Msg;
using test::receive;
using test::rs;

using HostMigration = test::SessionTest;

TEST_F(HostMigration, AKilledHostIsReplacedByTheOldestMachineAlone) {
    Machine host([] {
        ASSERT_EQ(cmd_HostNetGame(rs("Migrate")), 2);
        cmd_CreateNetPlayer(rs("host"));
        for (int i = 0; i < 100; ++i) receive(100);  // answers the others until killed
    });
    Machine youngest([] {
        ASSERT_EQ(cmd_JoinNetGame(rs("Migrate"), rs("127.0.0.1")), 1);
        ASSERT_NE(cmd_CreateNetPlayer(rs("young")), 0);
        const Msg first = receive(), second = receive();
        EXPECT_EQ(first.type, 100);
        EXPECT_EQ(second.type, 100);
        const std::int32_t hostPlayer = takeString(cmd_NetPlayerName(first.from)) == "host" ? first.from : second.from;
        EXPECT_EQ(receive(5000), (Msg{101, hostPlayer, 0, ""}));
        EXPECT_EQ(receive(1000).type, 0);  // no 102 here
        cmd_StopNetGame();
    });
    host.start();
    std::int32_t joined = 0;
    for (int attempt = 0; attempt < 3 && joined != 1; ++attempt) joined = cmd_JoinNetGame(rs("Migrate"), rs("127.0.0.1"));
    ASSERT_EQ(joined, 1);
    ASSERT_NE(cmd_CreateNetPlayer(rs("old")), 0);
    const Msg hostJoined = receive();
    ASSERT_EQ(hostJoined.type, 100);
    youngest.start();

    std::vector<Msg> seen;
    test::serveUntil(seen, [&] { return !seen.empty(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, 100);
    host.kill();

    seen.clear();
    test::serveUntil(seen, [&] { return seen.size() >= 2; }, 6000);
    EXPECT_EQ(seen, (std::vector<Msg>{{101, hostJoined.from, 0, ""}, {102, -1, 0, ""}}));
    test::serveUntil(seen, [&] { return youngest.poll() >= 0 && seen.size() >= 3; });
    EXPECT_EQ(youngest.poll(), 0);
    ASSERT_EQ(seen.size(), 3u);  // the youngest's leave, nothing more
    EXPECT_EQ(seen[2].type, 101);
}

}  // namespace
}  // namespace trelm

namespace trelm {
namespace {

using test::countOf;
using test::joinLocal;
using test::Machine;
using test::Msg;
using test::nameOf;
using test::receive;
using test::rs;
using test::serveUntil;

using HostMigrationAtFour = test::SessionTest;

bool saw(const std::vector<Msg>& seen, std::string_view data) {
    return std::any_of(seen.begin(), seen.end(), [&](const Msg& m) { return m.type == 9 && m.data == data; });
}
bool sawGreeting(const std::vector<Msg>& seen) { return saw(seen, "hi"); }

// Four machines; the host dies. The session goes on under the oldest of the
// others, and a fifth machine joins it there.
TEST_F(HostMigrationAtFour, TheSessionGoesOnUnderTheNewHostAndANewcomerJoinsIt) {
    Machine host([] {
        ASSERT_EQ(cmd_HostNetGame(rs("Four")), 2);
        cmd_CreateNetPlayer(rs("h"));
        for (int i = 0; i < 300; ++i) receive(100);  // answers the others until killed
    });
    // A member learns who was there when it joined (nobody leaves meanwhile),
    // then serves until the newcomer greets it and the host's end reached it;
    // the newcomer may already be gone again by then.
    auto member = [](const char* name, int present) {
        return [name, present] {
            ASSERT_EQ(joinLocal("Four"), 1);
            ASSERT_NE(cmd_CreateNetPlayer(rs(name)), 0);
            std::int32_t hostPlayer = 0;
            for (int i = 0; i < present; ++i) {
                const Msg m = receive();
                ASSERT_EQ(m.type, 100);
                if (nameOf(m.from) == "h") hostPlayer = m.from;
            }
            ASSERT_NE(hostPlayer, 0);
            std::vector<Msg> seen;
            auto hostLeft = [&] { return std::count(seen.begin(), seen.end(), Msg{101, hostPlayer, 0, ""}) > 0; };
            serveUntil(seen, [&] { return sawGreeting(seen) && hostLeft(); }, 20000);
            ASSERT_TRUE(sawGreeting(seen));
            EXPECT_TRUE(hostLeft());
            EXPECT_EQ(countOf(seen, 102), 0u);
            // The greeting came from a player announced before it.
            const auto greeting = std::find_if(seen.begin(), seen.end(), [](const Msg& m) { return m.data == "hi"; });
            EXPECT_NE(std::find(seen.begin(), greeting, Msg{100, greeting->from, 0, ""}), greeting);
            cmd_StopNetGame();
        };
    };
    Machine b(member("b", 2)), c(member("c", 3));
    Machine newcomer([](std::int32_t port) {
        setSessionPort(port);
        ASSERT_EQ(cmd_JoinNetGame(rs("Four"), rs("127.0.0.1")), 1);
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i) {
            const Msg m = receive();
            EXPECT_EQ(m.type, 100);
            names.push_back(nameOf(m.from));
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
        const std::int32_t me = cmd_CreateNetPlayer(rs("e"));
        EXPECT_EQ(cmd_SendNetMsg(9, rs("hi"), me, 0, 1), 1);
        receive(500);
        cmd_StopNetGame();
    });

    host.start();
    ASSERT_EQ(joinLocal("Four"), 1);
    ASSERT_NE(cmd_CreateNetPlayer(rs("a")), 0);
    const Msg hostPlayer = receive();
    ASSERT_EQ(hostPlayer.type, 100);
    std::vector<Msg> seen;
    b.start();
    serveUntil(seen, [&] { return seen.size() == 1; });
    c.start();
    serveUntil(seen, [&] { return seen.size() == 2; });
    ASSERT_EQ(countOf(seen, 100), 2u);

    host.kill();
    seen.clear();
    serveUntil(seen, [&] { return seen.size() >= 2; }, 6000);
    EXPECT_EQ(seen, (std::vector<Msg>{{101, hostPlayer.from, 0, ""}, {102, -1, 0, ""}}));

    newcomer.start(sessionListenPort());
    seen.clear();
    serveUntil(seen, [&] { return sawGreeting(seen); }, 10000);
    ASSERT_TRUE(sawGreeting(seen));
    EXPECT_EQ(seen.front().type, 100);
    serveUntil(seen, [&] { return b.poll() >= 0 && c.poll() >= 0 && newcomer.poll() >= 0; }, 10000);
    EXPECT_EQ(b.poll(), 0);
    EXPECT_EQ(c.poll(), 0);
    EXPECT_EQ(newcomer.poll(), 0);
}

// A machine that stops hearing everyone at once (here: frozen for longer
// than the keep-alive allows) has lost the session; the others, who still
// hear each other, see it leave and go on.
TEST_F(HostMigrationAtFour, AMachineCutOffFromEveryoneLosesTheSessionWhileTheOthersGoOn) {
    Machine other([] {
        ASSERT_EQ(joinLocal("Cut"), 1);
        ASSERT_NE(cmd_CreateNetPlayer(rs("other")), 0);
        std::vector<Msg> seen;
        serveUntil(seen, [&] { return saw(seen, "still") && countOf(seen, 101) > 0; }, 20000);
        EXPECT_EQ(countOf(seen, 101), 1u);
        EXPECT_EQ(countOf(seen, 102), 0u);
        EXPECT_EQ(countOf(seen, 200), 0u);
        cmd_StopNetGame();
    });
    Machine cut([] {
        ASSERT_EQ(joinLocal("Cut"), 1);
        const std::int32_t me = cmd_CreateNetPlayer(rs("cut"));
        std::vector<Msg> seen;
        serveUntil(seen, [&] { return countOf(seen, 200) > 0; }, 20000);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), (Msg{200, -1, 0, ""}));
        EXPECT_EQ(countOf(seen, 101), 0u);  // nobody left: this machine did
        EXPECT_EQ(countOf(seen, 102), 0u);
        EXPECT_EQ(cmd_SendNetMsg(1, rs("x"), me, 0, 1), 0);
        EXPECT_EQ(cmd_RecvNetMsg(), 0);
        EXPECT_EQ(nameOf(seen.front().from), "<unknown>");
        EXPECT_EQ(nameOf(me), "cut");
        cmd_StopNetGame();
    });

    ASSERT_EQ(cmd_HostNetGame(rs("Cut")), 2);
    const std::int32_t me = cmd_CreateNetPlayer(rs("host"));
    std::vector<Msg> seen;
    other.start();
    serveUntil(seen, [&] { return seen.size() == 1; });
    cut.start();
    serveUntil(seen, [&] { return seen.size() == 2; });
    ASSERT_EQ(countOf(seen, 100), 2u);
    const std::int32_t cutPlayer = seen[1].from;

    cut.signal(SIGSTOP);
    seen.clear();
    serveUntil(seen, [&] { return !seen.empty(); }, 6000);
    EXPECT_EQ(seen, (std::vector<Msg>{{101, cutPlayer, 0, ""}}));
    cut.signal(SIGCONT);
    EXPECT_EQ(cmd_SendNetMsg(9, rs("still"), me, 0, 1), 1);
    serveUntil(seen, [&] { return other.poll() >= 0 && cut.poll() >= 0; }, 10000);
    EXPECT_EQ(other.poll(), 0);
    EXPECT_EQ(cut.poll(), 0);
    EXPECT_EQ(countOf(seen, 200), 0u);
}

// Frozen for longer than the others wait, a machine knows they let it go: it
// loses the session when it wakes, even with a single other machine, instead
// of taking that one for gone and hosting a game of its own.
TEST_F(HostMigrationAtFour, AMachineFrozenLongerThanTheOthersWaitLosesTheSessionWhenItWakes) {
    Machine frozen([] {
        ASSERT_EQ(joinLocal("Freeze"), 1);
        ASSERT_NE(cmd_CreateNetPlayer(rs("frozen")), 0);
        std::vector<Msg> seen;
        serveUntil(seen, [&] { return countOf(seen, 200) > 0; }, 20000);
        EXPECT_EQ(countOf(seen, 200), 1u);
        EXPECT_EQ(countOf(seen, 101), 0u);
        EXPECT_EQ(countOf(seen, 102), 0u);
        cmd_StopNetGame();
    });
    ASSERT_EQ(cmd_HostNetGame(rs("Freeze")), 2);
    cmd_CreateNetPlayer(rs("host"));
    frozen.start();
    std::vector<Msg> seen;
    serveUntil(seen, [&] { return seen.size() == 1; });
    ASSERT_EQ(countOf(seen, 100), 1u);
    frozen.signal(SIGSTOP);
    serveUntil(seen, [&] { return seen.size() == 2; }, 8000);
    EXPECT_EQ(countOf(seen, 101), 1u);
    frozen.signal(SIGCONT);
    serveUntil(seen, [&] { return frozen.poll() >= 0; }, 10000);
    EXPECT_EQ(frozen.poll(), 0);
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace trelm
