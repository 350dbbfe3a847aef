// The waiting room: hosting or joining the session, the players describing
// themselves, the host's settings and password, the chat, and the start.
#include <array>

#include "display/console.hpp"
#include "game.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "menus/message_box.hpp"
#include "net_codec.hpp"
#include "net_play.hpp"
#include "network/server_list.hpp"
#include "screens/menu_screen.hpp"
#include "settings.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"
#include "trelm/numbers.hpp"

namespace kamiro {

namespace {

// One height per slot, with index 0 for slot 1; marbleY offsets each by 0.03, so slot 2's marble
// sits at 0.73 + 0.03 = 0.76.
constexpr std::array<float, kMaxPlayers> kRowHeights = {0.6f, 0.73f, 0.86f, 0.99f};
constexpr float kMarbleX = 0.35f, kNameX = 0.5f, kLetter = 0.045f;
// The console's four lines take 66/640 of the window's width from the top: 0.21 menu units.
constexpr float kTitleY = 0.25f;

Game& g() { return game(); }
// Indexes netplayers by slot number, so slot 1 is element 1; removeFromTable also writes element
// kMaxPlayers.
tplayerball& net(int i) { return *g().netplayers[static_cast<std::size_t>(i)]; }

// The settings a host's match uses, for a newcomer.
std::string settingsText() {
    const Game& s = g();
    // Packs the four values with encodeSettings into a four-character text; admit sends it only
    // when this machine hosts.
    return encodeSettings({s.gamemode, s.curstage, s.config.randomballs, s.config.gamestart});
}

// Owns the lobby screen: a spinning marble and a name per slot, plus the start and back labels.
// count is the number of occupied slots from slot 1 upward; admit, removeFromTable and handle
// change it or the table and then call relabel so the screen follows.
class WaitingRoom {
public:
    WaitingRoom() {
        // Below the console, which the waiting room shows over the top of the screen.
        screen_.title(pmsgtext(55), kTitleY);
        // Slots are numbered from 1 to match net(i), while rows_ counts from 0, hence i - 1.
        for (int i = 1; i <= kMaxPlayers; ++i) {
            Row& r = rows_[static_cast<std::size_t>(i - 1)];
            r.holder = createmenumarble(kMarbleX, marbleY(i), 20, 0.05f, r.marble);
            trelm::EntityShininess(r.marble, 1);
            trelm::EntityFX(r.marble, 1);
            r.name = screen_.text(kNameX, kRowHeights[static_cast<std::size_t>(i - 1)], net(i).name, kLetter);
        }
        // The start and back labels share one x, computed from both texts together so they stand
        // in one column.
        const float x = MenuScreen::columnEndingAt(kClearOfLogo, {pmsgtext(54), pmsgtext(10)}, 0.05f);
        start_ = screen_.text(x, 1.15f, pmsgtext(54));
        back_ = screen_.text(x, 1.28f, pmsgtext(10));
        // Hides rows 2 to 4 and the start label before the first frame, because count starts at 1.
        relabel();
    }
    // Releases every row, hidden ones included, whose models relabel may already have forgotten.
    ~WaitingRoom() {
        for (const Row& r : rows_) {
            forgetmenumodel(r.marble);
            trelm::FreeEntity(r.holder);
        }
    }
    // The destructor frees the entities, so a copy would free them a second time.
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    // Rows from the table: the first `count` shown.
    void relabel() {
        for (int i = 1; i <= kMaxPlayers; ++i) {
            Row& r = rows_[static_cast<std::size_t>(i - 1)];
            const bool shown = i <= count;
            screen_.relabel(r.name, net(i).name);
            if (shown) {
                show3dtext(r.name);
                trelm::ShowEntity(r.marble);
                if (const int tex = balltexture(net(i).texture)) trelm::EntityTexture(r.marble, tex, 0, 0);
                if (g().t1) trelm::EntityTexture(r.marble, g().t1, 0, 1);
                addmenumodel(r.marble, "marble " + std::to_string(net(i).texture));
            } else {
                hide3dtext(r.name);
                trelm::HideEntity(r.marble);
                forgetmenumodel(r.marble);
            }
        }
        // Uses the same test gamelobby applies to a click on start.
        if (g().gametype == HostedGame && count >= 2) show3dtext(start_);
        else hide3dtext(start_);
    }

