#include "commands/net_session.hpp"

#include <algorithm>
#include <cstdio>

#include "commands/socket_wait.hpp"
#include "platform/environment.hpp"

namespace trelm {

namespace {

// How long each step of a join waits for its answer. A lost handshake is
// sent again after 0.5, 1.5 and 3.5 s: this outlasts three losses in a row,
// and the link gives up on a machine that never answers at about this time.
constexpr std::int32_t kJoinMs = 5000;
constexpr int kSliceMs = 20;
// Game messages one machine may have waiting for the program; more are a flood.
constexpr std::size_t kMaxQueuedPerMachine = 4096;
constexpr std::uint32_t kMaxMachine = 0x7FFF;  // player ids stay positive
// A member heard within this long shows that this machine still has the
// network, so the members that fell silent are gone rather than this one.
constexpr int kHeardMs = kLinkSilenceMs / 2;
// How long silent members wait for a verdict on the others when none of them
// is heard either: one fault silences every connection within about a ping
// period and the time the question takes.
constexpr auto kSilenceGrace = std::chrono::milliseconds(kLinkSilenceMs);
// How long a new host's word on departures waits for this machine to stop
// hearing them too.
constexpr auto kDepartureWait = std::chrono::milliseconds(2 * kLinkSilenceMs);
// Ids a new host skips: the old one may have handed some out just before it
// went, to machines still on their way here.
constexpr std::uint32_t kMigrationIdGap = 16;

SessionPacket packet(PacketKind kind) {
    SessionPacket p;
    p.kind = kind;
    return p;
}

std::uint32_t ownerOf(std::int32_t player) { return static_cast<std::uint32_t>(player) >> 16; }

const char* endName(LinkEvent::End end) {
    switch (end) {
    case LinkEvent::End::Goodbye: return "said goodbye";
    case LinkEvent::End::Silent: return "fell silent";
    case LinkEvent::End::DroppedUs: return "let this machine go";
    case LinkEvent::End::SilentAfterStall: return "did not answer after this machine's stall";
    }
    return "";
}

std::string idList(const std::vector<std::uint32_t>& ids) {
    std::string text;
    for (std::uint32_t id : ids) text += (text.empty() ? "" : " ") + std::to_string(id);
    return text;
}

}  // namespace

// With TRELM_SESSION_LOG set, what the session decided and why goes to the
// standard error, one line each: what happened on a real network shows there.
void NetSession::log(const std::string& text) const {
    static const bool on = !environmentVariable("TRELM_SESSION_LOG").value_or("").empty();
    if (!on) return;
    // The system's steady clock: lines of machines on one computer compare.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::fprintf(stderr, "session %u at %lld ms: %s\n", machine_, static_cast<long long>(ms.count()), text.c_str());
}

std::unique_ptr<NetSession> NetSession::host(const std::string& name, std::int32_t port) {
    auto link = SessionLink::open(port);
    if (!link) return nullptr;
    std::unique_ptr<NetSession> s(new NetSession(std::move(link)));
    s->name_ = name;
    s->machine_ = s->hostMachine_ = s->lastMachine_ = 1;
    s->hostReported_ = true;  // it was the host from the start
    s->answerDiscovery();
    s->keepServicing();
    return s;
}

std::unique_ptr<NetSession> NetSession::join(const std::string& name, const NetEndpoint& at) {
    // The session's port on this machine belongs to the session's host, when
    // that is here too (and may not have opened it yet).
    const bool here = (at.ip >> 24) == 127 || std::ranges::count(localAddresses(), at.ip) > 0;
    std::unique_ptr<SessionLink> link = here ? nullptr : SessionLink::open(at.port);
    if (!link) link = SessionLink::open(0);
    if (!link) return nullptr;
    std::unique_ptr<NetSession> s(new NetSession(std::move(link)));
    if (!s->awaitJoin(name, at)) return nullptr;
    s->keepServicing();
    return s;
}

NetSession::~NetSession() {
    stopping_ = true;
    if (keeper_.joinable()) keeper_.join();
}

void NetSession::keepServicing() {
    keeper_ = std::thread([this] {
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
            const std::lock_guard lock(mutex_);
            pump(0);
        }
    });
}

