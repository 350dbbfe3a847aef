// Sessions between processes on loopback: joining by exact name with players
// already there, message formats and types, leaving; and the commands'
// errors without a session.
#include <chrono>
#include <string>
#include <thread>

#include "runtime_error_of.hpp"
#include "session_test_support.hpp"

namespace trelm {
namespace {

using test::errorOf;
using test::Machine;
using test::Msg;
using test::receive;
using test::rs;

using Sessions = test::SessionTest;

TEST_F(Sessions, WithoutASessionThePlayerAndMessageCommandsRaiseAndTheQueriesAnswer) {
    const char* notStarted = "Multiplayer game not started";
    EXPECT_EQ(errorOf([] { cmd_CreateNetPlayer(rs("ann")); }), notStarted);
    EXPECT_EQ(errorOf([] { cmd_DeleteNetPlayer(1); }), notStarted);
    EXPECT_EQ(errorOf([] { cmd_SendNetMsg(1, rs("x"), 1, 0, 1); }), notStarted);
    EXPECT_EQ(errorOf([] { cmd_RecvNetMsg(); }), notStarted);
    EXPECT_EQ(takeString(cmd_NetPlayerName(0)), "<all>");
    EXPECT_EQ(takeString(cmd_NetPlayerName(12345)), "<unknown>");
    EXPECT_EQ(cmd_NetPlayerLocal(12345), 0);
    EXPECT_EQ(cmd_NetMsgType(), 0);
    EXPECT_EQ(cmd_NetMsgFrom(), -1);
    EXPECT_EQ(cmd_NetMsgTo(), 0);
    EXPECT_EQ(takeString(cmd_NetMsgData()), "");
    cmd_StopNetGame();  // nothing to stop
}

TEST_F(Sessions, ASecondStartRaisesAndAnEmptyQueueGivesNothing) {
    ASSERT_EQ(cmd_HostNetGame(rs("Marbles")), 2);
    EXPECT_EQ(errorOf([] { cmd_HostNetGame(rs("Other")); }), "Multiplayer game already started");
    EXPECT_EQ(errorOf([] { cmd_JoinNetGame(rs("Marbles"), rs("127.0.0.1")); }), "Multiplayer game already started");
    const std::int32_t me = cmd_CreateNetPlayer(rs("ann"));
    EXPECT_NE(me, 0);
    EXPECT_EQ(cmd_NetPlayerLocal(me), 1);
    EXPECT_EQ(takeString(cmd_NetPlayerName(me)), "ann");
    EXPECT_EQ(cmd_SendNetMsg(5, rs("abc"), me, 0, 1), 1);  // to nobody else: accepted, never seen here
    EXPECT_EQ(cmd_SendNetMsg(5, rs("abc"), me + 1, 0, 1), 0);  // not a player of this machine
    // A message goes whole or is refused: the most one packet carries, and one byte more.
    EXPECT_EQ(cmd_SendNetMsg(5, rs(std::string(60000, 'm')), me, 0, 1), 1);
    EXPECT_EQ(cmd_SendNetMsg(5, rs(std::string(60001, 'm')), me, 0, 1), 0);
    EXPECT_EQ(cmd_RecvNetMsg(), 0);
    EXPECT_EQ(cmd_NetMsgType(), 0);
    EXPECT_EQ(cmd_NetMsgFrom(), -1);
    cmd_DeleteNetPlayer(me);
    EXPECT_EQ(takeString(cmd_NetPlayerName(me)), "<unknown>");
    cmd_StopNetGame();
    EXPECT_EQ(errorOf([] { cmd_RecvNetMsg(); }), "Multiplayer game not started");
}

TEST_F(Sessions, AJoinerHearsThePlayersFirstThenTheMessagesAndItsLeaveIsReported) {
    Machine joiner([] {
        EXPECT_EQ(cmd_JoinNetGame(rs("Marble"), rs("127.0.0.1")), 0);  // names match exactly or not at all
        ASSERT_EQ(cmd_JoinNetGame(rs("Marbles"), rs("127.0.0.1")), 1);
        const Msg first = receive(), second = receive();
        EXPECT_EQ(first.type, 100);
        EXPECT_EQ(second.type, 100);
        const std::int32_t ann = first.from, bob = second.from;
        EXPECT_EQ(takeString(cmd_NetPlayerName(bob)), "bob");
        EXPECT_EQ(takeString(cmd_NetPlayerName(ann)), "ann");
        EXPECT_EQ(cmd_NetPlayerLocal(ann), 0);
        const std::int32_t cat = cmd_CreateNetPlayer(rs("cat"));
        ASSERT_NE(cat, 0);
        EXPECT_EQ(receive(), (Msg{5, ann, 0, "abc"}));
        EXPECT_EQ(receive(), (Msg{-56, ann, 0, "x"}));  // type 200 comes back signed; type 0 never comes
        EXPECT_EQ(receive(), (Msg{127, bob, cat, std::string("to\0cat", 6)}));
        EXPECT_EQ(receive(), (Msg{101, bob, 0, ""}));
        EXPECT_EQ(cmd_SendNetMsg(9, rs("bye"), cat, ann, 1), 1);
        receive(200);
        cmd_StopNetGame();
    });
    ASSERT_EQ(cmd_HostNetGame(rs("Marbles")), 2);
    const std::int32_t ann = cmd_CreateNetPlayer(rs("ann"));
    const std::int32_t bob = cmd_CreateNetPlayer(rs("bob"));
    joiner.start();

    std::vector<Msg> seen;
    test::serveUntil(seen, [&] { return !seen.empty(); });
    ASSERT_EQ(seen.size(), 1u);
    const std::int32_t cat = seen[0].from;
    EXPECT_EQ(seen[0], (Msg{100, cat, 0, ""}));
    EXPECT_EQ(takeString(cmd_NetPlayerName(cat)), "cat");
    EXPECT_EQ(cmd_SendNetMsg(5, rs("abc"), ann, 0, 1), 1);
    EXPECT_EQ(cmd_SendNetMsg(0, rs("never"), ann, 0, 1), 1);
    EXPECT_EQ(cmd_SendNetMsg(200, rs("x"), ann, 0, 1), 1);
    EXPECT_EQ(cmd_SendNetMsg(127, rs(std::string("to\0cat", 6)), bob, cat, 1), 1);
    cmd_DeleteNetPlayer(bob);

    seen.clear();
    test::serveUntil(seen, [&] { return joiner.poll() >= 0 && seen.size() >= 2; });
    EXPECT_EQ(seen, (std::vector<Msg>{{9, cat, ann, "bye"}, {101, cat, 0, ""}}));
    EXPECT_EQ(takeString(cmd_NetPlayerName(cat)), "<unknown>");
    EXPECT_EQ(joiner.poll(), 0);
}

// Players are announced in the order they arrived with the messages: one
// that joins after a message was received comes after it. The largest
// message arrives whole.
TEST_F(Sessions, AnnouncementsKeepTheirPlaceAmongTheMessages) {
    const std::string large(60000, 'L');
    Machine joiner([&large] {
        ASSERT_EQ(cmd_JoinNetGame(rs("Marbles"), rs("127.0.0.1")), 1);
        const std::int32_t bob = cmd_CreateNetPlayer(rs("bob"));
        // Bounded waits: a missing message fails the test instead of hanging it.
        const auto waitFor = [](const std::string& data) {
            for (int i = 0; i < 5; ++i)
                if (receive(10000).data == data) return true;
            return false;
        };
        EXPECT_TRUE(waitFor("go"));  // after ann's announcement
        EXPECT_EQ(cmd_SendNetMsg(5, rs(large), bob, 0, 1), 1);
        EXPECT_NE(cmd_CreateNetPlayer(rs("bea")), 0);
        EXPECT_TRUE(waitFor("bye"));
        cmd_StopNetGame();
    });
    ASSERT_EQ(cmd_HostNetGame(rs("Marbles")), 2);
    const std::int32_t ann = cmd_CreateNetPlayer(rs("ann"));
    joiner.start();
    const Msg joined = receive(10000);
    ASSERT_EQ(joined.type, 100);
    const std::int32_t bob = joined.from, bea = bob + 1;  // a machine numbers its players in turn
    EXPECT_EQ(cmd_SendNetMsg(1, rs("go"), ann, bob, 1), 1);
    // Read nothing until bea is known: the message came before her.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (takeString(cmd_NetPlayerName(bea)) != "bea" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(receive(), (Msg{5, bob, 0, large}));
    EXPECT_EQ(receive(), (Msg{100, bea, 0, ""}));
    EXPECT_EQ(cmd_SendNetMsg(1, rs("bye"), ann, 0, 1), 1);
    std::vector<Msg> seen;
    test::serveUntil(seen, [&] { return joiner.poll() >= 0; });
    EXPECT_EQ(joiner.poll(), 0);
}

}  // namespace
}  // namespace trelm

