/*
 * Turns queries and replies into a list of sessions through one UDP socket, bound to a free local
 * port with broadcast enabled. ask() clears the last round and sends the discovery query to port_
 * at every target address. gather() then reads whatever replies have already arrived, without
 * waiting, and adds each new session to found_. A caller runs ask() once per round, then gather()
 * as often as it likes, since each call keeps the sessions earlier calls collected.
 */
#include "commands/session_finder.hpp"

#include <algorithm>
#include <array>

#include "commands/session_protocol.hpp"

namespace trelm {

namespace {
constexpr std::uint32_t kLoopback = 0x7F000001u;
constexpr std::uint32_t kEveryone = 0xFFFFFFFFu;
}  // namespace

std::unique_ptr<SessionFinder> SessionFinder::open(std::int32_t port) {
    NetSocket socket(NetSocket::Kind::Udp);
    if (!socket.valid() || !socket.bindAny(0)) return nullptr;
    socket.enableBroadcast();
    return std::unique_ptr<SessionFinder>(new SessionFinder(std::move(socket), port));
}

bool SessionFinder::ask() {
    found_.clear();
    ownAddresses_ = localAddresses();
    const std::vector<std::uint8_t> query = encodeDiscoveryQuery();
    std::vector<std::uint32_t> targets = broadcastAddresses();
    targets.push_back(kEveryone);
    // Broadcasts need not come back to this machine; its own hosts are asked directly.
    targets.push_back(kLoopback);
    // The send comes before `|| sent`, so every target is tried even after one send succeeded;
    // ask() is true when any one of them went out.
    bool sent = false;
    for (std::uint32_t ip : targets)
        sent = socket_.sendTo(query.data(), static_cast<std::int32_t>(query.size()), {ip, port_}) > 0 || sent;
    return sent;
}

const std::vector<FoundSession>& SessionFinder::gather() {
    std::array<std::uint8_t, 512> buffer{};
    NetEndpoint from;
    while (socket_.waitReadable(0) == NetWait::Ready) {
        const std::int32_t n = socket_.receiveFrom(buffer.data(), static_cast<std::int32_t>(buffer.size()), &from);
        if (n < 0) break;
        const auto reply = decodeDiscoveryReply({buffer.data(), static_cast<std::size_t>(n)});
        if (!reply) continue;
        // A host here answers on every address it was asked at: one entry.
        std::uint32_t ip = from.ip;
        if (std::ranges::count(ownAddresses_, ip) > 0) ip = kLoopback;
        FoundSession session{reply->name, {ip, reply->port}};
        if (std::ranges::find(found_, session) == found_.end()) found_.push_back(std::move(session));
    }
    return found_;
}

}  // namespace trelm
