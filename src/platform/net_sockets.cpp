/*
 * Wraps IPv4 BSD sockets. Each NetSocket owns one descriptor, closed by the destructor or a
 * move-assignment, and moving leaves the source at -1. Values are converted between host and
 * network byte order only in toSockaddr and fromSockaddr. A connection is made in three calls:
 * startConnect, waitWritable, then connectResult. The address lists come from the routing table
 * and interface list.
 */
#include "platform/net_sockets.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace trelm {

namespace {

sockaddr_in toSockaddr(const NetEndpoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(e.ip);
    a.sin_port = htons(static_cast<std::uint16_t>(e.port));
    return a;
}

NetEndpoint fromSockaddr(const sockaddr_in& a) {
    return {ntohl(a.sin_addr.s_addr), static_cast<std::int32_t>(ntohs(a.sin_port))};
}

// Both are tested because POSIX lets EAGAIN and EWOULDBLOCK be different values.
bool wouldBlockError() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// A linear search that keeps first-seen order, which resolveHost and localAddresses rely on for
// their ordering.
void addOnce(std::vector<std::uint32_t>& list, std::uint32_t ip) {
    if (std::find(list.begin(), list.end(), ip) == list.end()) list.push_back(ip);
}

// The address this machine's default route leaves by: a datagram socket
// "connected" to an outside address sends nothing but picks the interface.
std::optional<std::uint32_t> defaultRouteAddress() {
    NetSocket probe(NetSocket::Kind::Udp);
    if (!probe.valid() || !probe.startConnect({0xC0000201u, 9})) return std::nullopt;  // 192.0.2.1, a test net
    auto local = probe.localEndpoint();
    // An address of 0 means no interface was chosen (no route), which is treated like failure.
    if (!local || local->ip == 0) return std::nullopt;
    return local->ip;
}

}  // namespace

