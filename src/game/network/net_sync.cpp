// The ready exchange and the host's synchronisation: the player table and
// the target marbles, each sent to every other connected player until it
// acknowledges.
#include <algorithm>
#include <map>
#include <chrono>
#include <thread>

#include "display/console.hpp"
#include "display/ingamegui.hpp"
#include "game.hpp"
#include "net_codec.hpp"
#include "net_play.hpp"
#include "scene_setup.hpp"
#include "settings.hpp"
#include "trelm/commands.hpp"
#include "trelm/numbers.hpp"

namespace kamiro {

namespace {

constexpr long long kRepeatMs = 2000;
constexpr long long kGiveUpMs = 120000;
constexpr long long kReadyRepeatMs = 10000;
constexpr int kKeyEscape = 1;

Game& g() { return game(); }
tplayerball& slot(int i) { return *g().players[static_cast<std::size_t>(i)]; }

// Another machine's player still in the match.
bool remoteConnected(const tplayerball& p) { return !p.local && (!p.disconnected || p.comingback) && p.netid != 0; }

// The waits with no time limit end when the user leaves the match.
bool userLeaves() {
    if (!trelm::KeyHit(kKeyEscape)) return false;
    g().gameover = 1;
    return true;
}

int countInPlay() {
    int n = 0;
    for (const auto& c : g().circles) n += c->inplay;
    return n;
}

PlayerTable currentTable() {
    PlayerTable table;
    for (int i = 1; i <= kMaxPlayers; ++i) {
        const tplayerball& p = slot(i);
        table[static_cast<std::size_t>(i - 1)] = {p.texture, p.score, p.name, p.netid, trelm::EntityX(p.pivot),
                                                  trelm::EntityZ(p.pivot)};
    }
    return table;
}

// The sendings this machine numbered as host. A step carries the host's
// machine (the high bits of its player id) above its own count, so no
// acknowledgement meant for an earlier host can answer a later one.
int laststep = 0;

int nextstep() {
    laststep = (laststep + 1) & 0xFFFF;
    return (g().machineid >> 16) << 16 | laststep;
}

// Sends `text` to `p` every two seconds until `ack` naming this sending comes
// from it, it leaves, or two minutes pass.
void sendUntilAcknowledged(int type, const std::string& text, tplayerball& p, int ack) {
    NetStats& stats = netstats();
    const int step = nextstep();
    const std::string stamped = withStep(text, step);
    const long long start = netnow();
    long long sent = start;
    netsend(type, stamped, p.netid);
    stats.syncbytes += static_cast<long long>(stamped.size());
    while (remoteConnected(p) && netnow() - start < kGiveUpMs && netopen()) {
        std::optional<NetMessage> m = takemessage();
        if (!m) {
            netwaitframe();
            if (netnow() - sent >= kRepeatMs) {
                netsend(type, stamped, p.netid);
                stats.syncbytes += static_cast<long long>(stamped.size());
                ++stats.resent;
                sent = netnow();
            }
            continue;
        }
        if (m->type == ack && m->from == p.netid) {
            if (decodeWhole(m->data) == step) return;
            continue;  // a late answer to an earlier sending
        }
        if (m->type == kNetSessionLost) {
            // Every other machine let this one go: nobody is left to acknowledge.
            reconnectplayer(slotofnetid(g().machineid));
            return;
        }
        if (!commonmessage(*m) && isturnmessage(m->type)) holdturnmessage(std::move(*m));
    }
}

// Whether this machine still sends the host's synchronisation.
bool stillHosting() { return g().gametype == HostedGame && netopen(); }

bool synchronising = false;

void applyTable(const PlayerTable& table) {
    Game& s = g();
    for (int i = 1; i <= kMaxPlayers; ++i) {
        const TableRow& row = table[static_cast<std::size_t>(i - 1)];
        tplayerball& p = slot(i);
        p.texture = row.texture;
        p.score = row.score;
        p.name = row.name;
        if (p.disconnected && row.netid != 0 && row.netid != p.leftid) p.disconnected = 0;
        p.netid = row.netid;
        p.local = row.netid == s.machineid ? 1 : 0;
        p.ai = p.local && s.autopilot ? 1 : 0;
        if (const int texture = balltexture(p.texture)) trelm::EntityTexture(p.mesh, texture, 0, 0);
        trelm::PositionEntity(p.pivot, row.x, trelm::EntityY(p.pivot), row.z);
    }
}

// The host's marbles replace this machine's.
void applyMarbles(const std::vector<MarbleRecord>& records) {
    Game& s = g();
    const int before = s.syncedinplay;
    for (auto& c : s.circles) freetarget(*c);
    s.circles.clear();
    for (const MarbleRecord& r : records) {
        auto c = std::make_unique<tcircle>();
        c->radius = 20;
        c->mass = 50;
        if (r.inplay) {
            c->x = r.x;
            c->z = r.z;
            c->y = 42;
            c->inplay = 1;
            c->lod = 3;
            buildtarget(*c, r.texture);
            for (int m : {c->mesh, c->meshmid, c->meshlow}) trelm::PositionEntity(m, c->x - 20, c->y - 20, c->z - 20);
            trelm::PositionEntity(c->shadow, c->x - 30, c->y - 39, c->z - 20);
            trelm::ShowEntity(c->mesh);
        } else {
            c->x = c->z = 5000;
            c->y = -5000;
            c->texture = r.texture;
        }
        s.circles.push_back(std::move(c));
    }
    s.syncedinplay = countInPlay();
    // Whether a marble left the field in the turn is the host's finding, so
    // that every machine gives the ring variant's next turn to the same player.
    if (before >= 0) s.removeubolas = s.syncedinplay < before ? 1 : 0;
}

}  // namespace

long long netnow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void netwaitframe() {
    Game& s = g();
    trelm::WaitTimer(s.frametimer);
    trelm::RenderWorld();
    ingamegui();
    trelm::Flip(0);
    // Under a clock without waits the loop would spin: the other machines need the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The ready exchanges of a match come in the same order on every machine, and
// each machine's ready says which one it is for: a late copy of an earlier
// ready then never counts for a later exchange, and a machine that is already
// one exchange ahead counts as ready. A ready without a number counts for the
// exchange under way.
struct ReadyRounds {
    int round = 0;
    std::map<int, int> seen;  // player id -> the highest exchange it was ready for
};
ReadyRounds ready;

void resetready() { ready = {}; }

void noteready(const NetMessage& m) {
    const std::optional<int> n = decodeWhole(m.data);
    int& seen = ready.seen[m.from];
    seen = std::max(seen, n ? *n : ready.round);
}

void waitplayersready() {
    Game& s = g();
    // What the host sends next comes after everybody is ready.
    clearpendingsync();
    consoleaddmsg(pmsgtext(49));
    const std::string round = trelm::intToText(++ready.round);
    auto isReady = [&](const tplayerball& p) {
        // A player who left counts as ready.
        if (p.local || p.disconnected) return true;
        const auto it = ready.seen.find(p.netid);
        return it != ready.seen.end() && it->second >= ready.round;
    };
    auto allReady = [&] {
        bool all = true;
        for (int i = 1; i <= s.maxplayers; ++i) {
            slot(i).ready = isReady(slot(i)) ? 1 : 0;
            all = all && slot(i).ready;
        }
        return all;
    };
    netsend(kNetReady, round);
    netsend(kNetReady, round);
    long long asked = netnow();
    while (!allReady() && netopen() && !s.gameover) {
        std::optional<NetMessage> m = takemessage();
        if (!m) {
            netwaitframe();
            if (userLeaves()) return;
            if (netnow() - asked >= kReadyRepeatMs) {
                netsend(kNetReady, round);
                ++netstats().resent;
                asked = netnow();
            }
            continue;
        }
        if (notesyncmessage(*m) || commonmessage(*m)) continue;
        // The next step of the set-up runs as host.
        if (m->type == kNetBecameHost) becomehost(false);
        else if (m->type == kNetSessionLost) reconnectplayer(slotofnetid(s.machineid));
        else if (isturnmessage(m->type)) holdturnmessage(std::move(*m));
    }
}

void encodeplayerdata() {
    Game& s = g();
    // Players who came back take their turns from this table on, on every
    // machine alike: the others see them back in it.
    for (int i = 1; i <= kMaxPlayers; ++i)
        if (slot(i).comingback) {
            slot(i).comingback = 0;
            slot(i).disconnected = 0;
        }
    const std::string text = encodePlayerTable(currentTable());
    for (int i = 1; i <= s.maxplayers && stillHosting(); ++i)
        if (remoteConnected(slot(i))) sendUntilAcknowledged(kNetTable, text, slot(i), kNetAckTable);
}

// What a client has been sent and acknowledged but not yet taken in.
struct PendingSync {
    std::optional<PlayerTable> table;
    std::optional<std::vector<MarbleRecord>> marbles;
};
PendingSync pending;

void clearpendingsync() { pending = {}; }

bool notesyncmessage(const NetMessage& m) {
    if (m.type != kNetTable && m.type != kNetMarbles) return false;
    if (g().gametype != JoinedGame) return true;
    const Stepped stepped = splitStep(m.data);
    const std::string answer = stepped.step ? trelm::intToText(*stepped.step) : "";
    if (m.type == kNetTable) {
        std::optional<PlayerTable> table = decodePlayerTable(stepped.text);
        if (!table) {
            netlog("Ignored a player table that does not decode (" + std::to_string(m.data.size()) + " bytes)");
            return true;
        }
        netsend(kNetAckTable, answer);
        pending.table = std::move(table);
    } else {
        std::optional<std::vector<MarbleRecord>> marbles = decodeMarbles(stepped.text);
        if (!marbles) {
            netlog("Ignored target marble records that do not decode (" + std::to_string(m.data.size()) + " bytes)");
            return true;
        }
        netsend(kNetAckMarbles, answer);
        pending.marbles = std::move(marbles);
    }
    return true;
}

bool decodeplayerdata() {
    if (!pending.table) return false;
    applyTable(*pending.table);
    pending.table.reset();
    return true;
}

bool decodemarbles() {
    if (!pending.marbles) return false;
    applyMarbles(*pending.marbles);
    pending.marbles.reset();
    return true;
}

bool anyrolling() {
    Game& s = g();
    for (int i = 1; i <= s.maxplayers; ++i)
        if (slot(i).state == TurnRolling) return true;
    return false;
}

namespace {

// Waits, without a time limit, for what the host sends at the set-up, and
// takes it in (`take`); a machine that becomes host meanwhile sends it itself
// (`send`), since nobody else will.
void waitForHost(bool (*take)(), void (*send)()) {
    Game& s = g();
    while (netopen() && !s.gameover && !take()) {
        std::optional<NetMessage> m = takemessage();
        if (!m) {
            netwaitframe();
            if (userLeaves()) return;
            continue;
        }
        if (notesyncmessage(*m)) continue;
        if (m->type == kNetBecameHost) {
            becomehost(false);
            send();
            return;
        }
        if (m->type == kNetSessionLost) reconnectplayer(slotofnetid(s.machineid));
        else if (!commonmessage(*m) && isturnmessage(m->type)) holdturnmessage(std::move(*m));
    }
}

}  // namespace

void receiveplayerdata() { waitForHost(decodeplayerdata, encodeplayerdata); }

void encodeballdata() {
    Game& s = g();
    std::vector<MarbleRecord> records;
    for (const auto& c : s.circles) records.push_back({c->x, c->z, c->texture, c->inplay != 0});
    const std::string text = encodeMarbles(records);
    s.syncedinplay = countInPlay();
    for (int i = 1; i <= s.maxplayers && stillHosting(); ++i)
        if (remoteConnected(slot(i))) sendUntilAcknowledged(kNetMarbles, text, slot(i), kNetAckMarbles);
}

void decodeballdata() { waitForHost(decodemarbles, encodeballdata); }

bool hostsynchronising() { return synchronising; }

bool syncgame() {
    Game& s = g();
    netlog("<<< Syncronizing game >>>");
    if (s.gametype == HostedGame) {
        ++netstats().syncs;
        synchronising = true;
        encodeplayerdata();
        encodeballdata();
        synchronising = false;
        // Gone from the session meanwhile and back as a client: the host's answer said who plays next.
        return s.gametype == HostedGame;
    }
    bool table = false, marbles = false;
    const long long start = netnow();
    while (netopen() && netnow() - start < kGiveUpMs) {
        table = decodeplayerdata() || table;
        marbles = decodemarbles() || marbles;
        // The wait also ends when the player whose turn it was has left.
        if ((table && marbles) || slot(s.curplayer).disconnected) return true;
        std::optional<NetMessage> m = takemessage();
        if (!m) {
            netwaitframe();
            continue;
        }
        if (notesyncmessage(*m)) continue;
        if (m->type == kNetBecameHost) {
            becomehost(true);
            return true;
        }
        if (m->type == kNetSessionLost) {
            if (reconnectplayer(slotofnetid(s.machineid))) return false;
        } else if (!commonmessage(*m) && isturnmessage(m->type)) {
            holdturnmessage(std::move(*m));
        }
    }
    return true;
}

void takesyncoutsideturn() {
    if (anyrolling()) return;
    decodeplayerdata();
    decodemarbles();
}

}  // namespace kamiro
