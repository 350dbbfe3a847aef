#include "platform/session_link.hpp"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

namespace trelm {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kMaxPeers = 64;
// Connections from one address: a few machines behind one router, not a flood.
constexpr std::size_t kPeersPerAddress = 16;
constexpr std::size_t kMaxPacket = 64 * 1024;
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kUnreliableChannel = 1;
// An idle connection is pinged this often, so a live machine is heard several
// times within the silence that starts the question.
constexpr enet_uint32 kPingMs = 100;
// The transport's own time-out stays far behind the question's verdict: it
// only ends handshakes that never complete and connections that answer the
// question but carry nothing.
constexpr enet_uint32 kTransportTimeoutMs = 5000;
// Sent with every goodbye, and to a machine let go for its silence (which
// learns it when it wakes); a connection that times out reports 0.
constexpr enet_uint32 kGoodbye = 0x6F6F6462;
constexpr enet_uint32 kLetGo = 0x6F67746C;
// How often the endpoint answers the others while the program is busy
// elsewhere (loading a scene takes longer than the others wait).
constexpr auto kKeepAlivePeriod = milliseconds(20);
// Unserviced for this long, this endpoint may have been let go: the last
// thing the others heard from it can be a ping period older than the stall,
// and their question goes unanswered meanwhile.
constexpr auto kStallMs = milliseconds(kLinkSilenceMs / 2);
// The question is asked again this often until an answer comes, and waits
// for at least this long plus a few round trips.
constexpr auto kAskEvery = milliseconds(50);
constexpr auto kAnswerWaitMin = milliseconds(200);
constexpr auto kAnswerWaitMax = milliseconds(1000);
// Addresses let go for their silence are remembered this long, to tell them
// so when they ask.
constexpr auto kRememberLetGo = std::chrono::seconds(60);
constexpr std::size_t kMaxLetGo = 64;

// The question "do you still have this connection from this address?" (a
// number to match the answer, and the connection's id, which both sides
// share) and its answer travel outside the transport, on its socket. Neither can be taken
// for a transport packet: those never start with these bytes and length.
constexpr std::array<std::uint8_t, 6> kAskTag{0xFE, 't', 'r', 'l', 'm', '?'};
constexpr std::array<std::uint8_t, 6> kAnswerTag{0xFE, 't', 'r', 'l', 'm', '!'};
constexpr std::size_t kAskSize = kAskTag.size() + 4 + 4;
constexpr std::size_t kAnswerSize = kAnswerTag.size() + 4 + 1;
enum class Answer : std::uint8_t { Connected = 1, LetYouGo = 2, Unknown = 3 };

bool initialised() {
    static const bool ok = enet_initialize() == 0;
    return ok;
}

bool sameAddress(const ENetAddress& a, const ENetAddress& b) { return a.host == b.host && a.port == b.port; }

template <std::size_t N>
bool tagged(const std::uint8_t* data, std::size_t size, std::size_t expected, const std::array<std::uint8_t, N>& tag) {
    return size == expected && std::equal(tag.begin(), tag.end(), data);
}

std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void writeU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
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
    explicit EnetLink(ENetHost* host) : host_(host), lastNonce_(std::random_device{}()) {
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
        for (auto& [id, c] : connections_) enet_peer_disconnect_now(c.peer, kGoodbye);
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
        auto it = connections_.find(id);
        if (it == connections_.end()) return false;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                                reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return false;
        if (enet_peer_send(it->second.peer, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0) {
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
        auto it = connections_.find(id);
        if (it == connections_.end()) return;
        std::erase_if(arrived_, [&](const LinkEvent& e) { return e.peer == id; });
        it->second.peer->data = nullptr;
        enet_peer_disconnect_now(it->second.peer, kGoodbye);
        connections_.erase(it);
    }

    NetEndpoint endpoint(std::uint32_t id) const override {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(id);
        if (it == connections_.end()) return {};
        return {ntohl(it->second.peer->address.host), it->second.peer->address.port};
    }

    int quietMs(std::uint32_t id) const override {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(id);
        if (it == connections_.end()) return -1;
        return static_cast<int>(std::chrono::duration_cast<milliseconds>(Clock::now() - it->second.heard).count());
    }

    void answerQueries(std::vector<std::uint8_t> query, std::vector<std::uint8_t> answer) override {
        std::lock_guard lock(mutex_);
        query_ = std::move(query);
        answer_ = std::move(answer);
    }

private:
    struct Connection {
        ENetPeer* peer = nullptr;
        // When the other side last answered anything (the transport counts
        // acknowledgements; a connection counts as heard when it opens).
        Clock::time_point heard = Clock::now();
        enet_uint32 lastReceiveTime = 0;
        // The question under way: asked since `asked`, last sent at `askedAgain`.
        bool asking = false;
        // Asked after a stall of this endpoint: only an answer settles it,
        // since what the transport held meanwhile counts as heard.
        bool answerNeeded = false;
        std::uint32_t nonce = 0;
        Clock::time_point asked, askedAgain;
        // Not asked again before this, after the other side said it has us.
        Clock::time_point calmUntil;
    };
    struct Arrived {
        ENetAddress from;
        std::uint32_t nonce;
        Answer answer;
    };

    // Services the transport (acknowledgements, keep-alives, arrivals) until
    // nothing is left, waiting up to `ms` for the first event; what arrives
    // waits in order for poll. The caller holds the mutex.
    void drain(int ms) {
        const Clock::time_point before = Clock::now();
        const bool stalled = before - lastDrain_ >= kStallMs;
        if (stalled)
            for (auto& [id, c] : connections_)
                if (c.peer->state == ENET_PEER_STATE_CONNECTED) ask(c, before, true);
        ENetEvent event;
        for (;;) {
            const int got = enet_host_service(host_, &event, static_cast<enet_uint32>(ms < 0 ? 0 : ms));
            lastDrain_ = Clock::now();
            if (got <= 0) break;
            ms = 0;
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                // The handshake set the throttle from the other side's wishes.
                keepUnreliablePackets(event.peer);
                {
                    const std::uint32_t id = adopt(event.peer);
                    connections_[id].heard = lastDrain_;
                    arrived_.push_back({LinkEvent::Kind::Connected, id, {}});
                }
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                const std::uint32_t id = idOf(event.peer);
                if (auto it = connections_.find(id); it != connections_.end()) {
                    it->second.heard = lastDrain_;
                    arrived_.push_back({LinkEvent::Kind::Received, id,
                                        std::vector<std::uint8_t>(event.packet->data,
                                                                  event.packet->data + event.packet->dataLength)});
                }
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const std::uint32_t id = idOf(event.peer);
                connections_.erase(id);
                event.peer->data = nullptr;
                // The transport's own time-out, seen first thing after a
                // stall, means this endpoint was away for seconds: the others
                // let it go long since.
                const LinkEvent::End end = event.data == kGoodbye              ? LinkEvent::End::Goodbye
                                           : event.data == kLetGo || stalled ? LinkEvent::End::DroppedUs
                                                                               : LinkEvent::End::Silent;
                if (id) arrived_.push_back({LinkEvent::Kind::Disconnected, id, {}, end});
                break;
            }
            case ENET_EVENT_TYPE_NONE: break;
            }
        }
        settleQuestions(lastDrain_);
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

    // ---- the question to a silent machine ----

    void ask(Connection& c, Clock::time_point now, bool answerNeeded) {
        if (!c.asking) {
            c.asking = true;
            c.asked = now;
            c.nonce = ++lastNonce_;
        }
        c.answerNeeded = c.answerNeeded || answerNeeded;
        c.askedAgain = now;
        std::array<std::uint8_t, kAskSize> bytes{};
        std::copy(kAskTag.begin(), kAskTag.end(), bytes.begin());
        writeU32(bytes.data() + kAskTag.size(), c.nonce);
        writeU32(bytes.data() + kAskTag.size() + 4, c.peer->connectID);
        sendOutside(c.peer->address, bytes.data(), bytes.size());
    }

    void sendOutside(const ENetAddress& to, const std::uint8_t* data, std::size_t size) {
        ENetBuffer buffer{};
        buffer.data = const_cast<std::uint8_t*>(data);
        buffer.dataLength = size;
        enet_socket_send(host_->socket, &to, &buffer, 1);
    }

    // How long an answer may take on this connection.
    static Clock::duration answerWait(const ENetPeer* peer) {
        return std::clamp<Clock::duration>(kAnswerWaitMin + milliseconds(3 * peer->roundTripTime), kAnswerWaitMin,
                                           kAnswerWaitMax);
    }

    void settleQuestions(Clock::time_point now) {
        for (const Arrived& a : answers_) takeAnswer(a, now);
        answers_.clear();
        std::erase_if(letGo_, [&](const auto& entry) { return now - entry.second > kRememberLetGo; });
        for (auto it = connections_.begin(); it != connections_.end();) {
            Connection& c = it->second;
            if (c.peer->lastReceiveTime != c.lastReceiveTime) {
                c.lastReceiveTime = c.peer->lastReceiveTime;
                c.heard = now;
            }
            if (c.peer->state != ENET_PEER_STATE_CONNECTED) {
                ++it;
                continue;
            }
            if (c.asking && !c.answerNeeded && c.heard > c.asked) c.asking = false;
            if (!c.asking) {
                if (now - c.heard >= milliseconds(kLinkSilenceMs) && now >= c.calmUntil) ask(c, now, false);
                ++it;
                continue;
            }
            if (now - c.asked < answerWait(c.peer)) {
                if (now - c.askedAgain >= kAskEvery) ask(c, now, false);
                ++it;
                continue;
            }
            // Asked after a stall and heard since (what the socket held
            // through the stall aside): it kept this machine.
            const bool stallAsked = c.answerNeeded;
            c.asking = c.answerNeeded = false;
            if (stallAsked && c.heard - c.asked >= 2 * milliseconds(kPingMs) &&
                now - c.heard < milliseconds(kLinkSilenceMs)) {
                ++it;
                continue;
            }
            // Nobody answered: the machine is gone, or frozen; a frozen one
            // learns it was let go when it wakes.
            rememberLetGo(c.peer->address, now);
            const std::uint32_t id = it->first;
            c.peer->data = nullptr;
            enet_peer_disconnect_now(c.peer, kLetGo);
            it = connections_.erase(it);
            arrived_.push_back({LinkEvent::Kind::Disconnected, id, {},
                                stallAsked ? LinkEvent::End::SilentAfterStall : LinkEvent::End::Silent});
        }
    }

    void takeAnswer(const Arrived& a, Clock::time_point now) {
        for (auto it = connections_.begin(); it != connections_.end(); ++it) {
            Connection& c = it->second;
            if (!c.asking || c.nonce != a.nonce || !sameAddress(c.peer->address, a.from)) continue;
            c.asking = c.answerNeeded = false;
            if (a.answer == Answer::Connected) {
                c.calmUntil = now + milliseconds(kLinkSilenceMs);
                return;
            }
            const std::uint32_t id = it->first;
            c.peer->data = nullptr;
            enet_peer_reset(c.peer);
            connections_.erase(it);
            arrived_.push_back({LinkEvent::Kind::Disconnected, id, {},
                                a.answer == Answer::LetYouGo ? LinkEvent::End::DroppedUs : LinkEvent::End::Goodbye});
            return;
        }
    }

    void rememberLetGo(const ENetAddress& address, Clock::time_point now) {
        std::erase_if(letGo_, [&](const auto& entry) { return sameAddress(entry.first, address); });
        if (letGo_.size() >= kMaxLetGo) letGo_.pop_front();
        letGo_.emplace_back(address, now);
    }

    // What this endpoint has of the connection `connectId` from `from` (one
    // still being set up counts: the asker may have finished its half first).
    Answer answerFor(const ENetAddress& from, std::uint32_t connectId) const {
        for (const ENetPeer* p = host_->peers; p < host_->peers + host_->peerCount; ++p)
            if (p->state != ENET_PEER_STATE_DISCONNECTED && p->state != ENET_PEER_STATE_ZOMBIE &&
                sameAddress(p->address, from) && p->connectID == connectId)
                return Answer::Connected;
        for (const auto& [address, when] : letGo_)
            if (sameAddress(address, from)) return Answer::LetYouGo;
        return Answer::Unknown;
    }

    // Datagrams outside the transport: the discovery query, and the question
    // and its answer. Runs inside the transport's service, under the mutex.
    static int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
        EnetLink* found = nullptr;
        {
            std::lock_guard lock(linksMutex);
            auto it = linksByHost().find(host);
            if (it != linksByHost().end()) found = it->second;
        }
        return found ? found->interceptDatagram(host->receivedData, host->receivedDataLength, host->receivedAddress)
                     : 0;
    }

