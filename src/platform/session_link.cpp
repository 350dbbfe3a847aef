#include "platform/session_link.hpp"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace trelm {

namespace {

constexpr std::size_t kMaxPeers = 64;
// Connections from one address: a few machines behind one router, not a flood.
constexpr std::size_t kPeersPerAddress = 16;
constexpr std::size_t kMaxPacket = 64 * 1024;
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kUnreliableChannel = 1;
// A machine silent for this long is gone: well inside the time the session
// has to notice a lost host.
constexpr enet_uint32 kPingMs = 250;
constexpr enet_uint32 kTimeoutMinMs = 1000;
constexpr enet_uint32 kTimeoutMaxMs = kLinkSilenceMaxMs;
// Sent with every goodbye; a connection that times out reports 0.
constexpr enet_uint32 kGoodbye = 0x6F6F6462;
// How often the endpoint answers the others while the program is busy
// elsewhere (loading a scene takes longer than the others wait).
constexpr auto kKeepAlivePeriod = std::chrono::milliseconds(20);
// Unserviced for this long, this endpoint is gone for every other machine:
// the last keep-alive it answered was at most one ping period before, and
// the others end a connection that long without an answer.
constexpr auto kAwayAfter = std::chrono::milliseconds(kTimeoutMaxMs + 2 * kPingMs);

bool initialised() {
    static const bool ok = enet_initialize() == 0;
    return ok;
}

class EnetLink;
// The transport calls back with its host only.
std::mutex linksMutex;
std::unordered_map<ENetHost*, EnetLink*>& linksByHost() {
    static std::unordered_map<ENetHost*, EnetLink*> links;
    return links;
}

class EnetLink final : public SessionLink {
public:
    explicit EnetLink(ENetHost* host) : host_(host) {
        host_->duplicatePeers = kPeersPerAddress;
        host_->maximumPacketSize = kMaxPacket;
        host_->maximumWaitingData = 16 * kMaxPacket;
        ENetAddress local{};
        if (enet_socket_get_address(host_->socket, &local) == 0) port_ = local.port;
        {
            std::lock_guard lock(linksMutex);
            linksByHost()[host_] = this;
        }
        host_->intercept = &EnetLink::intercept;
        keeper_ = std::thread([this] { keepAlive(); });
    }
    ~EnetLink() override {
        stopping_ = true;
        keeper_.join();
        {
            std::lock_guard lock(linksMutex);
            linksByHost().erase(host_);
        }
        for (auto& [id, peer] : peers_) enet_peer_disconnect_now(peer, kGoodbye);
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }

    std::int32_t port() const override { return port_; }

    std::uint32_t connect(const NetEndpoint& to) override {
        std::lock_guard lock(mutex_);
        ENetAddress address{};
        address.host = htonl(to.ip);
        address.port = static_cast<enet_uint16>(to.port);
        ENetPeer* peer = enet_host_connect(host_, &address, 2, 0);
        return peer ? adopt(peer) : 0;
    }

