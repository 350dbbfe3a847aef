// TCP streams and servers on loopback: both directions through the stream and
// bank commands, a peer that closes, the read time-out, failed connections,
// servers taking their streams with them, and hostile peers.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "sockets_test_support.hpp"

namespace trelm {
namespace {

using test::errorOf;
using test::kLoopback;
using test::rs;
using test::text;

using TcpStreams = test::SocketsTest;

TEST_F(TcpStreams, CarryEveryStreamFormatBothWays) {
    const auto c = connect();
    ASSERT_NE(c.accepted, 0);
    EXPECT_EQ(cmd_TCPStreamIP(c.client), kLoopback);
    EXPECT_EQ(cmd_TCPStreamPort(c.client), c.port);
    EXPECT_EQ(cmd_TCPStreamIP(c.accepted), kLoopback);
    EXPECT_GT(cmd_TCPStreamPort(c.accepted), 0);

    cmd_WriteInt(c.client, -2);
    cmd_WriteFloat(c.client, 1.5f);
    cmd_WriteString(c.client, rs("hi"));
    cmd_WriteLine(c.client, rs("line"));
    EXPECT_EQ(cmd_ReadShort(c.accepted), 65534);
    EXPECT_EQ(cmd_ReadShort(c.accepted), 65535);
    EXPECT_EQ(cmd_ReadFloat(c.accepted), 1.5f);
    EXPECT_EQ(text(cmd_ReadString(c.accepted)), "hi");
    EXPECT_EQ(text(cmd_ReadLine(c.accepted)), "line");

    cmd_WriteByte(c.accepted, 7);
    EXPECT_EQ(cmd_ReadByte(c.client), 7);
    EXPECT_EQ(cmd_Eof(c.client), 0);
    EXPECT_EQ(cmd_Eof(c.accepted), 0);
}

TEST_F(TcpStreams, CarryBankTransfersAndResolveNames) {
    const auto c = connect("localhost");
    ASSERT_NE(c.accepted, 0);
    const std::int32_t out = cmd_CreateBank(8);
    cmd_PokeInt(out, 0, 0x01020304);
    cmd_PokeInt(out, 4, -5);
    EXPECT_EQ(cmd_WriteBytes(out, c.accepted, 0, 8), 8);
    const std::int32_t in = cmd_CreateBank(8);
    EXPECT_EQ(cmd_ReadBytes(in, c.client, 0, 8), 8);
    EXPECT_EQ(cmd_PeekInt(in, 0), 0x01020304);
    EXPECT_EQ(cmd_PeekInt(in, 4), -5);
}

TEST_F(TcpStreams, APeerThatClosesEndsTheDataOnceItIsRead) {
    const auto c = connect();
    ASSERT_NE(c.accepted, 0);
    const std::string tail = "one\r\ntwo";
    for (char ch : tail) cmd_WriteByte(c.accepted, ch);
    cmd_CloseTCPStream(c.accepted);

    EXPECT_EQ(text(cmd_ReadLine(c.client)), "one");
    EXPECT_EQ(cmd_Eof(c.client), 0);
    EXPECT_EQ(text(cmd_ReadLine(c.client)), "two");
    EXPECT_EQ(cmd_Eof(c.client), 1);
    EXPECT_EQ(text(cmd_ReadLine(c.client)), "");
    EXPECT_EQ(cmd_ReadInt(c.client), 0);
    cmd_WriteInt(c.client, 1);  // nothing happens: the stream is over
    EXPECT_EQ(cmd_Eof(c.client), 1);
}

TEST_F(TcpStreams, EofSeesAPeerThatClosedWithoutReading) {
    const auto c = connect();
    ASSERT_NE(c.accepted, 0);
    cmd_CloseTCPStream(c.client);
    // Readable with nothing to read: closed. The look never waits.
    std::int32_t eof = 0;
    for (int i = 0; i < 200 && eof == 0; ++i) {
        eof = cmd_Eof(c.accepted);
        if (eof == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(eof, 1);
}

TEST_F(TcpStreams, AReadTimeOutFailsTheConnectionForGood) {
    const auto c = connect();
    ASSERT_NE(c.accepted, 0);
    cmd_TCPTimeouts(100, 0);
    cmd_WriteShort(c.accepted, 0x0102);
    EXPECT_EQ(cmd_ReadInt(c.client), 0x0102);  // what came, zeros for the rest
    EXPECT_EQ(cmd_Eof(c.client), -1);
    cmd_WriteShort(c.accepted, 0x0304);
    EXPECT_EQ(cmd_ReadShort(c.client), 0);
    EXPECT_EQ(cmd_Eof(c.client), -1);

    cmd_TCPTimeouts(0, 0);  // 0: look once
    EXPECT_EQ(cmd_ReadByte(c.accepted), 0);
    EXPECT_EQ(cmd_Eof(c.accepted), -1);
}

TEST_F(TcpStreams, FailedConnectionsGiveNoStream) {
    cmd_TCPTimeouts(300, 0);
    const std::int32_t closedPort = test::freePort(NetSocket::Kind::Tcp);
    const struct {
        const char* server;
        std::int32_t port;
        std::int32_t localPort;
    } cases[] = {
        {"127.0.0.1", closedPort, 0},        // refused
        {"no-such-host.invalid", 80, 0},     // not resolvable
        {"192.0.2.1", 9, 0},                 // never answers: bounded by the read time-out
        {"127.0.0.1", 70000, 0},             // no such port
        {"127.0.0.1", closedPort, 70000},    // no such local port
    };
    for (const auto& c : cases) EXPECT_EQ(cmd_OpenTCPStream(rs(c.server), c.port, c.localPort), 0) << c.server;
    EXPECT_EQ(openTcpStreamCount(), 0u);
}

// A server that never accepts fills its queue; connects past that are never
// answered and give up after the read time-out instead of blocking for minutes.
TEST_F(TcpStreams, AConnectNeverAnsweredGivesUpAfterTheReadTimeOut) {
    const std::int32_t port = test::freePort(NetSocket::Kind::Tcp);
    ASSERT_NE(cmd_CreateTCPServer(port), 0);
    cmd_TCPTimeouts(100, 0);
    bool gaveUp = false;
    for (int i = 0; i < 32 && !gaveUp; ++i) gaveUp = cmd_OpenTCPStream(rs("127.0.0.1"), port, 0) == 0;
    EXPECT_TRUE(gaveUp);
}

TEST_F(TcpStreams, ALocalPortIsTheOneThePeerSees) {
    const std::int32_t port = test::freePort(NetSocket::Kind::Tcp);
    const std::int32_t server = cmd_CreateTCPServer(port);
    const std::int32_t local = test::freePort(NetSocket::Kind::Tcp);
    const std::int32_t client = cmd_OpenTCPStream(rs("127.0.0.1"), port, local);
    ASSERT_NE(client, 0);
    const std::int32_t accepted = cmd_AcceptTCPStream(server);
    ASSERT_NE(accepted, 0);
    EXPECT_EQ(cmd_TCPStreamPort(accepted), local);
}

TEST_F(TcpStreams, AcceptPollsAndAClosedServerTakesItsStreams) {
    const auto c = connect();
    ASSERT_NE(c.accepted, 0);
    cmd_TCPTimeouts(2000, 0);
    EXPECT_EQ(cmd_AcceptTCPStream(c.server), 0);  // nothing waiting
    EXPECT_EQ(cmd_CreateTCPServer(c.port), 0);     // the port is taken

    cmd_CloseTCPServer(c.server);
    EXPECT_EQ(errorOf([&] { cmd_TCPStreamIP(c.accepted); }), "TCP Stream does not exist");
    EXPECT_EQ(errorOf([&] { cmd_Eof(c.accepted); }), "Stream does not exist");
    EXPECT_EQ(cmd_ReadByte(c.client), 0);  // the client sees the close
    EXPECT_EQ(cmd_Eof(c.client), 1);
    EXPECT_EQ(openTcpStreamCount(), 1u);
    EXPECT_EQ(openTcpServerCount(), 0u);
}

TEST_F(TcpStreams, EveryCommandChecksItsHandle) {
    const auto c = connect();
    const std::int32_t udp = cmd_CreateUDPStream(0);
    // Each kind's handles are refused by the other kinds' commands.
    const struct {
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {[&] { cmd_CloseTCPStream(udp); }, "TCP Stream does not exist"},
        {[&] { cmd_TCPStreamIP(c.server); }, "TCP Stream does not exist"},
        {[&] { cmd_TCPStreamPort(0); }, "TCP Stream does not exist"},
        {[&] { cmd_CloseTCPServer(c.client); }, "TCP Server does not exist"},
        {[&] { cmd_AcceptTCPStream(udp); }, "TCP Server does not exist"},
        {[&] { cmd_CloseUDPStream(c.client); }, "UDP Stream does not exist"},
        {[&] { cmd_SendUDPMsg(c.accepted, kLoopback, 0); }, "UDP Stream does not exist"},
        {[&] { cmd_RecvUDPMsg(0); }, "UDP Stream does not exist"},
        {[&] { cmd_UDPStreamIP(c.server); }, "UDP Stream does not exist"},
        {[&] { cmd_UDPStreamPort(-1); }, "UDP Stream does not exist"},
        {[&] { cmd_UDPMsgIP(c.client); }, "UDP Stream does not exist"},
        {[&] { cmd_UDPMsgPort(c.client); }, "UDP Stream does not exist"},
        {[&] { cmd_ReadInt(c.server); }, "Stream does not exist"},
    };
    for (const auto& k : cases) EXPECT_EQ(errorOf(k.call), k.error);
}

TEST_F(TcpStreams, LibraryDestructionClosesEverythingOnce) {
    const auto c = connect();
    cmd_CreateUDPStream(0);
    cmd_CreateTCPServer(test::freePort(NetSocket::Kind::Tcp));
    EXPECT_EQ(openTcpStreamCount(), 2u);
    socketsLibrary.destroy();
    EXPECT_EQ(openTcpStreamCount(), 0u);
    EXPECT_EQ(openTcpServerCount(), 0u);
    EXPECT_EQ(openUdpStreamCount(), 0u);
    EXPECT_EQ(liveStreamCount(), 0u);
    EXPECT_EQ(errorOf([&] { cmd_CloseTCPStream(c.client); }), "TCP Stream does not exist");
}

// What a peer sends is untrusted: a lying length, a reset, a peer that is gone.
TEST_F(TcpStreams, AHostilePeerNeitherCrashesNorHangs) {
    auto c = connect();
    ASSERT_NE(c.accepted, 0);
    cmd_TCPTimeouts(200, 0);
    cmd_WriteInt(c.accepted, 0x7FFFFFFF);
    cmd_WriteByte(c.accepted, 'a');
    cmd_WriteByte(c.accepted, 'b');
    EXPECT_EQ(text(cmd_ReadString(c.client)), "ab");
    EXPECT_EQ(cmd_Eof(c.client), -1);

    // A reset connection: reads end, writes do not raise a signal.
    c = connect();
    ASSERT_NE(c.accepted, 0);
    cmd_TCPTimeouts(200, 0);
    cmd_ReadByte(c.client);  // times out: this end fails and resets on close
    cmd_CloseTCPStream(c.client);
    const std::string block(65536, 'z');
    for (int i = 0; i < 50 && cmd_Eof(c.accepted) == 0; ++i) cmd_WriteLine(c.accepted, rs(block));
    EXPECT_NE(cmd_Eof(c.accepted), 0);
    EXPECT_EQ(cmd_ReadInt(c.accepted), 0);
}

// A peer that never reads cannot hold a writer for ever.
TEST_F(TcpStreams, AWriteToAPeerThatNeverReadsIsBounded) {
    const auto c = connect();
    ASSERT_NE(c.accepted, 0);
    cmd_TCPTimeouts(100, 0);
    const std::string block(1 << 20, 'w');
    for (int i = 0; i < 256 && cmd_Eof(c.client) == 0; ++i) cmd_WriteLine(c.client, rs(block));
    EXPECT_EQ(cmd_Eof(c.client), -1);
}

}  // namespace
}  // namespace trelm
