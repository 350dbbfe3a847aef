// A UDP socket as a stream: writes gather one outgoing datagram, reads take
// from the last datagram received. State 0 is healthy, -1 failed.
#pragma once

#include <cstdint>
#include <vector>

#include "commands/stream.hpp"
#include "platform/net_sockets.hpp"

namespace trelm {

class UdpStream final : public Stream {
public:
    // A bound socket.
    explicit UdpStream(NetSocket socket);

    std::int32_t read(void* destination, std::int32_t count) override;
    std::int32_t write(const void* source, std::int32_t count) override;
    std::int32_t available() override;
    std::int32_t atEnd() override;

    // Sends the outgoing datagram; a port of 0 means this socket's own port.
    void send(std::uint32_t ip, std::int32_t port);
    // Waits at most the UDP receive time-out for one datagram; its sender's
    // address, or 0 when none came.
    std::uint32_t receive();

    std::int32_t state() const { return state_; }
    const NetEndpoint& local() const { return local_; }
    const NetEndpoint& lastSource() const { return source_; }

private:
    NetSocket socket_;
    NetEndpoint local_;
    NetEndpoint source_;
    std::vector<char> incoming_;
    std::size_t readPos_ = 0;
    std::vector<char> outgoing_;
    std::int32_t state_ = 0;
};

}  // namespace trelm
