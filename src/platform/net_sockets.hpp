// IPv4 TCP and UDP sockets, name resolution and the machine's own addresses:
// the operating system's networking behind a small interface. Addresses are
// IPv4 in host byte order (127.0.0.1 is 0x7F000001). Every socket is
// non-blocking: waits are explicit and bounded, so the caller decides how long
// it waits and what it does between waits. Nothing here raises a signal (a
// send to a closed peer is an error, not SIGPIPE).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trelm {

struct NetEndpoint {
    std::uint32_t ip = 0;
    std::int32_t port = 0;
    bool operator==(const NetEndpoint&) const = default;
};

enum class NetWait { Ready, TimedOut, Failed };

class NetSocket {
public:
    enum class Kind { Tcp, Udp };

    NetSocket() = default;
    // An unbound socket; invalid when the system refuses one.
    explicit NetSocket(Kind kind);
    ~NetSocket();
    NetSocket(NetSocket&& other) noexcept;
    NetSocket& operator=(NetSocket&& other) noexcept;
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;

    bool valid() const { return fd_ >= 0; }

    // Binds to every local interface at the port (0: any free port).
    bool bindAny(std::int32_t port);
    // Lets a UDP socket send to broadcast addresses.
    bool enableBroadcast();
    // Binds like bindAny and listens. A port whose last server closed a moment
    // ago (connections still winding down) can be taken again at once.
    bool listenAny(std::int32_t port, int backlog);
    // Starts a connection; finish it by waiting until writable, then connectResult.
    bool startConnect(const NetEndpoint& to);
    bool connectResult();
    // A waiting connection, or an invalid socket.
    NetSocket accept();

    // Waits at most `ms` (0: look once) for data, a closed peer or an error to read.
    NetWait waitReadable(int ms);
    NetWait waitWritable(int ms);

    // Bytes received (> 0), 0 when the peer closed, -1 when nothing is there
    // yet (wouldBlock) or on an error. A peek leaves the bytes to be received.
    std::int32_t receive(void* destination, std::int32_t count, bool* wouldBlock, bool peek = false);
    // Bytes sent, or -1 (wouldBlock tells whether only the buffer was full).
    std::int32_t send(const void* source, std::int32_t count, bool* wouldBlock);
    std::int32_t sendTo(const void* source, std::int32_t count, const NetEndpoint& to);
    // One datagram (its excess beyond count is lost), or -1.
    std::int32_t receiveFrom(void* destination, std::int32_t count, NetEndpoint* from);
    // Bytes the system holds for reading (for UDP: the next datagram's size); -1 on error.
    std::int32_t pending();

    std::optional<NetEndpoint> localEndpoint() const;
    std::optional<NetEndpoint> peerEndpoint() const;

    // Closes at once, dropping unsent data and resetting the connection.
    void closeAbortively();
    void close();

private:
    explicit NetSocket(int fd) : fd_(fd) {}
    NetWait wait(short events, int ms);

    int fd_ = -1;
};

// The address written as four decimal numbers ("127.0.0.1"), if it is one.
std::optional<std::uint32_t> parseDottedIPv4(const std::string& text);
// The IPv4 addresses of a host name in the resolver's order, without repeats;
// for "" this machine's own addresses (localAddresses).
std::vector<std::uint32_t> resolveHost(const std::string& name);
// This machine's IPv4 addresses, the one its default route leaves by first;
// loopback only when no other interface is up.
std::vector<std::uint32_t> localAddresses();

// The broadcast address of every interface that has one (up, not loopback).
std::vector<std::uint32_t> broadcastAddresses();

}  // namespace trelm
