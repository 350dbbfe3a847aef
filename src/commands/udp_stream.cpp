/*
 * Treats a UDP socket as a stream of one datagram at a time. receive pulls the next datagram into
 * incoming_ for reads, while writes collect bytes in outgoing_ until send passes them on as one
 * datagram. source_ holds the sender of the last datagram and starts as the local endpoint.
 */
#include "commands/udp_stream.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "commands/socket_wait.hpp"
#include "commands/sockets.hpp"

namespace trelm {

UdpStream::UdpStream(NetSocket socket) : socket_(std::move(socket)) {
    if (auto local = socket_.localEndpoint()) local_ = *local;
    source_ = local_;
}

std::int32_t UdpStream::read(void* destination, std::int32_t count) {
    if (state_ != 0 || count <= 0) return 0;
    // Reads only from the current datagram. With 10 bytes held and 4 already read, asking for 8
    // gives 6.
    const std::size_t n = std::min(static_cast<std::size_t>(count), incoming_.size() - readPos_);
    if (n) std::memcpy(destination, incoming_.data() + readPos_, n);
    readPos_ += n;
    return static_cast<std::int32_t>(n);
}

std::int32_t UdpStream::write(const void* source, std::int32_t count) {
    if (count <= 0) return 0;
    const auto* in = static_cast<const char*>(source);
    outgoing_.insert(outgoing_.end(), in, in + count);
    // Writes only buffer bytes and are accepted even after a failure.
    return count;
}

std::int32_t UdpStream::available() { return static_cast<std::int32_t>(incoming_.size() - readPos_); }

std::int32_t UdpStream::atEnd() {
    if (state_ != 0) return state_;
    return readPos_ >= incoming_.size() ? 1 : 0;
}

void UdpStream::send(std::uint32_t ip, std::int32_t port) {
    if (state_ != 0) return;
    // Port 0 sends to the socket's own local port.
    const NetEndpoint to{ip, port == 0 ? local_.port : port};
    const auto size = static_cast<std::int32_t>(outgoing_.size());
    if (socket_.sendTo(outgoing_.data(), size, to) < size) {
        state_ = -1;  // the datagram stays, as it was not sent whole
        return;
    }
    outgoing_.clear();
}

std::uint32_t UdpStream::receive() {
    if (state_ != 0) return 0;
    const Deadline deadline(socketTimeouts().udpReceive);
    for (;;) {
        switch (waitResponsive(socket_, WaitFor::Read, deadline)) {
        case NetWait::TimedOut:
            return 0;
        case NetWait::Failed:
            state_ = -1;
            return 0;
        case NetWait::Ready:
            break;
        }
        const std::int32_t waiting = socket_.pending();
        if (waiting < 0) {
            state_ = -1;
            return 0;
        }
        // Sized to what pending() reports before the receive, then cut to what actually arrived.
        incoming_.resize(static_cast<std::size_t>(waiting));
        readPos_ = 0;
        NetEndpoint from;
        const std::int32_t n = socket_.receiveFrom(incoming_.data(), waiting, &from);
        if (n >= 0) {
            incoming_.resize(static_cast<std::size_t>(n));
            source_ = from;
            // An empty datagram still returns the sender's address, with nothing left to read.
            return from.ip;
        }
        // Nothing from a failed receive is left for reads.
        incoming_.clear();
        // A failed receive tries again only while time is left, so a socket
        // that stays readable and failing cannot hold the program.
        if (deadline.remaining() == 0) return 0;
    }
}

}  // namespace trelm