bool NetSession::isHost() const {
    const std::lock_guard lock(mutex_);
    return hosting();
}

bool NetSession::lost() const {
    const std::lock_guard lock(mutex_);
    return lost_;
}

std::map<std::int32_t, SessionPlayer> NetSession::players() const {
    const std::lock_guard lock(mutex_);
    return players_;
}

void NetSession::service() {
    const std::lock_guard lock(mutex_);
    pump(0);
}

bool NetSession::awaitJoin(const std::string& name, const NetEndpoint& at) {
    joinPeer_ = link_->connect(at);
    if (!joinPeer_) return false;
    auto waitFor = [&](const Deadline& deadline, auto done) {
        for (;;) {
            pump(kSliceMs);
            if (done() || joinRefused_) return done();
            if (deadline.remaining() == 0) return false;
            keepResponsive();
        }
    };
    if (!waitFor(Deadline(kJoinMs), [&] { return offeredName_.has_value(); }) || *offeredName_ != name) {
        log(offeredName_ ? "join: another game there" : "join: no session answered");
        return false;
    }
    name_ = name;  // told to newcomers once this machine hosts
    SessionPacket join = packet(PacketKind::Join);
    join.name = name;
    join.port = static_cast<std::uint16_t>(link_->port());
    link_->send(joinPeer_, encodePacket(join), true);
    if (!waitFor(Deadline(kJoinMs), [&] { return machine_ != 0; })) {
        log("join: the host did not welcome this machine");
        return false;
    }
    // Every member greeted answers with its players. One that does not, or
    // whose connection fails first, fails the join: the others would count
    // this machine in while that one never heard of it, and the next host
    // election would split the session. One that says goodbye meanwhile has
    // left every machine's session, and is not waited for.
    auto answered = [&](const auto& m) { return m.second.ready; };
    const bool all = waitFor(Deadline(kJoinMs), [&] {
        return joinUnreachable_ != 0 || std::ranges::all_of(machines_, answered);
    });
    if (joinRefused_) {
        log("join: a member refused this machine");
        return false;
    }
    if (joinUnreachable_ != 0) {
        log("join: machine " + std::to_string(joinUnreachable_) + " could not be reached");
        return false;
    }
    if (!all) {
        for (const auto& [id, m] : machines_)
            if (!m.ready) log("join: machine " + std::to_string(id) + " did not answer");
        return false;
    }
    joinPeer_ = 0;
    return true;
}

void NetSession::pump(int ms) {
    LinkEvent event;
    while (link_->poll(event, ms)) {
        handle(event);
        ms = 0;
    }
    settleSilent();
}

NetSession::Machine* NetSession::machineByPeer(std::uint32_t peer) {
    for (auto& [id, m] : machines_)
        if (m.peer == peer) return &m;
    return nullptr;
}

