// Network matches between game processes on one computer: the autopilot
// plays each machine, the scripted peer sends what a real machine rarely
// does, and the list service of the test announces hosted games.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>

#include "net_machines.hpp"
#include "relay/relay_process.hpp"

namespace kamiro::test {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

using Machines = std::vector<std::unique_ptr<Machine>>;

std::string stories(const Machines& machines) {
    std::string text;
    for (const auto& m : machines) text += m->story();
    return text;
}

// Every machine ends its match, and they agree on the final table. The
// first machine to end badly ends the wait: the others may wait for it forever.
void expectSameEnd(const Machines& machines, int seconds = 600) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (bool all = false; !all;) {
        all = true;
        for (const auto& m : machines) {
            const int status = m->wait(0);
            ASSERT_TRUE(status <= 0) << m->name() << " did not end well\n" << stories(machines);
            all = all && status == 0;
        }
        ASSERT_TRUE(all || Clock::now() < end) << "the match did not end\n" << stories(machines);
        if (!all) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const nlohmann::json first = machines.front()->summary();
    ASSERT_TRUE(first.is_object()) << stories(machines);
    EXPECT_EQ(first["marbles_left"], 0);
    for (const auto& m : machines) {
        const nlohmann::json s = m->summary();
        ASSERT_TRUE(s.is_object()) << m->name() << "\n" << stories(machines);
        EXPECT_EQ(s["final"], first["final"]) << m->name();
        EXPECT_EQ(s["variant"], first["variant"]);
        EXPECT_EQ(s["scene"], first["scene"]);
    }
}

// The machine among `machines` that says a line starting with `prefix`
// within `seconds`; null when none does.
Machine* whichSays(const Machines& machines, const std::string& prefix, int seconds) {
    Machine* found = nullptr;
    machines.front()->waitFor(
        [&] {
            for (const auto& m : machines)
                if (m->said(prefix)) found = m.get();
            return found != nullptr;
        },
        seconds);
    return found;
}

Machines hostAndClients(int machines, const std::vector<std::string>& hostOptions = {"--unlisted"},
                        const DemoFolder::Settings& settings = {}) {
    Machines all;
    std::vector<std::string> options = hostOptions;
    // The beach: its matches are the shortest.
    options.insert(options.end(), {"--host", "--players", std::to_string(machines), "--scene", "2"});
    all.push_back(Machine::game("Host", options, settings));
    for (int i = 1; i < machines; ++i)
        all.push_back(Machine::game("Client" + std::to_string(i), {"--join", "127.0.0.1"}, settings));
    return all;
}

// Kills the host of a three-machine match once Client1 has begun a turn,
// and waits for one of the two left to take over and play on; prints how
// long that took, after `what`.
void killHostUntilPlayGoesOn(Machines& machines, Machines& left, Machine*& newHost, const char* what) {
    ASSERT_TRUE(machines[1]->waitForLine("turn 1", 300)) << stories(machines);
    machines[0]->signal(SIGKILL);
    const auto killed = Clock::now();
    left.push_back(std::move(machines[1]));
    left.push_back(std::move(machines[2]));
    const int turnsBefore = std::max(left[0]->count("turn "), left[1]->count("turn "));
    newHost = whichSays(left, "hosting", 60);
    ASSERT_TRUE(newHost) << stories(left);
    ASSERT_TRUE(newHost->waitFor([&] { return newHost->count("turn ") > turnsBefore; }, 120)) << stories(left);
    std::printf("[figures] %s: play went on at the new host after %.1f s\n", what, secondsSince(killed));
}

// Who played each turn and the score it left, in order.
std::vector<std::pair<std::string, int>> playedTurns(const nlohmann::json& summary) {
    std::vector<std::pair<std::string, int>> list;
    for (const auto& t : summary["turns"]) list.emplace_back(t["player"], t["score"]);
    return list;
}

class Matches : public NetworkMatch, public ::testing::WithParamInterface<int> {};

TEST_P(Matches, EveryMachinePlaysToTheSameFinalTable) {
    const int count = GetParam();
    const auto start = Clock::now();
    // Three machines play out the order first; the others draw it.
    Machines machines = hostAndClients(count, {"--unlisted"}, {{"GameStart", count == 3 ? "1" : "0"}});
    ASSERT_NO_FATAL_FAILURE(expectSameEnd(machines));
    const double wall = secondsSince(start);
    const nlohmann::json host = machines.front()->summary();
    const auto turns = static_cast<long long>(host["turns"].size());
    ASSERT_GT(turns, 0);
    // Every machine saw every turn end, in the same order, with the host's
    // scores. The hits a turn shows are each machine's own sight of the shot.
    for (const auto& m : machines) {
        EXPECT_EQ(m->count("turn "), turns) << m->name();
        EXPECT_EQ(playedTurns(m->summary()), playedTurns(host)) << m->name();
    }
    long long sent = 0;
    for (const auto& m : machines) sent += m->summary()["net"]["messages"].get<long long>();
    const auto& net = host["net"];
    std::printf("[figures] %d machines: %.1f s wall, %lld turns, %.1f messages sent per turn (all machines), "
                "%.0f bytes per synchronisation (table and marbles, every copy)\n",
                count, wall, turns, static_cast<double>(sent) / static_cast<double>(turns),
                net["syncs"].get<double>() > 0 ? net["sync_bytes"].get<double>() / net["syncs"].get<double>() : 0.0);
    // Names as the players chose them; nobody renamed a computer player.
    const std::map<std::string, int> scores = finalScores(host);
    EXPECT_TRUE(scores.count("Host"));
    for (int i = 1; i < count; ++i) EXPECT_TRUE(scores.count("Client" + std::to_string(i)));
}

INSTANTIATE_TEST_SUITE_P(Machines, Matches, ::testing::Values(2, 3, 4));

TEST_F(NetworkMatch, AListedGameIsOnTheListWhileItIsOpen) {
    ListService service;
    ASSERT_TRUE(service.running());
    listAt(service);
    Machines machines;
    machines.push_back(Machine::game("Host", {"--host", "--players", "2"}));
    ASSERT_TRUE(machines[0]->waitFor([&] { return service.list().find(">> ") != std::string::npos; }, 60))
        << service.list() << stories(machines);
    EXPECT_NE(service.list().find(">> Kamiro Vesta;false;127.0.0.1"), std::string::npos) << service.list();
    // The second machine finds the game through the list screen.
    machines.push_back(Machine::game("Finder", {"--join-list"}));
    ASSERT_TRUE(machines[1]->waitForLine("turn 1", 120)) << stories(machines);
    EXPECT_NE(service.list().find("Kamiro Vesta"), std::string::npos) << "gone during the match";
    ASSERT_NO_FATAL_FAILURE(expectSameEnd(machines));
    EXPECT_EQ(service.list().find(">> "), std::string::npos) << service.list();
}

TEST_F(NetworkMatch, APasswordAdmitsTheRightAnswerOnly) {
    Machines machines;
    machines.push_back(Machine::game("Host", {"--host", "--players", "2", "--unlisted", "--password", "secret"}));
    auto wrong = Machine::game("Guesser", {"--join", "127.0.0.1", "--password", "nope"});
    EXPECT_EQ(wrong->wait(120), 1) << wrong->story();
    EXPECT_TRUE(wrong->said("message Wrong password.")) << wrong->story();
    EXPECT_FALSE(wrong->said("turn "));
    machines.push_back(Machine::game("Friend", {"--join", "127.0.0.1", "--password", "secret"}));
    ASSERT_NO_FATAL_FAILURE(expectSameEnd(machines));
    EXPECT_FALSE(finalScores(machines[0]->summary()).count("Guesser"));
}

TEST_F(NetworkMatch, AFifthMachineIsRefused) {
    Machines machines = hostAndClients(4);
    auto fifth = Machine::game("Fifth", {"--join", "127.0.0.1"});
    // Whichever machine came fifth is told the game is full; the four play.
    machines.push_back(std::move(fifth));
    Machine* refused = whichSays(machines, "message This game is already full.", 180);
    ASSERT_TRUE(refused) << stories(machines);
    EXPECT_EQ(refused->wait(60), 1) << refused->story();
    EXPECT_FALSE(refused->said("turn "));
    Machines players;
    for (auto& m : machines)
        if (m.get() != refused) players.push_back(std::move(m));
    ASSERT_NO_FATAL_FAILURE(expectSameEnd(players));
    EXPECT_EQ(players.front()->summary()["final"].size(), 4u);
}

// However the host's start and a machine's arrival interleave, a machine the
// full game refuses leaves with "This game is already full." and plays no
// turn: refused in the waiting room, refused after the start reached it (it
// had already gone on to the match's set-up), refused after the start.
TEST_F(NetworkMatch, AMachineRefusedAtAnyMomentOfTheStartLeaves) {
    for (const std::string moment : {"in-room", "starting", "started"}) {
        SCOPED_TRACE(moment);
        auto host = Machine::peer("Host", {"--host-refusing", moment});
        ASSERT_TRUE(host->waitForLine("hosting", 30)) << host->story();
        auto fifth = Machine::game("Fifth", {"--join", "127.0.0.1"});
        EXPECT_TRUE(fifth->waitForLine("message This game is already full.", 60)) << fifth->story() << host->story();
        EXPECT_EQ(fifth->wait(60), 1) << fifth->story();
        EXPECT_FALSE(fifth->said("turn "));
        EXPECT_EQ(host->wait(60), 0) << host->story();
    }
}

// The number of the last turn `m` started before it said a line starting
// with `line` (0 when none).
int lastTurnBefore(const Machine& m, const std::string& line) {
    int turn = 0;
    for (const std::string& l : m.lines()) {
        if (l.rfind(line, 0) == 0) return turn;
        if (l.rfind("turn ", 0) == 0) turn = std::atoi(l.c_str() + 5);
    }
    return turn;
}

TEST_F(NetworkMatch, AClientKilledMidMatchIsSkipped) {
    Machines machines = hostAndClients(3);
    ASSERT_TRUE(machines[0]->waitForLine("turn 1", 300)) << stories(machines);
    machines[2]->signal(SIGKILL);
    Machines left;
    left.push_back(std::move(machines[0]));
    left.push_back(std::move(machines[1]));
    ASSERT_NO_FATAL_FAILURE(expectSameEnd(left));
    for (const auto& m : left) EXPECT_TRUE(m->said("left Client2")) << m->story();
    // Until the host notices the loss (a link time-out), Client2's turn may
    // come up and wait for it; from then on Client2 plays no more. How many
    // turns pass before that depends on how fast the machines play, not on
    // when the kill came.
    const int underWay = lastTurnBefore(*left[0], "left Client2");
    const nlohmann::json turns = left[0]->summary()["turns"];
    for (std::size_t i = static_cast<std::size_t>(underWay); i < turns.size(); ++i)
        EXPECT_NE(turns[i]["player"], "Client2") << "turn " << i + 1 << "\n" << stories(left);
}

TEST_F(NetworkMatch, WhenTheHostIsKilledOneClientTakesOver) {
    Machines machines = hostAndClients(3);
    Machines left;
    Machine* newHost = nullptr;
    killHostUntilPlayGoesOn(machines, left, newHost, "host killed");
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(expectSameEnd(left));
    // The machine that stays longest after the match may take over from the
    // new host as that one leaves; during play there was one.
    int hosts = 0;
    for (const auto& m : left) {
        hosts += m->saidBefore("hosting", "turn ") ? 1 : 0;
        EXPECT_TRUE(m->said("left Host")) << m->story();
    }
    EXPECT_EQ(hosts, 1) << stories(left);
    Machine* other = left[0].get() == newHost ? left[1].get() : left[0].get();
    EXPECT_TRUE(other->said("host-address ")) << other->story();
}

// A machine frozen long enough for the others to take it for gone finds its
// session lost when it wakes, asks for its slot back (87), gets it (81) and
// plays again; everyone ends with the same table.
TEST_F(NetworkMatch, AClientThatWasAwayTakesItsSlotBack) {
    // Enough marbles for Client2 to have turns after it returned.
    Machines machines = hostAndClients(3, {"--unlisted"}, {{"RandomBalls", "10"}});
    Machine& away = *machines[2];
    ASSERT_TRUE(away.waitForLine("turn 1", 300)) << stories(machines);
    away.signal(SIGSTOP);
    const bool noticed = machines[0]->waitForLine("left Client2", 30);
    away.signal(SIGCONT);
    ASSERT_TRUE(noticed) << stories(machines);
    ASSERT_TRUE(away.waitForLine("rejoined", 60)) << stories(machines);
    const int turnsAtReturn = machines[0]->count("turn ");
    ASSERT_NO_FATAL_FAILURE(expectSameEnd(machines));
    // It came back as a client: the host's role stayed where it was during play.
    for (const auto& m : machines) EXPECT_FALSE(m->saidBefore("hosting", "turn ")) << m->story();
    // Back in the order of play: Client2 has a turn after it returned.
    const nlohmann::json turns = machines[0]->summary()["turns"];
    bool playedAgain = false;
    for (std::size_t i = static_cast<std::size_t>(turnsAtReturn); i < turns.size(); ++i)
        playedAgain = playedAgain || turns[i]["player"] == "Client2";
    EXPECT_TRUE(playedAgain) << turns.dump();
}

// The payloads a joining machine sees, byte for byte, and the host's answers
// to a wrong password, a cancelled aim, a chat line and a rejoin nobody knows.
TEST_F(NetworkMatch, AScriptedPeerSeesEveryMessageOfTheGame) {
    Machines machines;
    machines.push_back(Machine::game("Abcdefghijkl",
                                     {"--host", "--players", "2", "--unlisted", "--password", "pw", "--scene", "2"},
                                     {{"gameMode", "1"}}));
    auto guesser = Machine::peer("Guess", {"--password", "nope"});
    EXPECT_EQ(guesser->wait(60), 3) << guesser->story();
    EXPECT_TRUE(guesser->said("recv 84 ")) << guesser->story();
    EXPECT_TRUE(guesser->said("recv 82 ")) << guesser->story();
    machines.push_back(Machine::peer("Pe", {"--password", "pw", "--play", "--cancel-once", "--chat", "hi", "--bogus-rejoin"}));
    Machine& host = *machines[0];
    Machine& peer = *machines[1];
    ASSERT_EQ(host.wait(600), 0) << stories(machines);
    EXPECT_EQ(peer.wait(60), 0) << peer.story();
    // Admitted after the password: described, given the settings (variant 1, scene 2, 4 marbles, no contest).
    for (const char* line : {"recv 84 ", "recv 95 ", "recv 98 ", "recv 96 ", "recv 88 ", "recv 80 ", "recv 91 ",
                             "recv 90 ", "recv 89 ", "recv 101 ", "shot "})
        EXPECT_TRUE(peer.said(line)) << line << "\n" << peer.story();
    bool settings = false, table = false, start = false;
    for (const std::string& l : peer.lines()) {
        settings = settings || (l.rfind("recv 93 ", 0) == 0 && l.substr(l.size() - 4) == "!\"$ ");
        start = start || (l.rfind("recv 98 ", 0) == 0 && l.substr(l.size() - 2) == " 2");
        // The host's 12-letter name travels as its last ten letters; "Pe" padded to ten.
        table = table || (l.rfind("recv 92 ", 0) == 0 && l.find("cdefghijkl") != std::string::npos &&
                          l.find("Pe        ") != std::string::npos);
    }
    EXPECT_TRUE(settings) << peer.story();
    EXPECT_TRUE(start) << peer.story();
    EXPECT_TRUE(table) << peer.story();
    EXPECT_TRUE(host.said("chat <Pe> hi")) << host.story();
    // The peer's shots, its cancel on the way, were played on the host.
    const nlohmann::json summary = host.summary();
    ASSERT_TRUE(summary.is_object()) << host.story();
    int peerTurns = 0;
    for (const auto& t : summary["turns"]) peerTurns += t["player"] == "Pe" ? 1 : 0;
    // Every shot was played there, but one the peer may send as the host's match ends.
    EXPECT_LE(peerTurns, peer.count("shot ")) << summary["turns"].dump();
    EXPECT_GE(peerTurns + 1, peer.count("shot ")) << summary["turns"].dump();
    EXPECT_GT(peerTurns, 0);
}

// A member that is not the host sends what only the host may (a table,
// marbles, an address): every machine ignores it and the match ends alike.
TEST_F(NetworkMatch, OnlyTheHostIsHeardOnTheTableTheMarblesAndItsAddress) {
    Machines machines;
    machines.push_back(Machine::game("Host", {"--unlisted", "--host", "--players", "3", "--scene", "2"}));
    machines.push_back(Machine::game("Client1", {"--join", "127.0.0.1"}));
    machines.push_back(Machine::peer("Forger", {"--play", "--forge"}));
    ASSERT_EQ(machines[0]->wait(600), 0) << stories(machines);
    ASSERT_EQ(machines[1]->wait(60), 0) << stories(machines);
    for (std::size_t i = 0; i < 2; ++i) {
        const Machine& m = *machines[i];
        for (const char* type : {"ignored 92 ", "ignored 88 ", "ignored 86 "}) EXPECT_TRUE(m.said(type)) << type << m.story();
        EXPECT_FALSE(m.said("host-address 6.6.6.6")) << m.story();
    }
    EXPECT_EQ(finalScores(machines[1]->summary()), finalScores(machines[0]->summary()));
    EXPECT_EQ(finalScores(machines[0]->summary()).count("Forger"), 1u);
}

// Every table after the first is first answered with the number of the one
// before it (an acknowledgement that arrives late): the host does not take
// it for an answer and sends the table again until its own number comes.
TEST_F(NetworkMatch, ALateAcknowledgementDoesNotEndTheNextWait) {
    Machines machines;
    machines.push_back(Machine::game("Host", {"--unlisted", "--host", "--players", "2", "--scene", "2"}, {{"RandomBalls", "2"}}));
    machines.push_back(Machine::peer("Late", {"--play", "--stale-acks"}));
    ASSERT_EQ(machines[0]->wait(600), 0) << stories(machines);
    std::map<int, int> copies;  // each table's number: how often it came
    for (const std::string& l : machines[1]->lines())
        if (l.rfind("recv 92 ", 0) == 0) {
            const std::size_t hash = l.rfind('#');
            if (hash != std::string::npos) ++copies[std::atoi(l.c_str() + hash + 1)];
        }
    ASSERT_GE(copies.size(), 2u) << machines[1]->story();
    for (auto it = std::next(copies.begin()); it != copies.end(); ++it)
        EXPECT_GE(it->second, 2) << "table " << it->first << " was not sent again";
}

// The host on the test's session port; the clients reach it, and each
// other, only through the relay's poor link.
class LossyMatch : public NetworkMatch {
protected:
    Machines start(int count, trelm::test::RelayProcess*& relayOut) {
        const int hostPort = std::atoi(std::getenv("TRELM_SESSION_PORT"));
        relay_ = std::make_unique<trelm::test::RelayProcess>(hostPort, trelm::test::LinkQuality{});
        relayOut = relay_.get();
        Machines all;
        if (relay_->port() == 0) return all;
        all.push_back(Machine::game("Host", {"--unlisted", "--host", "--players", std::to_string(count), "--scene", "2"}));
        ::setenv("TRELM_SESSION_PORT", std::to_string(relay_->port()).c_str(), 1);
        for (int i = 1; i < count; ++i) all.push_back(Machine::game("Client" + std::to_string(i), {"--join", "127.0.0.1"}));
        ::setenv("TRELM_SESSION_PORT", std::to_string(hostPort).c_str(), 1);
        return all;
    }
    std::unique_ptr<trelm::test::RelayProcess> relay_;
};

TEST_F(LossyMatch, ThreeMachinesAgreeOnEveryTurnAndTheFinalTable) {
    trelm::test::RelayProcess* relay = nullptr;
    const auto begun = Clock::now();
    Machines machines = start(3, relay);
    ASSERT_NE(relay->port(), 0) << "the relay did not start";
    ASSERT_NO_FATAL_FAILURE(expectSameEnd(machines));
    const nlohmann::json host = machines.front()->summary();
    ASSERT_FALSE(host["turns"].empty());
    for (const auto& m : machines) EXPECT_EQ(playedTurns(m->summary()), playedTurns(host)) << m->name();
    long long resent = 0;
    for (const auto& m : machines) resent += m->summary()["net"]["resent"].get<long long>();
    std::printf("[figures] lossy link, 3 machines: %.1f s wall, %zu turns, %lld messages resent by the game; %s\n",
                secondsSince(begun), host["turns"].size(), resent, relay->finish().c_str());
}

TEST_F(LossyMatch, WhenTheHostIsKilledTheOthersFinishTheMatch) {
    trelm::test::RelayProcess* relay = nullptr;
    Machines machines = start(3, relay);
    ASSERT_NE(relay->port(), 0) << "the relay did not start";
    Machines left;
    Machine* newHost = nullptr;
    killHostUntilPlayGoesOn(machines, left, newHost, "lossy link");
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(expectSameEnd(left));
    EXPECT_EQ(playedTurns(left[0]->summary()), playedTurns(left[1]->summary())) << stories(left);
}

}  // namespace
}  // namespace kamiro::test
