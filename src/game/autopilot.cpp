#include "autopilot.hpp"

#include <cstdio>
#include <string_view>

#include "game.hpp"
#include "menus/gui.hpp"
#include "network/net_play.hpp"
#include "state_report.hpp"
#include "utf8.hpp"

namespace kamiro {

namespace {

// A screen is looked at for a few frames before its item is clicked, and the
// click is repeated now and then while the screen stays.
constexpr int kSettleFrames = 3, kRepeatFrames = 45;
// Joining keeps being tried this long; a host waits this long for its players.
constexpr long long kJoinTriesMs = 60000;
constexpr long long kWaitingRoomMs = 180000;
constexpr int kEscape = -1;

struct Autopilot {
    AutopilotPlan plan;
    std::string screen;
    int frames = 0;
    long long started = 0;
    long long lobbyEntered = 0;
    bool gaveUp = false;
};

Autopilot& pilot() {
    static Autopilot state;
    return state;
}

void giveUp(const std::string& why) {
    Autopilot& a = pilot();
    if (a.gaveUp) return;
    a.gaveUp = true;
    std::printf("autopilot: gave up: %s\n", why.c_str());
    std::fflush(stdout);
}

int itemWith(const std::vector<int>& items, const std::string& text) {
    for (int id : items)
        if (text3d(id).enabled && text3d(id).text == text) return id;
    return 0;
}

// The players in the waiting room who have described themselves.
int playersIn() {
    const Game& g = game();
    int n = 0;
    for (int i = 1; i <= kMaxPlayers; ++i)
        if (const tplayerball* p = g.netplayers[static_cast<std::size_t>(i)]; p && p->plays && p->ready && !p->disconnected) ++n;
    return n;
}

// The message of the item to click on `screen`; 0 to wait, -1 to go back.
int wanted(const std::string& screen) {
    Autopilot& a = pilot();
    const AutopilotPlan& p = a.plan;
    if (a.gaveUp) return screen == "title" ? 4 : -1;
    if (screen == "title") return 2;
    if (screen == "gametype") return 42;
    if (screen == "network") return p.host ? 44 : 43;
    if (screen == "host") return 77;
    if (screen == "level") return 48;
    if (screen == "joinmethod") {
        if (netnow() - a.started > kJoinTriesMs) {
            giveUp("no host answered within 60 seconds");
            return -1;
        }
        return p.joinList ? 85 : 84;
    }
    if (screen == "join" || screen == "servers") return 45;
    if (screen == "lobby") {
        if (a.lobbyEntered == 0) a.lobbyEntered = netnow();
        if (netnow() - a.lobbyEntered > kWaitingRoomMs) {
            giveUp("the waiting room did not fill");
            return -1;
        }
        return p.host && playersIn() >= p.players ? 54 : 0;
    }
    // Anywhere else (options ...) the autopilot has nothing to do.
    return -1;
}

}  // namespace

void setautopilot(const AutopilotPlan& plan) {
    Autopilot& a = pilot();
    a = Autopilot{};
    a.plan = plan;
    a.started = netnow();
}

bool autopiloting() { return pilot().plan.on; }

int autopilotchoice(const std::vector<int>& items) {
    Autopilot& a = pilot();
    if (!a.plan.on) return 0;
    const std::string screen = currentscreen();
    if (screen != a.screen) {
        a.screen = screen;
        a.frames = 0;
        if (screen != "lobby") a.lobbyEntered = 0;
    }
    if (++a.frames < kSettleFrames || (a.frames - kSettleFrames) % kRepeatFrames != 0) {
        // The waiting room is watched every frame: the start comes when the players are in.
        if (screen != "lobby") return 0;
    }
    if (screen == "password") {
        const int ok = itemWith(items, "Ok");
        return ok ? ok : kEscape;
    }
    const int message = wanted(screen);
    if (message == 0) return 0;
    if (message < 0) return kEscape;
    const int id = itemWith(items, pmsgtext(message));
    return id ? id : 0;
}

bool autopilottypes(std::string& value) {
    Autopilot& a = pilot();
    if (!a.plan.on || std::string_view(currentscreen()) != "password") return false;
    value = a.plan.password;
    return true;
}

void autopilotmessage(const std::string& text) {
    std::printf("message %s\n", toutf8(text).c_str());
    std::fflush(stdout);
    // Refusals end the attempt; a host that is not there yet is tried again.
    if (text == pmsgtext(74) || text == pmsgtext(75) || (pilot().plan.host && text != pmsgtext(86))) giveUp(toutf8(text));
}

bool autopilotgaveup() { return pilot().gaveUp; }

}  // namespace kamiro