void NetSession::handle(const LinkEvent& event) {
    if (lost_) {
        if (event.kind == LinkEvent::Kind::Connected) link_->disconnect(event.peer);
        return;
    }
    Machine* member = machineByPeer(event.peer);
    switch (event.kind) {
    case LinkEvent::Kind::Connected:
        if (member) {
            SessionPacket hello = packet(PacketKind::Hello);
            hello.machine = machine_;
            hello.port = static_cast<std::uint16_t>(link_->port());
            sendTo(*member, hello);
        } else if (event.peer == joinPeer_) {
            link_->send(joinPeer_, encodePacket(packet(PacketKind::Enumerate)), true);
        } else {
            pending_[event.peer] = true;
        }
        return;
    case LinkEvent::Kind::Disconnected:
        if (member) log("machine " + std::to_string(member->id) + " " + endName(event.end));
        if (member && joinPeer_ && machine_ != 0 && !member->ready && event.end != LinkEvent::End::Goodbye)
            joinUnreachable_ = member->id;
        if (member && event.end == LinkEvent::End::DroppedUs) {
            // The others let this machine go; carrying on alone would split the game.
            loseSession("let go by machine " + std::to_string(member->id));
            return;
        }
        if (member && event.end == LinkEvent::End::SilentAfterStall && !otherMemberHeard(member->id)) {
            // Nobody answered after this machine's stall: the others let it go.
            loseSession("nobody heard after a stall");
            return;
        }
        if (member && event.end == LinkEvent::End::Goodbye) {
            machinesLost({member->id});
        } else if (member) {
            if (silent_.empty()) firstSilent_ = std::chrono::steady_clock::now();
            member->peer = 0;
            silent_.push_back(member->id);
        }
        pending_.erase(event.peer);
        if (event.peer == joinPeer_ && machine_ == 0) joinRefused_ = true;
        return;
    case LinkEvent::Kind::Received:
        break;
    }
    const std::optional<SessionPacket> packet = decodePacket(event.data);
    if (member) {
        if (packet) handleMember(*member, *packet);
        return;
    }
    if (event.peer == joinPeer_ && packet) {
        if (packet->kind == PacketKind::SessionInfo && !offeredName_) {
            offeredName_ = packet->name;
        } else if (packet->kind == PacketKind::Refuse) {
            joinRefused_ = true;
        } else if (packet->kind == PacketKind::Welcome && machine_ == 0 && packet->machine != 0 &&
                   packet->machine <= kMaxMachine && packet->host != 0 && packet->host != packet->machine) {
            machine_ = packet->machine;
            hostMachine_ = packet->host;
            lastMachine_ = std::max(machine_, hostMachine_);
            const NetEndpoint hostAt = link_->endpoint(joinPeer_);
            machines_[hostMachine_] = Machine{hostMachine_, joinPeer_, hostAt, true, 0};
            for (const PlayerEntry& p : packet->players) learn(p, hostMachine_);
            for (const MachineEntry& m : packet->machines) {
                if (m.machine == 0 || m.machine == machine_ || machines_.count(m.machine)) continue;
                // A member on the host's own computer is seen there on loopback:
                // from here it is at the host's address.
                const bool hostsComputer = (m.ip >> 24) == 127 && (hostAt.ip >> 24) != 127;
                const NetEndpoint at{hostsComputer ? hostAt.ip : m.ip, m.port};
                const std::uint32_t peer = link_->connect(at);
                if (!peer) continue;
                machines_[m.machine] = Machine{m.machine, peer, at, false, 0};
                lastMachine_ = std::max(lastMachine_, m.machine);
            }
        }
        return;
    }
    if (pending_.count(event.peer)) {
        if (packet) {
            handlePending(event.peer, *packet);
        } else {
            pending_.erase(event.peer);
            link_->disconnect(event.peer);
        }
    }
}

