// A machine that does not keep to the protocol, driven packet by packet
// against a session this test hosts: garbage, packets out of turn, forged ids
// and floods are dropped or limited, and the session goes on.
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/session_protocol.hpp"
#include "platform/session_link.hpp"
#include "session_test_support.hpp"

namespace trelm {
namespace {

using test::Msg;
using test::rs;

class Rogue {
public:
    explicit Rogue(std::int32_t port) : link_(SessionLink::open(0)) {
        peer_ = link_->connect({0x7F000001u, port});
        EXPECT_TRUE(await([](const LinkEvent& e) { return e.kind == LinkEvent::Kind::Connected; }));
    }

    void send(const SessionPacket& packet, bool reliable = true) { sendBytes(encodePacket(packet), reliable); }
    void sendBytes(const std::vector<std::uint8_t>& bytes, bool reliable = true) {
        link_->send(peer_, bytes, reliable);
    }

    // Lets both sides run, the hosted session through RecvNetMsg (whatever
    // it delivers goes to `delivered`), until the rogue sees what it waits for.
    std::optional<LinkEvent> await(const std::function<bool(const LinkEvent&)>& wanted, int ms = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            drainSession();
            LinkEvent event;
            while (link_->poll(event, 1))
                if (wanted(event)) return event;
        }
        return std::nullopt;
    }
    std::optional<SessionPacket> awaitPacket(PacketKind kind) {
        auto event = await([&](const LinkEvent& e) {
            if (e.kind != LinkEvent::Kind::Received) return false;
            auto p = decodePacket(e.data);
            return p && p->kind == kind;
        });
        return event ? decodePacket(event->data) : std::nullopt;
    }
    // Joins the session called `name` as a member, by the rules; its Welcome.
    std::optional<SessionPacket> joinAsMember(const std::string& name) {
        SessionPacket enumerate;
        enumerate.kind = PacketKind::Enumerate;
        send(enumerate);
        if (!awaitPacket(PacketKind::SessionInfo)) return std::nullopt;
        SessionPacket join;
        join.kind = PacketKind::Join;
        join.name = name;
        join.port = static_cast<std::uint16_t>(port());
        send(join);
        return awaitPacket(PacketKind::Welcome);
    }
    bool disconnected(int ms = 3000) {
        return await([](const LinkEvent& e) { return e.kind == LinkEvent::Kind::Disconnected; }, ms).has_value();
    }
    // Runs both sides for a while without waiting for anything.
    void settle(int ms) { await([](const LinkEvent&) { return false; }, ms); }

    std::int32_t port() const { return link_->port(); }
    std::vector<Msg> delivered;
    bool reading = true;  // false: the program lets messages wait

private:
    void drainSession() {
        if (!sessionListenPort()) return;
        if (!reading) return;  // the session services itself meanwhile
        while (cmd_RecvNetMsg())
            delivered.push_back({cmd_NetMsgType(), cmd_NetMsgFrom(), cmd_NetMsgTo(), takeString(cmd_NetMsgData())});
    }

    std::unique_ptr<SessionLink> link_;
    std::uint32_t peer_ = 0;
};

SessionPacket packetOf(PacketKind kind) {
    SessionPacket p;
    p.kind = kind;
    return p;
}

SessionPacket gameFrom(std::int32_t from, std::string text, std::uint8_t type = 7) {
    SessionPacket p = packetOf(PacketKind::Game);
    p.game = {from, 0, type, std::move(text)};
    return p;
}

using UntrustedPeers = test::SessionTest;

TEST_F(UntrustedPeers, GarbageAndPacketsOutOfTurnEndTheConnectionAndLeaveTheSessionAlone) {
    ASSERT_EQ(cmd_HostNetGame(rs("Safe")), 2);
    ASSERT_NE(cmd_CreateNetPlayer(rs("ann")), 0);
    const std::int32_t port = sessionListenPort();

    // Raw datagrams that are not even the transport's.
    NetSocket raw(NetSocket::Kind::Udp);
    ASSERT_TRUE(raw.bindAny(0));
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> junk(random() % 1400 + 1);
        for (auto& b : junk) b = static_cast<std::uint8_t>(random());
        raw.sendTo(junk.data(), static_cast<std::int32_t>(junk.size()), {0x7F000001u, port});
    }

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    SessionPacket helloAsHost = packetOf(PacketKind::Hello);
    helloAsHost.machine = 1;  // the host's own id: it would win the next election
    helloAsHost.port = 1000;
    const Case cases[] = {
        {"bytes that are no packet", {0xFF, 1, 2, 3}},
        {"a truncated game message", {10, 1, 0, 0}},
        {"a game message before joining", encodePacket(gameFrom(0x10001, "x"))},
        {"a roster before joining", encodePacket(packetOf(PacketKind::Roster))},
        {"a hello claiming the host's id", encodePacket(helloAsHost)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rogue rogue(port);
        rogue.sendBytes(c.bytes);
        EXPECT_TRUE(rogue.disconnected());
        EXPECT_TRUE(rogue.delivered.empty());
    }

    // The session still takes a newcomer that keeps to the rules.
    Rogue honest(port);
    honest.send(packetOf(PacketKind::Enumerate));
    const auto info = honest.awaitPacket(PacketKind::SessionInfo);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Safe");
}

TEST_F(UntrustedPeers, AMemberSpeaksOnlyForItsOwnPlayersAndCannotFloodTheQueue) {
    ASSERT_EQ(cmd_HostNetGame(rs("Safe")), 2);
    const std::int32_t ann = cmd_CreateNetPlayer(rs("ann"));
    Rogue rogue(sessionListenPort());
    const auto welcome = rogue.joinAsMember("Safe");
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->players, (std::vector<PlayerEntry>{{ann, "ann"}}));
    const auto mine = static_cast<std::int32_t>(welcome->machine << 16 | 1);

