// One machine's side of a peer-to-peer session: the connections to every
// other machine, the players of all of them, and what happened since the
// program last looked, in order. Player ids carry their machine in the high
// 16 bits, so a machine can only speak for players it owns. Once hosted or
// joined, a thread of the session's own answers the other machines (a
// newcomer's greeting, departures) while the program is busy elsewhere.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commands/session_protocol.hpp"
#include "platform/session_link.hpp"

namespace trelm {

// The port a session's host listens on unless told otherwise.
inline constexpr std::int32_t kSessionPort = 24560;

struct SessionEvent {
    enum class Kind { Joined, Left, BecameHost, Lost, Message };
    Kind kind = Kind::Message;
    std::int32_t player = 0;  // Joined, Left
    GameMessage message;      // Message
};

struct SessionPlayer {
    std::int32_t id = 0;
    std::string name;
    bool local = false;
};

class NetSession {
public:
    static std::unique_ptr<NetSession> host(const std::string& name, std::int32_t port);
    // Asks the machine at `at` for its session; joins only when the name
    // matches exactly. Listens on `at`'s port too when it is free, so that
    // this machine can be found there once it hosts. Returns once every
    // member has told its players; null when any member refuses or does not
    // answer within 3 seconds.
    static std::unique_ptr<NetSession> join(const std::string& name, const NetEndpoint& at);

    ~NetSession();
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    bool isHost() const;
    // Set once every other machine fell silent at the same moment: this
    // machine lost the network, not the others. Nothing more is sent.
    bool lost() const;
    // Where this machine listens for the others.
    std::int32_t port() const { return link_->port(); }
    std::map<std::int32_t, SessionPlayer> players() const;

    // The new player's id, or 0.
    std::int32_t createPlayer(const std::string& name);
    void deletePlayer(std::int32_t id);
    bool send(const GameMessage& message, bool reliable);
    // Handles what arrived; next() and the session's thread do this too.
    void service();
    // Handles what arrived, then the next event, in the order they arrived.
    std::optional<SessionEvent> next();

private:
    struct Machine {
        std::uint32_t id = 0;
        std::uint32_t peer = 0;
        NetEndpoint listen;
        bool ready = false;  // has told its players
        std::size_t queued = 0;
    };

    explicit NetSession(std::unique_ptr<SessionLink> link) : link_(std::move(link)) {}
    bool awaitJoin(const std::string& name, const NetEndpoint& at);
    // Starts the session's thread; until then only the caller touches it.
    void keepServicing();
    bool hosting() const { return hostMachine_ == machine_; }
    void pump(int ms);
    void handle(const LinkEvent& event);
    void handlePending(std::uint32_t peer, const SessionPacket& packet);
    void handleMember(Machine& from, const SessionPacket& packet);
    void machinesLost(const std::vector<std::uint32_t>& machines);
    // A new host names the machines it took over from.
    void takeDeparture(const Machine& from, const std::vector<std::uint32_t>& departed);
    void retryDeparture();
    void settleSilent();
    // Whether a member other than `except` was heard lately.
    bool otherMemberHeard(std::uint32_t except) const;
    void loseSession(const std::string& why);
    void log(const std::string& text) const;
    // Hosts tell the local network about their session.
    void answerDiscovery();
    void learn(const PlayerEntry& player, std::uint32_t owner);
    std::map<std::int32_t, SessionPlayer>::iterator forgetRemote(std::map<std::int32_t, SessionPlayer>::iterator player);
    // Drops the queued announcement of a player (of every player for 0); how many went.
    std::size_t forgetAnnouncement(std::int32_t player);
    void sendTo(const Machine& m, const SessionPacket& packet, bool reliable = true);
    void broadcast(const SessionPacket& packet, bool reliable = true);
    std::vector<PlayerEntry> localPlayers() const;
    Machine* machineByPeer(std::uint32_t peer);

    std::unique_ptr<SessionLink> link_;
    std::string name_;
    std::uint32_t machine_ = 0;
    std::uint32_t hostMachine_ = 0;
    std::uint32_t lastMachine_ = 0;
    bool hostReported_ = false;
    std::uint16_t lastPlayer_ = 0;
    std::map<std::uint32_t, Machine> machines_;  // others, by id
    std::map<std::uint32_t, bool> pending_;      // connected peers not yet members
    // Members that stopped answering, held back briefly: when all of them go
    // at once, the fault is this machine's.
    std::vector<std::uint32_t> silent_;
    std::chrono::steady_clock::time_point firstSilent_;
    std::set<std::uint32_t> departed_;  // machine ids never to be taken again
    // A new host's word on departures this machine could not take yet.
    struct PendingDeparture {
        std::uint32_t from = 0;
        std::vector<std::uint32_t> departed;
        std::chrono::steady_clock::time_point since;
    };
    std::optional<PendingDeparture> pendingDeparture_;
    bool lost_ = false;
    std::map<std::int32_t, SessionPlayer> players_;
    std::deque<std::pair<std::uint32_t, SessionEvent>> events_;  // with the machine it came from
    // Join in progress: the host's peer, what it answered, the members to greet.
    std::uint32_t joinPeer_ = 0;
    bool joinRefused_ = false;
    // While joining: a member whose connection failed before it answered.
    std::uint32_t joinUnreachable_ = 0;
    std::optional<std::string> offeredName_;
    // Guards everything above between the program and the session's thread.
    mutable std::mutex mutex_;
    std::atomic<bool> stopping_{false};
    std::thread keeper_;
};

}  // namespace trelm