void NetSession::handlePending(std::uint32_t peer, const SessionPacket& p) {
    auto refuse = [&] {
        link_->send(peer, encodePacket(packet(PacketKind::Refuse)), true);
        pending_.erase(peer);
        link_->disconnect(peer);
    };
    switch (p.kind) {
    case PacketKind::Enumerate: {
        if (!hosting()) return refuse();
        SessionPacket info = packet(PacketKind::SessionInfo);
        info.name = name_;
        link_->send(peer, encodePacket(info), true);
        return;
    }
    case PacketKind::Join: {
        if (!hosting() || p.name != name_ || lastMachine_ >= kMaxMachine || p.port == 0) return refuse();
        SessionPacket welcome = packet(PacketKind::Welcome);
        welcome.machine = ++lastMachine_;
        welcome.host = machine_;
        for (const auto& [id, m] : machines_)
            if (m.ready && m.peer) welcome.machines.push_back({id, m.listen.ip, static_cast<std::uint16_t>(m.listen.port)});
        welcome.players = localPlayers();
        link_->send(peer, encodePacket(welcome), true);
        // Newcomers reach a member where its packets come from: that is where
        // it listens, or, behind an address translator, the only place it can be reached.
        machines_[welcome.machine] = Machine{welcome.machine, peer, link_->endpoint(peer), true, 0};
        pending_.erase(peer);
        return;
    }
    case PacketKind::Hello: {
        // Newcomers always get ids above every machine's, the host's included;
        // an id at or below the host's would win the next election unearned.
        if (p.machine <= hostMachine_ || p.machine > kMaxMachine || p.machine == machine_ ||
            machines_.count(p.machine) || departed_.count(p.machine) || p.port == 0)
            return refuse();
        machines_[p.machine] = Machine{p.machine, peer, link_->endpoint(peer), true, 0};
        lastMachine_ = std::max(lastMachine_, p.machine);
        pending_.erase(peer);
        SessionPacket roster = packet(PacketKind::Roster);
        roster.players = localPlayers();
        sendTo(machines_[p.machine], roster);
        return;
    }
    default:
        return refuse();
    }
}

void NetSession::handleMember(Machine& from, const SessionPacket& p) {
    switch (p.kind) {
    case PacketKind::Roster:
        if (from.ready) return;
        for (const PlayerEntry& player : p.players) learn(player, from.id);
        from.ready = true;
        return;
    case PacketKind::PlayerCreated:
        learn(p.players.front(), from.id);
        return;
    case PacketKind::Departed:
        takeDeparture(from, p.departed);
        return;
    case PacketKind::Refuse:
        // A member that will not have us (our id clashes with one it knows).
        if (joinPeer_) joinRefused_ = true;
        return;
    case PacketKind::PlayerDeleted: {
        auto it = players_.find(p.player);
        if (it == players_.end() || it->second.local || ownerOf(p.player) != from.id) return;
        forgetRemote(it);
        return;
    }
    case PacketKind::Game: {
        auto it = players_.find(p.game.from);
        // Only a machine's own players speak through it.
        if (it == players_.end() || it->second.local || ownerOf(p.game.from) != from.id) return;
        if (from.queued >= kMaxQueuedPerMachine) return;
        ++from.queued;
        events_.push_back({from.id, SessionEvent{SessionEvent::Kind::Message, 0, p.game}});
        return;
    }
    default:
        return;
    }
}

void NetSession::learn(const PlayerEntry& player, std::uint32_t owner) {
    if (player.id <= 0 || ownerOf(player.id) != owner || players_.count(player.id)) return;
    players_[player.id] = SessionPlayer{player.id, player.name, false};
    // Announced in arrival order with the messages: after those received before it.
    events_.push_back({0, SessionEvent{SessionEvent::Kind::Joined, player.id, {}}});
}

std::map<std::int32_t, SessionPlayer>::iterator NetSession::forgetRemote(
    std::map<std::int32_t, SessionPlayer>::iterator player) {
    // A player the program never heard of leaves without a word.
    if (forgetAnnouncement(player->first) == 0)
        events_.push_back({0, SessionEvent{SessionEvent::Kind::Left, player->first, {}}});
    return players_.erase(player);
}

std::size_t NetSession::forgetAnnouncement(std::int32_t player) {
    return std::erase_if(events_, [player](const auto& e) {
        return e.second.kind == SessionEvent::Kind::Joined && (player == 0 || e.second.player == player);
    });
}

bool NetSession::otherMemberHeard(std::uint32_t except) const {
    for (const auto& [id, m] : machines_) {
        if (id == except || !m.peer) continue;
        const int quiet = link_->quietMs(m.peer);
        if (quiet >= 0 && quiet < kHeardMs) return true;
    }
    return false;
}