    // One frame: what was clicked.
    int frame() {
        // The screen's frame runs first, so the click is judged against this frame's layout.
        const int clicked = screen_.frame();
        for (int i = 1; i <= kMaxPlayers; ++i) {
            Row& r = rows_[static_cast<std::size_t>(i - 1)];
            // Each marble adds its own random step every frame, so the marbles turn out of step
            // with one another.
            r.spin += static_cast<float>(trelm::Rand(1, 2));
            put3dsprite(r.holder, kMarbleX, marbleY(i));
            trelm::RotateEntity(r.marble, 0, r.spin, 0);
        }
        return clicked;
    }

    int start() const { return start_; }
    int back() const { return back_; }

    // Occupied slots, between 1 and kMaxPlayers; it starts at 1 for this machine's own player.
    int count = 1;

private:
    // Slot 1's marble sits at 0.6 + 0.03 = 0.63.
    static float marbleY(int row) { return kRowHeights[static_cast<std::size_t>(row - 1)] + 0.03f; }

    struct Row {
        int holder = 0, marble = 0;  // the marble turns inside its holder
        int name = 0;
        float spin = 0;
    };
    MenuScreen screen_;
    std::array<Row, kMaxPlayers> rows_{};
    int start_ = 0, back_ = 0;
};

// Slot 1 is this machine's player; the others wait for the session to name them.
void fillTable() {
    Game& s = g();
    loadconfig();
    const tconfig& c = s.config;
    const std::string names[] = {"", c.name1, c.name2, c.name3, c.name4};
    const int textures[] = {0, c.balltexture1, c.balltexture2, c.balltexture3, c.balltexture4};
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball& p = net(i);
        p.name = names[i];
        p.texture = textures[i];
        p.netid = 0;
        // Every slot starts disconnected and not playing; only slot 1 is then marked local,
        // playing and ready.
        p.disconnected = 1;
        p.ai = 0;
        p.local = 0;
        p.plays = 0;
        p.ready = 0;
        p.score = 0;
    }
    tplayerball& own = net(1);
    own.disconnected = 0;
    own.local = 1;
    own.plays = 1;
    own.ready = 1;
}

// Searches only slots 1 to count and returns 0 when the id is absent; slots start at 1, so callers
// can test the result as a bool.
int slotOf(int id, int count) {
    for (int i = 1; i <= count; ++i)
        if (net(i).netid == id) return i;
    return 0;
}

// Ids already seated and this machine's own id are ignored, so repeated joins or passwords never
// seat anyone twice. Callers check that count is below kMaxPlayers first. The newcomer answers
// kNetAdmitted with its description.
void admit(WaitingRoom& room, int id) {
    Game& s = g();
    if (slotOf(id, room.count) || id == s.machineid) return;
    ++room.count;
    tplayerball& p = net(room.count);
    p.netid = id;
    p.disconnected = 0;
    p.plays = 1;
    netsend(kNetAdmitted, "", id);
    if (s.gametype == HostedGame) netsend(kNetSettings, settingsText(), id);
}

// Example: count 3, slot 2 leaves. Slot 3's record moves to 2, slot 4's to 3, and the leaving
// record goes to 4, leaving count 2. Rotating the pointers keeps each record with its player and
// keeps the array full.
void removeFromTable(WaitingRoom& room, int id) {
    const int i = slotOf(id, room.count);
    if (!i) return;
    consoleaddmsg(net(i).name + " " + pmsgtext(50));
    // The later players move up a slot; the record that leaves goes last.
    tplayerball* gone = g().netplayers[static_cast<std::size_t>(i)];
    for (int j = i; j < kMaxPlayers; ++j)
        g().netplayers[static_cast<std::size_t>(j)] = g().netplayers[static_cast<std::size_t>(j + 1)];
    g().netplayers[kMaxPlayers] = gone;
    gone->netid = 0;
    gone->disconnected = 1;
    gone->plays = 0;
    --room.count;
    room.relabel();
}

// Opens the session: true when this machine is in the waiting room.
bool openSession() {
    Game& s = g();
    tplayerball& own = net(1);
    if (s.gametype == HostedGame) {
        showmsg(pmsgtext(56));
        if (nethost(s.gamename) != 2) {
            hidemsg();
            msgbox(pmsgtext(57));
            return false;
        }
    } else {
        showmsg(pmsgtext(71));
        if (netjoin(s.gamename, s.serverip) != 1) {
            hidemsg();
            msgbox(pmsgtext(72));
            return false;
        }
    }
    hidemsg();
    own.netid = netcreateplayer(own.name);
    if (own.netid == 0) {
        netstop();
        msgbox(pmsgtext(58));
        return false;
    }
    s.machineid = own.netid;
    consoleclear();
    if (s.gametype == HostedGame) {
        // The address shown to others is the first host IP when one exists, else loopback.
        s.serverip = trelm::CountHostIPs("") > 0 ? trelm::DottedIP(trelm::HostIP(1)) : std::string("127.0.0.1");
        consoleaddmsg(pmsgtext(59) + " " + s.serverip);
        consoleaddmsg(pmsgtext(60));
        if (s.listed && addgame(s.gamename, s.servername) != 1) {
            netstop();
            msgbox(pmsgtext(78));
            return false;
        }
        // Stamped so refreshlisting counts from now; netstart takes the host's own config here,
        // while guests get it from kNetSettings.
        lastlistingrefresh() = trelm::MilliSecs();
        s.netstart = s.config.gamestart;
    } else {
        consoleaddmsg(pmsgtext(73));
        consoleaddmsg(pmsgtext(60));
    }
    return true;
}

// Leaves the waiting room without a match.
int leaveRoom(const std::string& message) {
    Game& s = g();
    if (s.gametype == HostedGame && s.listed) removegame(s.gamename, s.servername);
    netstop();
    if (!message.empty()) msgbox(message);
    return 0;
}

// 1 start, 0 leave, -1 go on.
int handle(WaitingRoom& room, NetMessage& m) {
    Game& s = g();
    const bool host = s.gametype == HostedGame;
    switch (m.type) {
    case kNetChat:
        consoleaddmsg(m.data);
        reportnet("chat " + m.data);
        break;
    case kNetSettings:
        // Guests only. Each value is range-checked against this machine's own config, and anything
        // out of range leaves the settings unchanged.
        if (host) break;
        if (const std::optional<MatchSettings> set = decodeSettings(m.data);
            set && set->gamemode >= 0 && set->gamemode <= 3 && set->curstage >= 1 &&
            set->curstage <= s.config.scenecount && set->randomballs >= 1 &&
            set->randomballs <= static_cast<int>(kMaxMarbleRecords) && (set->gamestart == 0 || set->gamestart == 1)) {
            s.gamemode = set->gamemode;
            s.curstage = set->curstage;
            s.config.randomballs = s.numballs = set->randomballs;
            s.netstart = set->gamestart;
            saveconfig();
        } else {
            netlog("Ignored match settings that do not decode");
        }
        break;
    case kNetDescription:
        // Descriptions from senders who are not seated, or that do not decode, are dropped. Slot 1
        // is this machine, so it gets no console line.
        if (const int i = slotOf(m.from, room.count)) {
            const std::optional<PlayerDescription> d = decodeDescription(m.data);
            if (!d) break;
            tplayerball& p = net(i);
            p.texture = d->texture;
            p.name = d->name;
            p.plays = 1;
            // In the waiting room `ready` means described.
            p.ready = 1;
            room.relabel();
            if (i != 1) consoleaddmsg(p.name + " " + pmsgtext(111));
        }
        break;
    // The reply goes only to the machine that admitted this one.
    case kNetAdmitted: netsend(kNetDescription, encodeDescription({net(1).texture, net(1).name}), m.from); break;
    case kNetStart: {
        if (host) break;
        // The host's count: a machine it refused may still be in this table.
        const std::optional<int> count = decodeWhole(m.data);
        // "3" gives 3, while "9" or text that does not decode falls back to this table's count.
        s.maxplayers = count && *count >= 2 && *count <= kMaxPlayers ? *count : room.count;
        return 1;
    }
    case kNetWrongPassword:
        // Acted on only by a guest it is addressed to.
        if (!host && m.to == s.machineid) return leaveRoom(pmsgtext(74));
        break;
    case kNetFull:
        if (!host && m.to == s.machineid) return leaveRoom(pmsgtext(75));
        break;
    case kNetJoined:
        if (m.from == s.machineid) break;
        // When the table is full, only a host replies; a guest skips silently. A guest, or a host
        // with no password, admits at once; a host with a password asks for it first.
        if (room.count >= kMaxPlayers) {
            if (host) netsend(kNetFull, "", m.from);
        } else if (!host || s.gamepass.empty()) {
            admit(room, m.from);
            room.relabel();
        } else {
            netsend(kNetPasswordNeeded, "", m.from);
        }
        break;
    // Any machine asked for a password answers with its gamepass.
    case kNetPasswordNeeded: netsend(kNetPassword, s.gamepass, m.from); break;
    case kNetPassword:
        if (!host || m.to != s.machineid) break;
        // Checked again because the table may have filled while the password was on its way.
        if (room.count >= kMaxPlayers) {
            netsend(kNetFull, "", m.from);
        } else if (m.data == s.gamepass) {
            admit(room, m.from);
            room.relabel();
        } else {
            netsend(kNetWrongPassword, "", m.from);
        }
        break;
    case kNetHostAddress: s.serverip = m.data; break;
    case kNetBecameHost:
        // Nothing of a match to synchronise yet.
        becomehost(false);
        // The start label depends on gametype and count, so it is reconsidered here.
        room.relabel();
        break;
    case kNetLeft: removeFromTable(room, m.from); break;
    case kNetSessionLost: return leaveRoom(pmsgtext(53));
    default: break;
    }
    return -1;
}

}  // namespace

// Returns 1 when a match starts and 0 when the player leaves. The table and the screen exist
// before the session opens, so a failed open returns 0 and the destructor clears the screen. The
// console shows only while the loop runs.
int gamelobby() {
    ScreenName on("lobby");
    Game& s = g();
    fillTable();
    WaitingRoom room;
    if (!openSession()) return 0;
    s.convisible = 1;
    s.menuconsole = 1;
    int result = -1;
    while (result < 0) {
        const int clicked = room.frame();
        refreshlisting();
        // The host sends its count as text, then fixes its own maxplayers to that same count.
        if (clicked == room.start() && s.gametype == HostedGame && room.count >= 2) {
            menuclicksound();
            netsend(kNetStart, trelm::intToText(room.count));
            s.maxplayers = room.count;
            result = 1;
            break;
        }
        if (MenuScreen::goesBack(clicked, room.back())) {
            result = leaveRoom("");
            break;
        }
        // At most one message is handled per frame.
        if (std::optional<NetMessage> m = takemessage()) result = handle(room, *m);
        // A session that closed without a start or a leave ends the lobby as a leave.
        if (!netopen() && result < 0) result = 0;
    }
    s.menuconsole = 0;
    s.convisible = 0;
    return result;
}

}  // namespace kamiro
