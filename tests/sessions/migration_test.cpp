// Three machines; the host is killed without a goodbye. The others report
// the host's player gone, and only the oldest of them becomes the host.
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
    test::serveUntil(seen, [&] { return seen.size() >= 2; }, 3000);
    EXPECT_EQ(seen, (std::vector<Msg>{{101, hostJoined.from, 0, ""}, {102, -1, 0, ""}}));
    test::serveUntil(seen, [&] { return youngest.poll() >= 0 && seen.size() >= 3; });
    EXPECT_EQ(youngest.poll(), 0);
    ASSERT_EQ(seen.size(), 3u);  // the youngest's leave, nothing more
    EXPECT_EQ(seen[2].type, 101);
}

}  // namespace
}  // namespace trelm