void NetSession::settleSilent() {
    if (pendingDeparture_) retryDeparture();
    if (silent_.empty() || lost_) return;
    // The silent ones no longer have a connection.
    const bool othersLeft = std::ranges::any_of(machines_, [](const auto& m) { return m.second.peer != 0; });
    const bool othersHeard = otherMemberHeard(0);
    // Everyone at once, and more than one: the others still have each other.
    // With a single other machine nobody can tell, and it counts as gone.
    if (!othersLeft && silent_.size() >= 2) return loseSession("every member fell silent");
    if (othersLeft && !othersHeard && std::chrono::steady_clock::now() - firstSilent_ < kSilenceGrace) return;
    std::vector<std::uint32_t> gone;
    gone.swap(silent_);
    machinesLost(gone);
}

void NetSession::answerDiscovery() {
    link_->answerQueries(encodeDiscoveryQuery(),
                         encodeDiscoveryReply({name_, static_cast<std::uint16_t>(link_->port())}));
}

void NetSession::loseSession(const std::string& why) {
    if (lost_) return;
    log("session lost: " + why);
    lost_ = true;
    silent_.clear();
    pendingDeparture_.reset();
    link_->answerQueries(encodeDiscoveryQuery(), {});
    for (auto& [id, m] : machines_)
        if (m.peer) link_->disconnect(m.peer);
    machines_.clear();
    for (const auto& [peer, unused] : pending_) link_->disconnect(peer);
    pending_.clear();
    std::erase_if(players_, [](const auto& p) { return !p.second.local; });
    forgetAnnouncement(0);
    events_.push_back({0, SessionEvent{SessionEvent::Kind::Lost, 0, {}}});
}

void NetSession::machinesLost(const std::vector<std::uint32_t>& machines) {
    if (lost_) return;
    bool hostGone = false;
    for (std::uint32_t machine : machines) {
        machines_.erase(machine);
        departed_.insert(machine);
        hostGone = hostGone || machine == hostMachine_;
        for (auto it = players_.begin(); it != players_.end();) {
            if (!it->second.local && ownerOf(it->first) == machine) {
                it = forgetRemote(it);
            } else {
                ++it;
            }
        }
    }
    log("machines gone: " + idList(machines));
    if (!hostGone) return;
    // The oldest machine left takes over; every machine reaches the same answer.
    hostMachine_ = machine_;
    for (const auto& [id, m] : machines_) hostMachine_ = std::min(hostMachine_, id);
    log("host now " + std::to_string(hostMachine_));
    if (hosting() && !hostReported_) {
        hostReported_ = true;
        lastMachine_ = std::min(lastMachine_ + kMigrationIdGap, kMaxMachine);
        answerDiscovery();
        events_.push_back({0, SessionEvent{SessionEvent::Kind::BecameHost, 0, {}}});
        // The others may not have judged the old host yet; what this machine
        // sends as host must not reach them before they know it is the host.
        SessionPacket departed = packet(PacketKind::Departed);
        departed.departed = machines;
        broadcast(departed);
    }
}

void NetSession::retryDeparture() {
    const PendingDeparture d = *pendingDeparture_;
    pendingDeparture_.reset();
    auto from = machines_.find(d.from);
    if (from == machines_.end() || std::chrono::steady_clock::now() - d.since > kDepartureWait) return;
    takeDeparture(from->second, d.departed);
    if (pendingDeparture_) pendingDeparture_->since = d.since;
}

