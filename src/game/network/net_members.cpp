// Players leaving and coming back, the host's role moving here, the chat,
// and the end of a network match for this machine.
#include <algorithm>
#include <vector>

#include "autopilot.hpp"
#include "display/console.hpp"
#include "game.hpp"
#include "net_codec.hpp"
#include "net_play.hpp"
#include "network/server_list.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"
#include "trelm/numbers.hpp"

namespace kamiro {

namespace {

constexpr long long kRejoinRepeatMs = 500;
// A host that never answers a rejoin is given up after this long (a try).
constexpr long long kRejoinGiveUpMs = 10000;
constexpr int kRejoinTries = 3;

Game& g() { return game(); }
tplayerball& slot(int i) { return *g().players[static_cast<std::size_t>(i)]; }

// A player whose machine is gone: it counts as ready, and a table from the
// host with another id for it says it came back.
void markgone(tplayerball& p) {
    p.disconnected = 1;
    p.leftid = p.netid;
    p.comingback = 0;
    p.ready = 1;
}

std::string firstLocalAddress() {
    return trelm::CountHostIPs("") > 0 ? trelm::DottedIP(trelm::HostIP(1)) : std::string("127.0.0.1");
}

enum class Rejoin { Accepted, Refused, NoAnswer };

// Machines whose rejoin the host accepted during its synchronisation: they
// are told whose turn it is once the next one is under way.
std::vector<int> answerLater;

void answerrejoin(int to) {
    Game& s = g();
    netsend(kNetRejoinAccepted, encodeRejoinAnswer({s.curplayer, slot(s.curplayer).state}), to);
}

// The slot a rejoin with `oldid` is for: the player who left with it, also
// when an earlier try already gave it a newer id.
int slotleftby(int oldid) {
    if (oldid == 0) return 0;
    if (const int i = slotofnetid(oldid)) return i;
    for (int i = 1; i <= g().maxplayers && i <= kMaxPlayers; ++i)
        if (slot(i).disconnected && slot(i).leftid == oldid) return i;
    return 0;
}

// Asks for the old slot until the host answers.
Rejoin askForSlot(int oldid, int newid, tplayerball& own) {
    Game& s = g();
    // Who is still here comes as 100 before anything else; the rest left
    // while this machine was away.
    for (int i = 1; i <= s.maxplayers; ++i)
        if (tplayerball& p = slot(i); &p != &own && !p.local && !p.disconnected) markgone(p);
    // What this machine says while it asks goes out under its new id: the old
    // one is not in the session any more.
    s.machineid = newid;
    const long long start = netnow();
    long long asked = start;
    netsend(kNetRejoin, trelm::intToText(oldid), 0, true, newid);
    while (netopen() && netnow() - start < kRejoinGiveUpMs) {
        std::optional<NetMessage> m = takemessage();
        if (!m) {
            netwaitframe();
            if (netnow() - asked >= kRejoinRepeatMs) {
                netsend(kNetRejoin, trelm::intToText(oldid), 0, true, newid);
                asked = netnow();
            }
            continue;
        }
        if (m->type == kNetJoined) {
            if (const int i = slotofnetid(m->from)) slot(i).disconnected = 0;
            continue;
        }
        // The host takes this machine for a newcomer until the 87 arrives.
        if (m->type == kNetFull) continue;
        // A shot or a synchronisation may come before the answer.
        if (notesyncmessage(*m) || commonmessage(*m)) continue;
        if (isturnmessage(m->type)) {
            holdturnmessage(std::move(*m));
            continue;
        }
        if (m->to != newid) continue;
        if (m->type == kNetRejoinAccepted) {
            own.disconnected = 0;
            own.netid = newid;
            if (const std::optional<RejoinAnswer> answer = decodeRejoinAnswer(m->data);
                answer && answer->curplayer >= 1 && answer->curplayer <= s.maxplayers) {
                s.curplayer = answer->curplayer;
                // The turn this machine was in when it lost the session is over
                // (its player aiming on would take the camera from the current one).
                for (int i = 1; i <= s.maxplayers; ++i)
                    if (tplayerball& p = slot(i); i != s.curplayer && p.state >= TurnAiming && p.state <= TurnRolling) {
                        p.state = TurnIdle;
                        p.vx = p.vy = p.vz = 0;
                    }
                if (answer->state && *answer->state >= TurnOff && *answer->state <= TurnIdle) slot(s.curplayer).state = *answer->state;
            }
            return Rejoin::Accepted;
        }
        if (m->type == kNetRejoinRefused) {
            consoleaddmsg(pmsgtext(52));
            return Rejoin::Refused;
        }
    }
    return Rejoin::NoAnswer;
}

}  // namespace

bool networkgame() { return g().gametype != LocalGame; }

bool commonmessage(const NetMessage& m) {
    Game& s = g();
    switch (m.type) {
    case kNetChat:
        consoleaddmsg(m.data);
        reportnet("chat " + m.data);
        return true;
    case kNetHostAddress:
        s.serverip = m.data;
        reportnet("host-address " + m.data);
        return true;
    case kNetRejoin: rejoinrequest(m); return true;
    case kNetReady: noteready(m); return true;
    case kNetLeft: disconnectplayer(m.from); return true;
    case kNetJoined:
        // Nobody joins a match under way (a machine coming back asks with 87
        // and ignores this).
        if (s.gametype == HostedGame && !slotofnetid(m.from)) netsend(kNetFull, "", m.from);
        return true;
    case kNetFull:
        // Joined as the host started: the match has no place for this machine,
        // though the start reached it and its own table (the waiting room's)
        // holds it. The host refuses only ids outside its table, so no player
        // of the match gets this; a machine coming back gets it for its new id
        // before the 81 that makes that id its own, and ignores it.
        if (s.gametype == JoinedGame && m.to == s.machineid) {
            consoleaddmsg(pmsgtext(75));
            // The autopilot's attempt ends refused, as in the waiting room.
            if (autopiloting()) autopilotmessage(pmsgtext(75));
            else reportnet("message " + pmsgtext(75));
            s.gameover = 1;
        }
        return true;
    default: return false;
    }
}

int slotofnetid(int id) {
    Game& s = g();
    if (id == 0) return 0;
    for (int i = 1; i <= s.maxplayers && i <= kMaxPlayers; ++i)
        if (slot(i).netid == id) return i;
    return 0;
}

int disconnectplayer(int id) {
    Game& s = g();
    int last = -1;
    for (int i = 1; i <= s.maxplayers; ++i) {
        tplayerball& p = slot(i);
        if (p.netid != id || id == 0) continue;
        // The machine's own goodbye and the session's both tell it.
        if (!p.disconnected) {
            consoleaddmsg(p.name + " " + pmsgtext(50));
            reportnet("left " + p.name);
        }
        markgone(p);
        last = i;
    }
    if (last > 0) {
        trelm::HideEntity(s.arrowspr);
        if (s.powerbar) trelm::HideEntity(s.powerbar);
        forgetheld(id);
    }
    return last;
}

void becomehost(bool synchronise) {
    Game& s = g();
    s.gametype = HostedGame;
    s.serverip = firstLocalAddress();
    netsend(kNetHostAddress, s.serverip);
    consoleaddmsg(pmsgtext(76));
    reportnet("hosting");
    if (synchronise) syncgame();
}

void rejoinrequest(const NetMessage& m) {
    Game& s = g();
    const bool host = s.gametype == HostedGame;
    const std::optional<int> oldid = decodeWhole(m.data);
    const int i = oldid ? slotleftby(*oldid) : 0;
    // Nobody takes over this machine's own player, nor a player still here.
    if (!i || slot(i).local) {
        if (host) netsend(kNetRejoinRefused, "", m.from);
        return;
    }
    tplayerball& p = slot(i);
    // Its old machine has not gone yet for this one: the request repeats.
    if (!p.disconnected) return;
    p.netid = m.from;
    if (!host) return;
    // Back in the order of play only from the host's next table on: a machine
    // that let it back at once, amid a turn's end, could give the next turn
    // to another player than the rest do.
    p.comingback = 1;
    // Amid a synchronisation the turn is ending; whose is next, the
    // synchronisation decides.
    if (hostsynchronising()) {
        if (std::ranges::find(answerLater, m.from) == answerLater.end()) answerLater.push_back(m.from);
    } else {
        answerrejoin(m.from);
    }
}

void answerrejoins() {
    for (const int to : answerLater)
        if (slotofnetid(to)) answerrejoin(to);
    answerLater.clear();
}

bool reconnectplayer(int own) {
    Game& s = g();
    // Whatever the old session had sent belongs to it.
    clearpendingsync();
    answerLater.clear();
    consoleaddmsg(pmsgtext(51));
    if (own < 1 || own > s.maxplayers) {
        // No player of this machine's in the match: nothing to come back for.
        consoleaddmsg(pmsgtext(53));
        netstop();
        s.gameover = 1;
        return false;
    }
    tplayerball& p = slot(own);
    // A machine coming back is a client, whatever it was.
    s.gametype = JoinedGame;
    const int oldid = s.machineid;
    Rejoin answer = Rejoin::NoAnswer;
    for (int attempt = 0; attempt < kRejoinTries && answer != Rejoin::Refused; ++attempt) {
        netstop();
        if (netjoin(s.gamename, s.serverip) != 1) continue;
        const int newid = netcreateplayer(p.name);
        if (newid == 0) continue;
        // Asking again after a refusal would be refused again.
        answer = askForSlot(oldid, newid, p);
        if (answer == Rejoin::Accepted) {
            reportnet("rejoined");
            return true;
        }
    }
    if (answer != Rejoin::Refused) consoleaddmsg(pmsgtext(53));
    netstop();
    // Without a session nobody else can play a turn here.
    s.gameover = 1;
    return false;
}

void sendchat(const std::string& line) {
    Game& s = g();
    const int own = slotofnetid(s.machineid);
    const std::string name = own ? slot(own).name : s.netplayers[1] ? s.netplayers[1]->name : std::string();
    const std::string text = "<" + name + "> " + line;
    consoleaddmsg(text);
    netsend(kNetChat, text);
}

void leavenetgame() {
    Game& s = g();
    if (s.gametype == HostedGame && s.listed) removegame(s.gamename, s.servername);
    netsend(kNetLeft, "");
    netstop();
}

}  // namespace kamiro
