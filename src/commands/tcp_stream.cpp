/*
 * Wraps a connected NetSocket as a Stream whose state_ moves from 0 to 1 or -1 and then stays
 * there. Reads wait for data in responsive slices under one deadline per call. Writes wait for
 * room after a full send within tcpBlockingBound. atEnd checks the socket without waiting.
 */
#include "commands/tcp_stream.hpp"

#include <utility>

#include "commands/socket_wait.hpp"
#include "commands/sockets.hpp"

namespace trelm {

std::int32_t tcpBlockingBound() {
    const std::int32_t ms = socketTimeouts().tcpRead;
    // A read time-out of 0 means look once, which is too short for a send to wait, so the 10000 ms
    // default is used instead.
    return ms > 0 ? ms : SocketTimeouts{}.tcpRead;
}

TcpStream::TcpStream(NetSocket socket, std::int32_t server) : socket_(std::move(socket)), server_(server) {
    if (auto peer = socket_.peerEndpoint()) remote_ = *peer;
}

TcpStream::~TcpStream() {
    // Only a failed stream is aborted; a healthy or peer-closed one is left to NetSocket's own
    // destruction.
    if (state_ == -1) socket_.closeAbortively();
}

std::int32_t TcpStream::read(void* destination, std::int32_t count) {
    if (state_ != 0 || count <= 0) return 0;
    const Deadline deadline(socketTimeouts().tcpRead);
    auto* out = static_cast<char*>(destination);
    std::int32_t got = 0;
    while (got < count) {
        const NetWait ready = waitResponsive(socket_, WaitFor::Read, deadline);
        if (ready != NetWait::Ready) {
            state_ = -1;  // a time-out too: the connection cannot be trusted to be in step
            break;
        }
        bool wouldBlock = false;
        const std::int32_t n = socket_.receive(out + got, count - got, &wouldBlock);
        if (n > 0) {
            got += n;
        } else if (n == 0) {
            state_ = 1;
            break;
        } else if (!wouldBlock) {
            state_ = -1;
            break;
        }
    }
    return got;
}

std::int32_t TcpStream::write(const void* source, std::int32_t count) {
    if (state_ != 0 || count <= 0) return 0;
    // The system takes what fits; the rest waits for room, bounded, so a peer
    // that never reads cannot hold the program for ever.
    const Deadline deadline(tcpBlockingBound());
    const auto* in = static_cast<const char*>(source);
    std::int32_t sent = 0;
    while (sent < count) {
        bool wouldBlock = false;
        const std::int32_t n = socket_.send(in + sent, count - sent, &wouldBlock);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (!wouldBlock || waitResponsive(socket_, WaitFor::Write, deadline) != NetWait::Ready) {
            state_ = -1;
            // A failed write reports 0, even when part of the data went out.
            return 0;
        }
    }
    return sent;
}

std::int32_t TcpStream::available() {
    const std::int32_t n = socket_.pending();
    if (n < 0) {
        state_ = -1;
        return 0;
    }
    return n;
}

std::int32_t TcpStream::atEnd() {
    if (state_ != 0) return state_;
    switch (socket_.waitReadable(0)) {
    case NetWait::TimedOut:
        return 0;
    case NetWait::Failed:
        state_ = -1;
        return state_;
    case NetWait::Ready:
        break;
    }
    // Readable with nothing to read: the peer closed, or the connection broke.
    const std::int32_t n = socket_.pending();
    if (n < 0) {
        state_ = -1;
    } else if (n == 0) {
        char probe;
        bool wouldBlock = false;
        const std::int32_t r = socket_.receive(&probe, 1, &wouldBlock, true);
        // The one-byte probe: 0 means the peer closed (state 1); a byte or would-block keeps the
        // stream healthy; any other result sets -1.
        state_ = r == 0 ? 1 : (r > 0 || wouldBlock ? 0 : -1);
    }
    return state_;
}

}  // namespace trelm