void NetSession::takeDeparture(const Machine& from, const std::vector<std::uint32_t>& departed) {
    // Only the machine the departures make the host speaks for them, only of
    // the host among them, and only of machines this one has not heard lately
    // either: a member cannot talk a live host out of the session.
    if (std::ranges::find(departed, hostMachine_) == departed.end()) return;
    std::uint32_t successor = machine_;
    std::vector<std::uint32_t> gone;
    for (const auto& [id, m] : machines_) {
        if (std::ranges::find(departed, id) == departed.end()) {
            successor = std::min(successor, id);
            continue;
        }
        const int quiet = m.peer ? link_->quietMs(m.peer) : -1;
        if (m.peer && quiet >= 0 && quiet < kHeardMs) {
            // Its goodbye may have been lost on the way here: asked again
            // while this machine judges it for itself.
            if (!pendingDeparture_) {
                log("departure of " + idList(departed) + " from machine " + std::to_string(from.id) +
                    " waits: machine " + std::to_string(id) + " still heard");
                pendingDeparture_ = PendingDeparture{from.id, departed, std::chrono::steady_clock::now()};
            }
            return;
        }
        gone.push_back(id);
    }
    if (successor != from.id || gone.empty()) {
        log("departure of " + idList(departed) + " from machine " + std::to_string(from.id) + " refused");
        return;
    }
    std::erase_if(silent_, [&](std::uint32_t id) { return std::ranges::find(gone, id) != gone.end(); });
    for (std::uint32_t id : gone)
        if (const std::uint32_t peer = machines_[id].peer) link_->disconnect(peer);
    machinesLost(gone);
}

std::vector<PlayerEntry> NetSession::localPlayers() const {
    std::vector<PlayerEntry> list;
    for (const auto& [id, p] : players_)
        if (p.local) list.push_back({id, p.name});
    return list;
}

void NetSession::sendTo(const Machine& m, const SessionPacket& packet, bool reliable) {
    if (m.peer) link_->send(m.peer, encodePacket(packet), reliable);
}

void NetSession::broadcast(const SessionPacket& packet, bool reliable) {
    const std::vector<std::uint8_t> bytes = encodePacket(packet);
    for (const auto& [id, m] : machines_)
        if (m.ready && m.peer) link_->send(m.peer, bytes, reliable);
}

std::int32_t NetSession::createPlayer(const std::string& name) {
    const std::lock_guard lock(mutex_);
    if (lastPlayer_ == 0xFFFF) return 0;
    const auto id = static_cast<std::int32_t>(machine_ << 16 | ++lastPlayer_);
    players_[id] = SessionPlayer{id, name.substr(0, kMaxText), true};
    SessionPacket created = packet(PacketKind::PlayerCreated);
    created.players = {{id, players_[id].name}};
    broadcast(created);
    return id;
}

void NetSession::deletePlayer(std::int32_t id) {
    const std::lock_guard lock(mutex_);
    auto it = players_.find(id);
    if (it == players_.end()) return;
    if (it->second.local) {
        SessionPacket deleted = packet(PacketKind::PlayerDeleted);
        deleted.player = id;
        broadcast(deleted);
    }
    players_.erase(it);
}

bool NetSession::send(const GameMessage& message, bool reliable) {
    const std::lock_guard lock(mutex_);
    // A message goes whole in one packet of the link, or not at all.
    if (lost_ || message.data.size() > kMaxGameData) return false;
    auto from = players_.find(message.from);
    if (from == players_.end() || !from->second.local) return false;
    SessionPacket packet = trelm::packet(PacketKind::Game);
    packet.game = message;
    if (message.to == 0) {
        broadcast(packet, reliable);
        return true;
    }
    auto to = players_.find(message.to);
    if (to == players_.end()) return false;
    if (to->second.local) return true;  // a machine ignores its own players' messages
    auto owner = machines_.find(ownerOf(message.to));
    if (owner == machines_.end()) return false;
    sendTo(owner->second, packet, reliable);
    return true;
}

std::optional<SessionEvent> NetSession::next() {
    const std::lock_guard lock(mutex_);
    pump(0);
    if (events_.empty()) return std::nullopt;
    auto [machine, event] = std::move(events_.front());
    events_.pop_front();
    if (auto it = machines_.find(machine); it != machines_.end() && it->second.queued) --it->second.queued;
    return event;
}

}  // namespace trelm