    SessionPacket created = packetOf(PacketKind::PlayerCreated);
    created.players = {{static_cast<std::int32_t>(1u << 16 | 9), "not mine"}};
    rogue.send(created);
    created.players = {{mine, "rogue"}};
    rogue.send(created);
    SessionPacket deleted = packetOf(PacketKind::PlayerDeleted);
    deleted.player = ann;
    rogue.send(deleted);
    rogue.send(gameFrom(ann, "forged"));  // the host's own player
    rogue.send(gameFrom(mine + 1, "nobody"));
    rogue.sendBytes({10, 1, 0});  // short of its header
    rogue.send(gameFrom(mine, "ok"));
    rogue.settle(300);
    EXPECT_EQ(rogue.delivered, (std::vector<Msg>{{100, mine, 0, ""}, {7, mine, 0, "ok"}}));
    EXPECT_EQ(takeString(cmd_NetPlayerName(ann)), "ann");

    // A flood the program does not keep up with: what waits stays bounded.
    rogue.delivered.clear();
    constexpr int kFlood = 6000;
    rogue.reading = false;
    for (int i = 0; i < kFlood; ++i) {
        rogue.send(gameFrom(mine, std::to_string(i)));
        if (i % 250 == 249) rogue.settle(10);
    }
    rogue.settle(1500);
    rogue.reading = true;
    rogue.settle(300);
    ASSERT_EQ(rogue.delivered.size(), 4096u);
    EXPECT_EQ(rogue.delivered.front().data, "0");
    EXPECT_EQ(rogue.delivered.back().data, "4095");
    // Once the program has caught up, the member is heard again.
    rogue.send(gameFrom(mine, "after"));
    rogue.settle(300);
    EXPECT_EQ(rogue.delivered.back().data, "after");
}

// A member that never answers the newcomer's greeting fails the join: in
// without that member, the newcomer and the member would each count the other
// differently, and the next host election would make two hosts.
TEST_F(UntrustedPeers, ANewcomerAMemberDoesNotAnswerIsNotLetIn) {
    test::Machine newcomer([] { EXPECT_EQ(cmd_JoinNetGame(rs("Safe"), rs("127.0.0.1")), 0); });
    ASSERT_EQ(cmd_HostNetGame(rs("Safe")), 2);
    Rogue mute(sessionListenPort());
    ASSERT_TRUE(mute.joinAsMember("Safe"));

    newcomer.start();
    // The newcomer greets the mute member, which lets its greeting wait.
    ASSERT_TRUE(mute.awaitPacket(PacketKind::Hello));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (newcomer.poll() < 0 && std::chrono::steady_clock::now() < end) mute.settle(100);
    EXPECT_EQ(newcomer.poll(), 0);
}

// The same with a member the newcomer loses before it answers (here one that
// freezes as the newcomer's connection opens). The newcomer cannot tell
// whether the others lost it too, so it does not go on without it.
TEST_F(UntrustedPeers, ANewcomerThatLosesAMemberBeforeItAnswersIsNotLetIn) {
    test::Machine newcomer([] { EXPECT_EQ(cmd_JoinNetGame(rs("Safe"), rs("127.0.0.1")), 0); });
    test::Machine frozen([](test::Machine& self, std::int32_t hostPort) {
        Rogue rogue(hostPort);
        rogue.reading = false;  // no session of its own to read
        const bool joined = rogue.joinAsMember("Safe").has_value();
        self.say(joined);
        if (joined && rogue.await([](const LinkEvent& e) { return e.kind == LinkEvent::Kind::Connected; }, 15000))
            ::raise(SIGSTOP);
    });
    ASSERT_EQ(cmd_HostNetGame(rs("Safe")), 2);
    frozen.start(sessionListenPort());
    bool joined = false;
    ASSERT_TRUE(frozen.hear(joined, 5000) && joined);
    const auto start = std::chrono::steady_clock::now();
    newcomer.start();
    while (newcomer.poll() < 0 && std::chrono::steady_clock::now() < start + std::chrono::seconds(15))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(newcomer.poll(), 0);
    frozen.kill();
}

}  // namespace
}  // namespace trelm
