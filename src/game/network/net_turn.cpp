// The messages of a turn: a remote player's aim, aim fixed, cancel and shot
// arrive here; this machine's own player's go out.
#include <cmath>

#include "display/console.hpp"
#include "game.hpp"
#include "net_codec.hpp"
#include "net_play.hpp"
#include "rules.hpp"
#include "trelm/commands.hpp"
#include "trelm/numbers.hpp"

namespace kamiro {

namespace {

constexpr long long kAimRepeatMs = 250;

Game& g() { return game(); }
tplayerball& slot(int i) { return *g().players[static_cast<std::size_t>(i)]; }

struct AimSent {
    float yaw = -100000;
    long long at = 0;
};
AimSent lastAim;

// The remote player whose turn message this is, when its turn is being
// played here and nothing rolls; a message for a turn this machine has not
// reached yet (it still plays the last one) waits for it.
tplayerball* turnPlayer(NetMessage& m) {
    Game& s = g();
    const int i = slotofnetid(m.from);
    if (!i || slot(i).local) return nullptr;
    if (i != s.curplayer || anyrolling()) {
        if (isturnmessage(m.type)) holdturnmessage(std::move(m));
        return nullptr;
    }
    return &slot(i);
}

void turnTo(tplayerball& p, float yaw) {
    const float by = yaw - trelm::EntityYaw(p.aim, 1);
    trelm::TurnEntity(p.aim, 0, by, 0);
    trelm::TurnEntity(p.mesh, 0, by, 0);
}

std::optional<float> yawOf(const std::string& text) {
    const std::optional<float> yaw = decodeNumber(text, 100000);
    if (!yaw) netlog("Ignored an aim that is not a number");
    return yaw;
}

void aimFixed(tplayerball& p, const std::string& text) {
    const std::optional<float> yaw = yawOf(text);
    if (!yaw) return;
    turnTo(p, *yaw);
    placearrow(p);
    p.state = TurnPower;
}

void cancel(tplayerball& p) {
    Game& s = g();
    if (p.state != TurnPower) return;
    p.state = TurnAiming;
    if (s.powerbar) trelm::HideEntity(s.powerbar);
    trelm::ShowEntity(s.arrowspr);
}

void shot(tplayerball& p, const std::string& text) {
    Game& s = g();
    const std::optional<ShotMessage> m = decodeShot(text);
    if (!m) {
        netlog("Ignored a shot that does not decode");
        return;
    }
    if (p.state != TurnAiming && p.state != TurnPower) return;
    clearpendingsync();
    s.shotpower = m->power;
    p.vx = m->vx;
    p.vz = m->vz;
    p.vy = 0;
    trelm::PositionEntity(p.pivot, m->x, trelm::EntityY(p.pivot), m->z);
    turnTo(p, m->yaw);
    if (s.powerbar) trelm::HideEntity(s.powerbar);
    trelm::HideEntity(s.arrowspr);
    p.state = TurnRolling;
    s.tecos = 0;
    if (s.throwsound) trelm::PlaySound(s.throwsound);
}

}  // namespace

void turnmessage() {
    Game& s = g();
    std::optional<NetMessage> m = anyrolling() ? std::nullopt : takeheldmessage();
    if (!m) m = takemessage();
    if (!m) return;
    if (commonmessage(*m)) return;
    if (notesyncmessage(*m)) {
        takesyncoutsideturn();
        return;
    }
    switch (m->type) {
    // Taken over while marbles roll: what this machine has now is no turn's
    // end, and a client that kept it would end the turn on it. The turn's end
    // synchronises, as every host's does.
    case kNetBecameHost: becomehost(!anyrolling()); break;
    case kNetSessionLost: reconnectplayer(slotofnetid(s.machineid)); break;
    case kNetAim:
        if (tplayerball* p = turnPlayer(*m); p && p->state == TurnAiming)
            if (const std::optional<float> yaw = yawOf(m->data)) {
                turnTo(*p, *yaw);
                placearrow(*p);
            }
        break;
    case kNetAimFixed:
        if (tplayerball* p = turnPlayer(*m)) aimFixed(*p, m->data);
        break;
    case kNetCancel:
        if (tplayerball* p = turnPlayer(*m)) cancel(*p);
        break;
    case kNetShot:
        if (tplayerball* p = turnPlayer(*m)) shot(*p, m->data);
        break;
    default: break;
    }
}

void sendlocalturn(tplayerball& p, int before) {
    if (!networkgame() || !p.local || !netopen()) return;
    const float yaw = trelm::EntityYaw(p.aim, 1);
    const std::string yawText = trelm::floatToText(yaw);
    if (p.state == TurnAiming) {
        const long long now = netnow();
        if (yaw != lastAim.yaw || now - lastAim.at >= kAimRepeatMs) {
            netsend(kNetAim, yawText, 0, false);
            lastAim = {yaw, now};
        }
        if (before == 1) netsend(kNetCancel, "");
        return;
    }
    if (before == 0 && (p.state == TurnPower || p.state == TurnRolling)) netsend(kNetAimFixed, yawText);
    if ((before == 0 || before == 1) && p.state == TurnRolling) {
        clearpendingsync();
        const Game& s = g();
        netsend(kNetShot, encodeShot({s.shotpower, p.vx, p.vz, trelm::EntityX(p.pivot), trelm::EntityZ(p.pivot), yaw}));
    }
}

}  // namespace kamiro