    int interceptDatagram(const std::uint8_t* data, std::size_t size, const ENetAddress& from) {
        if (tagged(data, size, kAskSize, kAskTag)) {
            std::array<std::uint8_t, kAnswerSize> bytes{};
            std::copy(kAnswerTag.begin(), kAnswerTag.end(), bytes.begin());
            std::copy(data + kAskTag.size(), data + kAskTag.size() + 4, bytes.begin() + kAnswerTag.size());
            bytes.back() = static_cast<std::uint8_t>(answerFor(from, readU32(data + kAskTag.size() + 4)));
            sendOutside(from, bytes.data(), bytes.size());
            return 1;
        }
        if (tagged(data, size, kAnswerSize, kAnswerTag)) {
            const std::uint8_t answer = data[kAnswerSize - 1];
            if (answer >= 1 && answer <= 3 && answers_.size() < kMaxPeers)
                answers_.push_back({from, readU32(data + kAskTag.size()), static_cast<Answer>(answer)});
            return 1;
        }
        if (query_.empty() || size != query_.size() || !std::equal(query_.begin(), query_.end(), data)) return 0;
        if (!answer_.empty()) sendOutside(from, answer_.data(), answer_.size());
        return 1;
    }

    std::uint32_t adopt(ENetPeer* peer) {
        if (std::uint32_t id = idOf(peer)) return id;
        const std::uint32_t id = ++lastId_;
        peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        Connection& c = connections_[id];
        c.peer = peer;
        c.lastReceiveTime = peer->lastReceiveTime;
        enet_peer_ping_interval(peer, kPingMs);
        enet_peer_timeout(peer, 0, kTransportTimeoutMs, kTransportTimeoutMs);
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
    std::uint32_t lastNonce_ = 0;
    std::unordered_map<std::uint32_t, Connection> connections_;
    std::vector<Arrived> answers_;
    std::deque<std::pair<ENetAddress, Clock::time_point>> letGo_;
    std::vector<std::uint8_t> query_, answer_;
    std::deque<LinkEvent> arrived_;
    Clock::time_point lastDrain_ = Clock::now();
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