// Non-blocking and close-on-exec from creation; when socket() fails fd_ is -1 and valid() is
// false.
NetSocket::NetSocket(Kind kind)
    : fd_(::socket(AF_INET, (kind == Kind::Tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}

NetSocket::~NetSocket() { close(); }

// The source is left at -1, so its destructor closes nothing.
NetSocket::NetSocket(NetSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

NetSocket& NetSocket::operator=(NetSocket&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before another is taken over; self-assignment is
        // skipped so it is not closed.
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool NetSocket::bindAny(std::int32_t port) {
    // Checked here because toSockaddr would otherwise wrap an out-of-range port.
    if (port < 0 || port > 65535) return false;
    const sockaddr_in a = toSockaddr({INADDR_ANY, port});
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool NetSocket::enableBroadcast() {
    const int on = 1;
    return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool NetSocket::listenAny(std::int32_t port, int backlog) {
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return bindAny(port) && ::listen(fd_, backlog) == 0;
}

bool NetSocket::startConnect(const NetEndpoint& to) {
    if (to.port < 0 || to.port > 65535) return false;
    const sockaddr_in a = toSockaddr(to);
    // On a non-blocking TCP socket EINPROGRESS is the usual outcome; a UDP connect completes at
    // once and returns 0.
    return ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 || errno == EINPROGRESS;
}

bool NetSocket::connectResult() {
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR reports the pending error of the finished connect and clears it; a failing
    // getsockopt also counts as failure.
    return ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

NetSocket NetSocket::accept() {
    // With nothing pending accept4 returns -1, which becomes an invalid socket.
    return NetSocket(::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

NetWait NetSocket::wait(short events, int ms) {
    if (fd_ < 0) return NetWait::Failed;
    pollfd p{fd_, events, 0};
    for (;;) {
        // A negative timeout is treated as 0, so poll never blocks indefinitely; -1 means look
        // once.
        const int n = ::poll(&p, 1, std::max(ms, 0));
        // POLLNVAL means the descriptor is not open. POLLERR and POLLHUP count as Ready, so the
        // following receive or connectResult reports them.
        if (n > 0) return (p.revents & POLLNVAL) ? NetWait::Failed : NetWait::Ready;
        if (n == 0) return NetWait::TimedOut;
        // A signal interrupting poll restarts it with the same timeout.
        if (errno != EINTR) return NetWait::Failed;
    }
}

NetWait NetSocket::waitReadable(int ms) { return wait(POLLIN, ms); }

NetWait NetSocket::waitWritable(int ms) { return wait(POLLOUT, ms); }

std::int32_t NetSocket::receive(void* destination, std::int32_t count, bool* wouldBlock, bool peek) {
    // A negative count is treated as 0.
    const ssize_t n = ::recv(fd_, destination, static_cast<std::size_t>(std::max(count, 0)), peek ? MSG_PEEK : 0);
    *wouldBlock = n < 0 && wouldBlockError();
    return n < 0 ? -1 : static_cast<std::int32_t>(n);
}

std::int32_t NetSocket::send(const void* source, std::int32_t count, bool* wouldBlock) {
    // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of SIGPIPE.
    const ssize_t n = ::send(fd_, source, static_cast<std::size_t>(std::max(count, 0)), MSG_NOSIGNAL);
    *wouldBlock = n < 0 && wouldBlockError();
    return n < 0 ? -1 : static_cast<std::int32_t>(n);
}

std::int32_t NetSocket::sendTo(const void* source, std::int32_t count, const NetEndpoint& to) {
    if (to.port < 0 || to.port > 65535) return -1;
    const sockaddr_in a = toSockaddr(to);
    const ssize_t n = ::sendto(fd_, source, static_cast<std::size_t>(std::max(count, 0)), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return n < 0 ? -1 : static_cast<std::int32_t>(n);
}

std::int32_t NetSocket::receiveFrom(void* destination, std::int32_t count, NetEndpoint* from) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    const ssize_t n = ::recvfrom(fd_, destination, static_cast<std::size_t>(std::max(count, 0)), 0,
                                 reinterpret_cast<sockaddr*>(&a), &size);
    if (n < 0) return -1;
    *from = a.sin_family == AF_INET ? fromSockaddr(a) : NetEndpoint{};
    return static_cast<std::int32_t>(n);
}

std::int32_t NetSocket::pending() {
    int n = 0;
    // FIONREAD stores the readable byte count in `n`; a closed socket gives -1 without calling
    // ioctl.
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return -1;
    return n;
}

std::optional<NetEndpoint> NetSocket::localEndpoint() const {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0 || a.sin_family != AF_INET)
        return std::nullopt;
    return fromSockaddr(a);
}

std::optional<NetEndpoint> NetSocket::peerEndpoint() const {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0 || a.sin_family != AF_INET)
        return std::nullopt;
    return fromSockaddr(a);
}

void NetSocket::closeAbortively() {
    if (fd_ < 0) return;
    // A linger of on with zero seconds makes close discard unsent data and send a reset instead of
    // a normal shutdown.
    const linger now{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close();
}

void NetSocket::close() {
    // fd_ is set to -1 before ::close, so a second close or the destructor does nothing.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::optional<std::uint32_t> parseDottedIPv4(const std::string& text) {
    in_addr a{};
    // inet_pton accepts exactly four decimal parts, so "1.2.3" and "0x7f.0.0.1" are rejected.
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    return ntohl(a.s_addr);
}

std::vector<std::uint32_t> resolveHost(const std::string& name) {
    if (name.empty()) return localAddresses();
    std::vector<std::uint32_t> list;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Fixing the socket type avoids one result per socket type for each address; addOnce still
    // drops any repeats.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup gives an empty list; `found` is freed only on success.
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return list;
    for (const addrinfo* i = found; i; i = i->ai_next)
        if (i->ai_family == AF_INET && i->ai_addrlen >= sizeof(sockaddr_in))
            addOnce(list, fromSockaddr(*reinterpret_cast<const sockaddr_in*>(i->ai_addr)).ip);
    ::freeaddrinfo(found);
    return list;
}

std::vector<std::uint32_t> localAddresses() {
    std::vector<std::uint32_t> list;
    // The default-route address goes first; addOnce then skips it when the interface scan meets it
    // again.
    if (auto primary = defaultRouteAddress()) list.push_back(*primary);
    std::vector<std::uint32_t> loopback;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
            const std::uint32_t ip = fromSockaddr(*reinterpret_cast<const sockaddr_in*>(i->ifa_addr)).ip;
            // Loopback addresses are kept apart and used only when no other address turns up.
            addOnce((i->ifa_flags & IFF_LOOPBACK) ? loopback : list, ip);
        }
        ::freeifaddrs(interfaces);
    }
    // With no loopback interface either, the list falls back to the single loopback value
    // 0x7F000001.
    if (list.empty()) list = loopback.empty() ? std::vector<std::uint32_t>{0x7F000001u} : loopback;
    return list;
}

std::vector<std::uint32_t> broadcastAddresses() {
    std::vector<std::uint32_t> list;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return list;
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
            !(i->ifa_flags & IFF_BROADCAST) || (i->ifa_flags & IFF_LOOPBACK) || !i->ifa_broadaddr)
            continue;
        // ifa_broadaddr is used only on interfaces flagged IFF_BROADCAST, where it holds the
        // broadcast address.
        addOnce(list, fromSockaddr(*reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)).ip);
    }
    ::freeifaddrs(interfaces);
    return list;
}

}  // namespace trelm