namespace trelm {
namespace {

using test::joinLocal;
using test::Machine;
using test::Msg;
using test::nameOf;
using test::receive;
using test::rs;

using Rejoining = test::SessionTest;

// A machine that stops and joins again is a new machine with new player ids,
// and hears the players already there once more.
TEST_F(Rejoining, AStoppedMachineJoinsAgainAsANewMachine) {
    Machine joiner([] {
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(joinLocal("Again"), 1);
            const Msg host = receive();
            EXPECT_EQ(host.type, 100);
            EXPECT_EQ(nameOf(host.from), "ann");
            ASSERT_NE(cmd_CreateNetPlayer(rs("bob")), 0);
            receive(300);
            cmd_StopNetGame();
            EXPECT_EQ(nameOf(host.from), "<unknown>");  // forgotten with the session
        }
    });
    ASSERT_EQ(cmd_HostNetGame(rs("Again")), 2);
    cmd_CreateNetPlayer(rs("ann"));
    joiner.start();
    std::vector<Msg> seen;
    test::serveUntil(seen, [&] { return seen.size() >= 4; });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, 100);
    EXPECT_EQ(seen[1], (Msg{101, seen[0].from, 0, ""}));
    EXPECT_EQ(seen[2].type, 100);
    EXPECT_NE(seen[2].from, seen[0].from);
    EXPECT_EQ(seen[3], (Msg{101, seen[2].from, 0, ""}));
    test::serveUntil(seen, [&] { return joiner.poll() >= 0; });
    EXPECT_EQ(joiner.poll(), 0);
}

