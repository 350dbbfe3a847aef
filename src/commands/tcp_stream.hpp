// A TCP connection as a stream. State 0 is healthy, 1 closed by the peer,
// -1 failed (an error or a read time-out); once not 0, reads and writes
// return 0 for good.
#pragma once

#include <cstdint>

#include "commands/stream.hpp"
#include "platform/net_sockets.hpp"

namespace trelm {

// How long a connect or a send may wait for the system: the TCP read
// time-out, or its default when that is 0, since neither can be done by one look.
std::int32_t tcpBlockingBound();

class TcpStream final : public Stream {
public:
    // `server` is the handle of the server that accepted it, 0 for none.
    TcpStream(NetSocket socket, std::int32_t server);
    // A failed connection is reset rather than closed gracefully.
    ~TcpStream() override;

    // Gathers `count` bytes, each wait bounded by what is left of the TCP read
    // time-out counted from the call's start.
    std::int32_t read(void* destination, std::int32_t count) override;
    std::int32_t write(const void* source, std::int32_t count) override;
    std::int32_t available() override;
    std::int32_t atEnd() override;

    std::int32_t state() const { return state_; }
    std::int32_t server() const { return server_; }
    const NetEndpoint& remote() const { return remote_; }

private:
    NetSocket socket_;
    std::int32_t server_;
    std::int32_t state_ = 0;
    NetEndpoint remote_;
};

}  // namespace trelm
