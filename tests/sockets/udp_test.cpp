// UDP streams on loopback: one datagram per send and per receive, the
// sender's address, port 0 meaning the socket's own port, and polling.
#include <string>

#include "sockets_test_support.hpp"

namespace trelm {
namespace {

using test::errorOf;
using test::kLoopback;
using test::rs;
using test::text;

using UdpStreams = test::SocketsTest;

TEST_F(UdpStreams, EachReceiveTakesOneWholeDatagramFromItsSender) {
    const std::int32_t a = cmd_CreateUDPStream(0);
    const std::int32_t b = cmd_CreateUDPStream(0);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(cmd_UDPStreamIP(a), 0);  // bound to every interface
    const std::int32_t portA = cmd_UDPStreamPort(a);
    EXPECT_GT(portA, 0);

    // Writes collect in the stream until SendUDPMsg sends them as one datagram: this one holds
    // "ab" with its line ending, the next one "cde".
    cmd_WriteLine(a, rs("ab"));
    cmd_SendUDPMsg(a, kLoopback, cmd_UDPStreamPort(b));
    cmd_WriteByte(a, 'c');
    cmd_WriteByte(a, 'd');
    cmd_WriteByte(a, 'e');
    cmd_SendUDPMsg(a, kLoopback, cmd_UDPStreamPort(b));
    cmd_SendUDPMsg(a, kLoopback, cmd_UDPStreamPort(b));  // nothing written since: an empty datagram

    EXPECT_EQ(cmd_RecvUDPMsg(b), kLoopback);
    EXPECT_EQ(cmd_UDPMsgIP(b), kLoopback);
    EXPECT_EQ(cmd_UDPMsgPort(b), portA);
    EXPECT_EQ(cmd_Eof(b), 0);
    EXPECT_EQ(text(cmd_ReadLine(b)), "ab");
    // Eof turns 1 once the current datagram is used up, though two more are still waiting.
    EXPECT_EQ(cmd_Eof(b), 1);
    EXPECT_EQ(cmd_ReadInt(b), 0);  // a read never runs into the next datagram

    EXPECT_EQ(cmd_RecvUDPMsg(b), kLoopback);
    EXPECT_EQ(cmd_ReadAvail(b), 3);
    // A short is read low byte first, giving 'c' | 'd' << 8; the int then finds only one byte and
    // reads 'e' with zeros above it.
    EXPECT_EQ(cmd_ReadShort(b), 'c' | 'd' << 8);
    EXPECT_EQ(cmd_ReadInt(b), 'e');  // only what the datagram holds

    // The empty datagram still counts as a message: RecvUDPMsg gives its sender's address with
    // nothing to read.
    EXPECT_EQ(cmd_RecvUDPMsg(b), kLoopback);
    EXPECT_EQ(cmd_ReadAvail(b), 0);
    EXPECT_EQ(cmd_Eof(b), 1);
}

TEST_F(UdpStreams, PortZeroSendsToTheSocketsOwnPort) {
    const std::int32_t a = cmd_CreateUDPStream(test::freePort(NetSocket::Kind::Udp));
    ASSERT_NE(a, 0);
    cmd_WriteString(a, rs("echo"));
    // Port 0 as the destination means the stream's own port, so the datagram comes back to a.
    cmd_SendUDPMsg(a, kLoopback, 0);
    EXPECT_EQ(cmd_RecvUDPMsg(a), kLoopback);
    EXPECT_EQ(cmd_UDPMsgPort(a), cmd_UDPStreamPort(a));
    EXPECT_EQ(text(cmd_ReadString(a)), "echo");
}

TEST_F(UdpStreams, PollingWithNothingThereGivesZeroAndKeepsTheLastSource) {
    const std::int32_t a = cmd_CreateUDPStream(0);
    ASSERT_NE(a, 0);
    // A time-out of 0 looks once and does not wait.
    cmd_UDPTimeouts(0);
    EXPECT_EQ(cmd_RecvUDPMsg(a), 0);
    EXPECT_EQ(cmd_Eof(a), 1);
    // Before any datagram the source is the socket itself.
    EXPECT_EQ(cmd_UDPMsgIP(a), cmd_UDPStreamIP(a));
    EXPECT_EQ(cmd_UDPMsgPort(a), cmd_UDPStreamPort(a));

    cmd_UDPTimeouts(30);
    EXPECT_EQ(cmd_RecvUDPMsg(a), 0);
}

TEST_F(UdpStreams, ADatagramTooLargeToSendFailsTheStreamAndKeepsItsData) {
    const std::int32_t a = cmd_CreateUDPStream(0);
    ASSERT_NE(a, 0);
    // 70000 bytes is more than one UDP datagram can carry, so the send fails: Eof gives -1 and
    // nothing arrives at the socket's own port.
    const std::string big(70000, 'x');
    cmd_WriteLine(a, rs(big));
    cmd_SendUDPMsg(a, kLoopback, 0);
    EXPECT_EQ(cmd_Eof(a), -1);
    EXPECT_EQ(cmd_RecvUDPMsg(a), 0);
    EXPECT_EQ(cmd_ReadByte(a), 0);
}

TEST_F(UdpStreams, ABusyPortGivesNoStreamAndClosingFreesIt) {
    const std::int32_t port = test::freePort(NetSocket::Kind::Udp);
    const std::int32_t a = cmd_CreateUDPStream(port);
    ASSERT_NE(a, 0);
    // The port is held by a, and 70000 is past the 16-bit port range; each gives 0 instead of a
    // stream.
    EXPECT_EQ(cmd_CreateUDPStream(port), 0);
    EXPECT_EQ(cmd_CreateUDPStream(70000), 0);
    cmd_CloseUDPStream(a);
    // The closed handle is gone, so closing it again raises an error.
    EXPECT_EQ(errorOf([&] { cmd_CloseUDPStream(a); }), "UDP Stream does not exist");
    const std::int32_t again = cmd_CreateUDPStream(port);
    EXPECT_NE(again, 0);
    EXPECT_EQ(openUdpStreamCount(), 1u);
}

}  // namespace
}  // namespace trelm