// The session answers the others by itself: a machine whose program reads
// nothing for seconds (a scene loading, marbles rolling) still greets a
// machine coming back, which then hears its players like the host's.
TEST_F(Rejoining, AMachineWhoseProgramReadsNothingStillGreetsANewcomer) {
    Machine busy([] {
        ASSERT_EQ(joinLocal("Busy"), 1);
        const std::int32_t me = cmd_CreateNetPlayer(rs("busy"));
        ASSERT_NE(me, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(4500));
        std::vector<Msg> seen;
        test::serveUntil(seen, [&] { return test::countOf(seen, 100) >= 2; }, 5000);
        EXPECT_EQ(test::countOf(seen, 100), 2u);  // the host's player, then the newcomer's
        EXPECT_EQ(cmd_SendNetMsg(9, rs("hi"), me, 0, 1), 1);
        receive(500);
        cmd_StopNetGame();
    });
    Machine newcomer([] {
        ASSERT_EQ(joinLocal("Busy"), 1);
        ASSERT_NE(cmd_CreateNetPlayer(rs("new")), 0);
        std::vector<Msg> seen;
        test::serveUntil(seen, [&] { return test::countOf(seen, 9) > 0; }, 12000);
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(test::countOf(seen, 100), 2u);
        EXPECT_EQ(seen.back(), (Msg{9, seen.back().from, 0, "hi"}));
        EXPECT_EQ(nameOf(seen.back().from), "busy");
        cmd_StopNetGame();
    });
    ASSERT_EQ(cmd_HostNetGame(rs("Busy")), 2);
    cmd_CreateNetPlayer(rs("ann"));
    busy.start();
    std::vector<Msg> seen;
    test::serveUntil(seen, [&] { return seen.size() == 1; });
    ASSERT_EQ(test::countOf(seen, 100), 1u);
    newcomer.start();
    test::serveUntil(seen, [&] { return busy.poll() >= 0 && newcomer.poll() >= 0; }, 15000);
    EXPECT_EQ(busy.poll(), 0);
    EXPECT_EQ(newcomer.poll(), 0);
}

}  // namespace
}  // namespace trelm
