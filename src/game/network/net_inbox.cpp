#include "net_inbox.hpp"

#include <deque>

#include "game.hpp"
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

std::optional<NetMessage> takemessage() {
    if (!inbox().open || !trelm::RecvNetMsg()) return std::nullopt;
    return NetMessage{trelm::NetMsgType(), trelm::NetMsgFrom(), trelm::NetMsgTo(), trelm::NetMsgData()};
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