    bool send(std::uint32_t id, std::span<const std::uint8_t> bytes, bool reliable) override {
        std::lock_guard lock(mutex_);
        auto it = peers_.find(id);
        if (it == peers_.end()) return false;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                                reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return false;
        if (enet_peer_send(it->second, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0) {
            enet_packet_destroy(packet);
            return false;
        }
        enet_host_flush(host_);
        return true;
    }

    bool poll(LinkEvent& out, int ms) override {
        std::lock_guard lock(mutex_);
        drain(0);
        if (arrived_.empty() && ms > 0) drain(ms);
        if (arrived_.empty()) return false;
        out = std::move(arrived_.front());
        arrived_.pop_front();
        return true;
    }

    void disconnect(std::uint32_t id) override {
        std::lock_guard lock(mutex_);
        auto it = peers_.find(id);
        if (it == peers_.end()) return;
        std::erase_if(arrived_, [&](const LinkEvent& e) { return e.peer == id; });
        it->second->data = nullptr;
        enet_peer_disconnect_now(it->second, kGoodbye);
        peers_.erase(it);
    }

    NetEndpoint endpoint(std::uint32_t id) const override {
        std::lock_guard lock(mutex_);
        auto it = peers_.find(id);
        if (it == peers_.end()) return {};
        return {ntohl(it->second->address.host), it->second->address.port};
    }

    void answerQueries(std::vector<std::uint8_t> query, std::vector<std::uint8_t> answer) override {
        std::lock_guard lock(mutex_);
        query_ = std::move(query);
        answer_ = std::move(answer);
    }

private:
    // Services the transport (acknowledgements, keep-alives, arrivals) until
    // nothing is left, waiting up to `ms` for the first event; what arrives
    // waits in order for poll. The caller holds the mutex.
    void drain(int ms) {
        // Told before the transport sees the time jump and ends the connections.
        if (std::chrono::steady_clock::now() - lastDrain_ > kAwayAfter && !peers_.empty())
            arrived_.push_back({LinkEvent::Kind::Away, 0, {}});
        ENetEvent event;
        for (;;) {
            const int got = enet_host_service(host_, &event, static_cast<enet_uint32>(ms < 0 ? 0 : ms));
            lastDrain_ = std::chrono::steady_clock::now();
            if (got <= 0) return;
            ms = 0;
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                // The handshake set the throttle from the other side's wishes.
                keepUnreliablePackets(event.peer);
                arrived_.push_back({LinkEvent::Kind::Connected, adopt(event.peer), {}});
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                const std::uint32_t id = idOf(event.peer);
                if (id)
                    arrived_.push_back({LinkEvent::Kind::Received, id,
                                        std::vector<std::uint8_t>(event.packet->data,
                                                                  event.packet->data + event.packet->dataLength)});
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const std::uint32_t id = idOf(event.peer);
                peers_.erase(id);
                event.peer->data = nullptr;
                if (id) arrived_.push_back({LinkEvent::Kind::Disconnected, id, {}, event.data == kGoodbye});
                break;
            }
            case ENET_EVENT_TYPE_NONE: return;
            }
        }
    }

    // The others must hear from this machine while the program does something
    // long (a scene loading), or they take it for gone.
    void keepAlive() {
        while (!stopping_) {
            std::this_thread::sleep_for(kKeepAlivePeriod);
            std::lock_guard lock(mutex_);
            drain(0);
        }
    }

    static int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
        const EnetLink* found = nullptr;
        {
            std::lock_guard lock(linksMutex);
            auto it = linksByHost().find(host);
            if (it != linksByHost().end()) found = it->second;
        }
        if (!found) return 0;
        const EnetLink& link = *found;
        if (link.query_.empty() || host->receivedDataLength != link.query_.size() ||
            !std::equal(link.query_.begin(), link.query_.end(), host->receivedData))
            return 0;
        if (!link.answer_.empty()) {
            ENetBuffer buffer{};
            buffer.data = const_cast<std::uint8_t*>(link.answer_.data());
            buffer.dataLength = link.answer_.size();
            enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        }
        return 1;
    }

    std::uint32_t adopt(ENetPeer* peer) {
        if (std::uint32_t id = idOf(peer)) return id;
        const std::uint32_t id = ++lastId_;
        peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        peers_[id] = peer;
        enet_peer_ping_interval(peer, kPingMs);
        enet_peer_timeout(peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
        return id;
    }
    // The transport drops unreliable packets at random whenever the round
    // trip jitters, even on loopback: a game's aim updates are a few dozen
    // bytes at a few dozen hertz, far from congesting anything, so they all go.
    static void keepUnreliablePackets(ENetPeer* peer) {
        peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
        peer->packetThrottleDeceleration = 0;
    }
    static std::uint32_t idOf(ENetPeer* peer) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(peer->data));
    }

    ENetHost* host_;
    std::int32_t port_ = 0;
    std::uint32_t lastId_ = 0;
    std::unordered_map<std::uint32_t, ENetPeer*> peers_;
    std::vector<std::uint8_t> query_, answer_;
    std::deque<LinkEvent> arrived_;
    std::chrono::steady_clock::time_point lastDrain_ = std::chrono::steady_clock::now();
    mutable std::mutex mutex_;
    std::atomic<bool> stopping_{false};
    std::thread keeper_;
};

}  // namespace

std::unique_ptr<SessionLink> SessionLink::open(std::int32_t port) {
    if (!initialised() || port < 0 || port > 65535) return nullptr;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(port);
    ENetHost* host = enet_host_create(&address, kMaxPeers, 2, 0, 0);
    if (!host) return nullptr;
    return std::make_unique<EnetLink>(host);
}

}  // namespace trelm
