#include "net_inbox.hpp"

#include <deque>
#include <set>

#include "game.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// A turn's messages wait here while the machine synchronises; far more than
// one turn sends.
constexpr std::size_t kMaxHeld = 64;

struct Inbox {
    bool open = false;
    std::deque<NetMessage> held;
    NetStats stats;
    std::set<int> players;  // the other machines' players in the session now
    int own = 0;            // this machine's player in the session
};

Inbox& inbox() {
    static Inbox state;
    return state;
}

int currentNetid() {
    const Game& g = game();
    if (g.curplayer < 1 || g.curplayer > kMaxPlayers) return 0;
    const tplayerball* p = g.players[static_cast<std::size_t>(g.curplayer)];
    return p ? p->netid : 0;
}

}  // namespace

bool netopen() { return inbox().open; }

int nethost(const std::string& name) {
    netstop();
    const int result = trelm::HostNetGame(name);
    inbox().open = result != 0;
    return result;
}

int netjoin(const std::string& name, const std::string& address) {
    netstop();
    const int result = trelm::JoinNetGame(name, address);
    inbox().open = result != 0;
    return result;
}

void netstop() {
    Inbox& in = inbox();
    if (in.open) trelm::StopNetGame();
    in.open = false;
    in.held.clear();
    in.players.clear();
    in.own = 0;
}

int netcreateplayer(const std::string& name) {
    Inbox& in = inbox();
    if (!in.open) return 0;
    in.own = trelm::CreateNetPlayer(name);
    return in.own;
}

bool isturnmessage(int type) { return type == kNetCancel || type == kNetShot || type == kNetAimFixed; }

void holdturnmessage(NetMessage message) {
    Inbox& in = inbox();
    if (in.held.size() >= kMaxHeld) in.held.pop_front();
    in.held.push_back(std::move(message));
}

void forgetheld(int from) {
    auto& held = inbox().held;
    std::erase_if(held, [&](const NetMessage& m) { return from == 0 || m.from == from; });
}

namespace {

// What only the host sends: the table, the marbles, the settings, the start,
// the answers to a newcomer and to a rejoin, and its address.
bool hostonly(int type) {
    switch (type) {
    case kNetTable: case kNetMarbles: case kNetRejoinAccepted: case kNetRejoinRefused: case kNetStart:
    case kNetSettings: case kNetFull: case kNetWrongPassword: case kNetHostAddress:
        return true;
    default:
        return false;
    }
}

// The session makes its oldest machine the host, and a player's id carries
// its machine in the high 16 bits (machines are numbered in the order they
// came): the host is the machine of the lowest number among the players.
bool fromhost(const Inbox& in, int from) {
    const int machine = from >> 16;
    if (machine <= 0) return false;
    int oldest = in.own > 0 ? in.own >> 16 : 0;
    if (!in.players.empty()) oldest = oldest > 0 ? std::min(oldest, *in.players.begin() >> 16) : *in.players.begin() >> 16;
    return machine == oldest;
}

}  // namespace

std::optional<NetMessage> takemessage() {
    Inbox& in = inbox();
    while (in.open && trelm::RecvNetMsg()) {
        NetMessage m{trelm::NetMsgType(), trelm::NetMsgFrom(), trelm::NetMsgTo(), trelm::NetMsgData()};
        // The session's own news, which a member could try to send as a game
        // message: it names no sender, and announces a player only once.
        const bool forged = ((m.type == kNetBecameHost || m.type == kNetSessionLost) && m.from > 0) ||
                            (m.type == kNetJoined && in.players.count(m.from) > 0);
        if (forged) {
            netlog("Ignored message " + std::to_string(m.type) + " from " + std::to_string(m.from) + ": the session's own");
            reportnet("ignored " + std::to_string(m.type) + " from " + std::to_string(m.from));
            continue;
        }
        if (m.type == kNetJoined) in.players.insert(m.from);
        else if (m.type == kNetLeft) in.players.erase(m.from);
        else if (m.type == kNetSessionLost) in.players.clear();
        if (hostonly(m.type) && !fromhost(in, m.from)) {
            netlog("Ignored message " + std::to_string(m.type) + " from " + std::to_string(m.from) + ", who is not the host");
            reportnet("ignored " + std::to_string(m.type) + " from " + std::to_string(m.from));
            continue;
        }
        return m;
    }
    return std::nullopt;
}

std::optional<NetMessage> takeheldmessage() {
    Inbox& in = inbox();
    const int current = currentNetid();
    for (auto it = in.held.begin(); it != in.held.end(); ++it)
        if (it->from == current) {
            NetMessage m = std::move(*it);
            in.held.erase(it);
            return m;
        }
    return std::nullopt;
}

void netsend(int type, const std::string& text, int to, bool reliable, int from) {
    Inbox& in = inbox();
    if (!in.open) return;
    trelm::SendNetMsg(type, text, from ? from : game().machineid, to, reliable ? 1 : 0);
    ++in.stats.messages;
    in.stats.bytes += static_cast<long long>(text.size());
}

void netlog(const std::string& text) { trelm::DebugLog(text); }

NetStats& netstats() { return inbox().stats; }

}  // namespace kamiro
