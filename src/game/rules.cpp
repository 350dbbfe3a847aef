/*
 * Runs the turns and the physics of a marble match. doplayer drives one player's turn a frame at a
 * time, from aiming through power and rolling to idle; movemarble moves a player's marble and
 * resolves its bounces off the scene and off other players, and updatecirclephysics does the same
 * for the target marbles and removes the ones that score. The shared flag terminoujogada is set to
 * 1 by updatecirclephysics and cleared by anything still moving, and a rolling marble ends its
 * turn only while it stays 1. A live QuietRules turns off sounds, camera, drawing, explosions and
 * turn bookkeeping, so a shot can be tried out with motion and scoring only.
 */
#include "rules.hpp"

#include <cmath>

#include "computer_player.hpp"
#include "effects/camera_effects.hpp"
#include "effects/explosions.hpp"
#include "effects/particle_presets.hpp"
#include "effects/particles.hpp"
#include "game.hpp"
#include "settings.hpp"
#include "network/net_play.hpp"
#include "numbers.hpp"
#include "profile.hpp"
#include "scene_setup.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

namespace {

// The back-off out of the scene gives up after this many steps; the marble
// then goes back to where it was free at the start of the frame.
constexpr int kMaxBackOffSteps = 60;
// The push apart of a player's marble and a target marble stops after this many steps even if they
// still overlap.
constexpr int kMaxSeparationSteps = 100;

// Draws one frame for viroupapao's marker glide and waits; when null, the glide runs without
// frames and the waits end at once.
FrameStep animationFrame = nullptr;
// The rules run for a trial of a shot: motion, collisions and scoring only.
int quietDepth = 0;
// QuietRules objects nest: quiet holds until the outermost one is destroyed.
bool quiet() { return quietDepth > 0; }

Game& g() { return game(); }

// `players` is indexed 1..maxplayers; current() needs a non-null entry at `curplayer`.
tplayerball& current() { return *g().players[static_cast<std::size_t>(g().curplayer)]; }
bool isCurrent(const tplayerball& p) { return &p == g().players[static_cast<std::size_t>(g().curplayer)]; }

template <typename F>
void eachPlayer(F f) {
    // Slots 1..maxplayers, skipping empty ones; f gets the marble and its slot number.
    for (int i = 1; i <= g().maxplayers; ++i)
        if (tplayerball* p = g().players[static_cast<std::size_t>(i)]) f(*p, i);
}

// A collision's loudness from the summed velocities, quartered and rounded (halves to even): vax 8
// and vbx 4 give cx = 3 and 1 − 1/3 ≈ 0.67, the strong sound. When the rounded sum is 0 the float
// division yields −infinity, which picks the weak sound.
float marbleStrength(float vax, float vaz, float vbx, float vbz) {
    const float cx = static_cast<float>(nearest((vax + vbx) / 4));
    const float cz = static_cast<float>(nearest((vaz + vbz) / 4));
    return 1 - 1 / std::sqrt(cx * cx + cz * cz);
}

// The same measure for a wall hit, unrounded: a speed of 2 gives 0.5, the medium sound.
float sceneStrength(float vx, float vz) { return 1 - 1 / std::sqrt(vx * vx + vz * vz); }

// A sound handle of 0 is skipped; trials make no sound.
void play(int sound) {
    if (sound && !quiet()) PlaySound(sound);
}

// The rolling look: turned by the velocity and baked into the mesh.
void roll(int mesh, float vx, float vz) {
    if (quiet()) return;
    // The entity's rotation goes back to zero, is turned by this frame's velocity, and is then
    // baked into the vertices, so the mesh keeps the accumulated roll while each frame starts from
    // an unrotated entity.
    RotateEntity(mesh, 0, 0, 0);
    TurnEntity(mesh, vz, 0, -vx);
    RotateMesh(mesh, EntityPitch(mesh), EntityYaw(mesh), EntityRoll(mesh));
}

// The camera follows the aim entity; trials leave the camera alone.
void follow(tplayerball& p) {
    if (!quiet()) smoothcam(p.aim, 10, 0, 5, -10);
}

// Off the scene after the frame's move: back along the reversed velocity
// until free, then reflected about the wall's normal.
void sceneContact(tplayerball& p, float startX, float startZ, float settle) {
    // The normal of the last collision is kept before moving the marble, since the back-off below
    // produces new collision data.
    if (!EntityCollided(p.pivot, kTypeScene)) return;
    const int last = CountCollisions(p.pivot);
    const float nx = CollisionNX(p.pivot, last), nz = CollisionNZ(p.pivot, last);
    // The marble goes back to where the frame began and then steps against 95% of its velocity,
    // each step 5% shorter, until the scene no longer reports a hit.
    PositionEntity(p.pivot, startX, EntityY(p.pivot), startZ);
    float sx = -0.95f * p.vx, sz = -0.95f * p.vz;
    int steps = 0;
    for (;;) {
        MoveEntity(p.pivot, sx, 0, sz);
        // `settle` goes to UpdateWorld: idle marbles pass 0, rolling ones 1.
        UpdateWorld(settle);
        if (!EntityCollided(p.pivot, kTypeScene)) break;
        // Past kMaxBackOffSteps the marble stays at the frame's start and ResetEntity clears its
        // collision state, so the hit is not seen again next frame.
        if (++steps >= kMaxBackOffSteps) {
            PositionEntity(p.pivot, startX, EntityY(p.pivot), startZ);
            ResetEntity(p.pivot);
            break;
        }
        sx *= 0.95f;
        sz *= 0.95f;
    }
    // v − 2(v·n)n mirrors the velocity about the wall: v = (3, 0) against n = (−1, 0) gives d = −3
    // and v = (−3, 0).
    const float d = p.vx * nx + p.vz * nz;
    p.vx -= 2 * d * nx;
    p.vz -= 2 * d * nz;
    // Mirroring keeps the speed, so the sound's strength matches the speed before the bounce.
    playsoundcolscene(sceneStrength(p.vx, p.vz));
}

// The frame's move, the rolling look, and the bounce off the scene.
void moveAndBounce(tplayerball& p, float startX, float startZ, float settle) {
    // The shadow and selector follow the frame's move before any bounce correction.
    MoveEntity(p.pivot, p.vx, p.vy, p.vz);
    roll(p.mesh, p.vx, p.vz);
    if (!quiet()) {
        placeshadow(p);
        drawselector(p);
    }
    sceneContact(p, startX, startZ, settle);
}

// The +20 on every coordinate cancels in the differences; two marbles touch at 40.
float centreDistance(const tplayerball& a, const tplayerball& b) {
    return finddistance(EntityX(a.pivot) + 20, EntityZ(a.pivot) + 20, EntityX(b.pivot) + 20, EntityZ(b.pivot) + 20);
}

// Equal marbles exchange their velocities along the line of centres.
void exchange(tplayerball& p, tplayerball& q, float theta) {
    const float nx = Cos(theta), nz = Sin(theta);
    const float k = ((p.vx * nx + p.vz * nz) - (q.vx * nx + q.vz * nz)) * 2 / 120;
    p.vx -= 60 * k * nx;
    p.vz -= 60 * k * nz;
    q.vx += 60 * k * nx;
    q.vz += 60 * k * nz;
}

// Angle in degrees from p's pivot towards q's.
float thetaBetween(const tplayerball& p, const tplayerball& q) {
    return ATan2(EntityZ(q.pivot) - EntityZ(p.pivot), EntityX(q.pivot) - EntityX(p.pivot));
}

// An idle marble struck by others moves with settle 0; for each rolling or idle marble within 40
// (distance rounded) it alone is pushed away by half the overlap, then velocities are exchanged. A
// distance of 36 gives h = nearest(2) = 2.
void stateIdle(tplayerball& p, float startX, float startZ) {
    Game& s = g();
    moveAndBounce(p, startX, startZ, 0);
    eachPlayer([&](tplayerball& q, int) {
        if (&q == &p || (q.state != TurnRolling && q.state != TurnIdle)) return;
        const float distance = static_cast<float>(nearest(centreDistance(p, q)));
        if (distance > 40) return;
        playsoundcolball(marbleStrength(p.vx, p.vz, q.vx, q.vz));
        const float theta = thetaBetween(p, q);
        const float h = static_cast<float>(nearest((40 - distance) * 0.5f));
        const float cx = EntityX(p.pivot) + 20 + h * Cos(theta + 180), cz = EntityZ(p.pivot) + 20 + h * Sin(theta + 180);
        PositionEntity(p.pivot, cx - 20, EntityY(p.pivot), cz - 20);
        UpdateWorld(0);
        exchange(p, q, theta);
    });
    // Below 0.09 on both axes the marble no longer holds the turn open; in VariantRings, outside
    // trials and below 0.01, it also checks the ring it rests in. Friction applies either way.
    if (std::fabs(p.vx) < 0.09f && std::fabs(p.vz) < 0.09f) {
        if (s.gamemode == VariantRings && !quiet() && std::fabs(p.vx) < 0.01f && std::fabs(p.vz) < 0.01f) ringcheck(p);
        p.vx *= s.friction;
        p.vy *= s.friction;
        p.vz *= s.friction;
    } else {
        p.vx *= s.friction;
        p.vy *= s.friction;
        p.vz *= s.friction;
        s.terminoujogada = 0;
    }
}

// Modes 0 and 1 score every first hit; mode 2 only once the shooter has papao set.
bool scoresHits(const tplayerball& shooter) {
    const int mode = g().gamemode;
    return mode == 1 || mode == 0 || (mode == 2 && shooter.papao == 1);
}

// Reached when the shooter's marble has nearly stopped with terminoujogada still 1. Trials reset
// only state, velocity and shotpower.
void endTurn(tplayerball& p) {
    Game& s = g();
    p.state = TurnIdle;
    p.vx = p.vy = p.vz = 0;
    s.shotpower = 0;
    if (quiet()) return;
    // A machine that came back into a network match meanwhile was told whose turn is next.
    const bool advance = !networkgame() || syncgame();
    // Hit flags are cleared so the next shot's first touches count again.
    eachPlayer([](tplayerball& q, int) { q.hit = 0; });
    // Waits for the shooting button's release (a person may still hold it).
    if (!p.ai)
        while (MouseDown(1)) UpdateWorld(0);
    s.terminoujogada = 0;
    // The shot's hit count goes to the turn log and is reset for the next shot.
    const int hits = s.tecos;
    s.tecos = 0;
    // In VariantPush the shooter keeps the turn when a target left the field during the shot;
    // otherwise `curplayer` cycles through 1..maxplayers: with 4 players, 4 % 4 + 1 = 1.
    if (s.gamemode == VariantPush) {
        if (s.removeubolas == 0 && advance) s.curplayer = s.curplayer % s.maxplayers + 1;
    } else {
        if (advance) s.curplayer = s.curplayer % s.maxplayers + 1;
        if (s.gamemode == VariantRings) {
            const int before = p.nextring;
            ringcheck(p);
            // Turns that end short of the ring, one after the other.
            p.missedrings = p.nextring == before && p.papao == 0 ? p.missedrings + 1 : 0;
        }
    }
    // The score logged includes the ring reached as the turn ended.
    s.turnlog.push_back({p.name, hits, p.score});
    reportturn(static_cast<int>(s.turnlog.size()));
    // A shot not marked as planned moves choicefails: back to 0 when a target left the field, else
    // up by one. plannedshot is cleared for the next turn.
    if (!s.plannedshot) s.choicefails = s.removeubolas ? 0 : s.choicefails + 1;
    s.plannedshot = 0;
}

// The shooter's marble moves with settle 1; for each rolling or idle marble within 40, both step
// back along shrinking copies of their velocities, at most 50 times, until their pivots are more
// than 40 apart.
void stateRolling(tplayerball& p, float startX, float startZ) {
    Game& s = g();
    moveAndBounce(p, startX, startZ, 1);
    eachPlayer([&](tplayerball& q, int) {
        if (&q == &p || (q.state != TurnRolling && q.state != TurnIdle)) return;
        if (centreDistance(p, q) > 40) return;
        float cpx = p.vx, cpz = p.vz, cqx = q.vx, cqz = q.vz;
        // Each copy shrinks by 0.9 a step, but one below 0.01 is doubled so the steps do not die
        // away; a zero stays zero.
        auto shrink = [](float& c) {
            c *= 0.9f;
            if (std::fabs(c) < 0.01f) c *= 2;
        };
        for (int step = 0; step < 50 && finddistance(EntityX(p.pivot), EntityZ(p.pivot), EntityX(q.pivot), EntityZ(q.pivot)) <= 40; ++step) {
            shrink(cpx);
            shrink(cpz);
            shrink(cqx);
            shrink(cqz);
            MoveEntity(p.pivot, -cpx, 0, -cpz);
            MoveEntity(q.pivot, -cqx, 0, -cqz);
            UpdateWorld(0);
        }
        playsoundcolball(marbleStrength(p.vx, p.vz, q.vx, q.vz));
        // The first touch of a marble other than the current player's, while targets remain,
        // credits the current player when the mode scores hits.
        if (q.hit == 0 && s.nomoreballs == 0 && !isCurrent(q)) {
            if (scoresHits(p)) {
                current().score += 1;
                s.tecos += 1;
            }
            q.hit = 1;
        }
        exchange(p, q, thetaBetween(p, q));
    });
    // Friction for every player's marble, not only p; any still above 0.1 keeps the turn open.
    eachPlayer([&](tplayerball& q, int) {
        q.vx *= s.friction;
        q.vy *= s.friction;
        q.vz *= s.friction;
        if (std::fabs(q.vx) > 0.1f || std::fabs(q.vz) > 0.1f) s.terminoujogada = 0;
    });
    // The shot's power decays at the same rate as the marbles.
    s.shotpower *= s.friction;
    // The turn ends only once p has nearly stopped and nothing this frame cleared terminoujogada.
    if (std::fabs(p.vx) < 0.09f && std::fabs(p.vz) < 0.09f && s.terminoujogada == 1) endTurn(p);
    if (quiet()) return;
    placeshadow(p);
    drawselector(p);
    follow(p);
}

// Explosions keep the turn open while they run; finished ones are freed. In
// variant 3 the camera looks at one it cannot see.
bool serviceexplosions(bool glide) {
    // Trials leave explosions as they are: none is serviced or freed.
    if (quiet()) return false;
    bool running = false;
    for (int ex : explosionlist()) {
        if (explosionrunning(ex)) {
            running = true;
            const int pivot = explosionpivot(ex);
            // `glide` is true only for VariantPush, as passed by updatecirclephysics; the camera
            // then moves to an explosion it cannot see.
            if (glide && pivot && !EntityInView(pivot, g().camera)) smoothcam(pivot, 1000, 0, 5, -10);
        } else {
            freeexplosion(ex);
        }
    }
    return running;
}

// The next ring's marker spins 3 degrees a frame and pulses: circlecolor steps by 8 in circledir,
// reversing and stepping back when it leaves 0..255. The y scale 150·color/510 + 90 runs from 90
// at 0 to 165 at 255.
void showMarker() {
    Game& s = g();
    tplayerball& p = current();
    const int ring = ringOf(p.nextring);
    if (!ring || !s.curcircle) return;
    const tvector& c = currentScene().circles[static_cast<std::size_t>(ring)];
    ShowEntity(s.curcircle);
    PositionEntity(s.curcircle, c.x, 0, c.z);
    TurnEntity(s.curcircle, 0, 3, 0);
    ScaleEntity(s.curcircle, 150, static_cast<float>(150 * s.circlecolor / 510 + 90), 150);
    s.circlecolor += 8 * s.circledir;
    if (s.circlecolor < 0 || s.circlecolor > 255) {
        s.circledir = -s.circledir;
        s.circlecolor += 8 * s.circledir;
    }
}

}  // namespace

// nextring 1..5 visits rings 1, 2, 3, 2, 1, out and back; any other value, such as 6 after the
// last, is 0, no ring.
int ringOf(int nextring) {
    if (nextring >= 1 && nextring <= 3) return nextring;
    if (nextring == 4) return 2;
    if (nextring == 5) return 1;
    return 0;
}

// Power grows linearly with the power bar's frame above minshotpower: frame 60 adds 0.03 + 0.06 =
// 0.09.
float shotPowerAt(float frame) { return frame / 60 * 0.03f + game().minshotpower + frame / 1000; }

void shoot(tplayerball& p, float frame) {
    Game& s = g();
    play(s.throwsound);
    if (s.powerbar) HideEntity(s.powerbar);
    HideEntity(s.arrowspr);
    p.state = TurnRolling;
    s.shotpower = shotPowerAt(frame);
    // The velocity is the camera-to-marble offset times the power, so the shot goes the way the
    // camera looks across the marble and a farther camera makes it faster.
    p.vx = (EntityX(p.pivot) - EntityX(s.camera)) * s.shotpower;
    p.vy = 0;
    p.vz = (EntityZ(p.pivot) - EntityZ(s.camera)) * s.shotpower;
    s.tecos = 0;
}

void setAnimationFrame(FrameStep step) { animationFrame = step; }

// Below 0.45 weak, 0.45 to 0.6 medium, above that strong.
void playsoundcolscene(float s) {
    const Game& st = g();
    play(s < 0.45f ? st.b2scolweak : s <= 0.6f ? st.b2scolmedium : st.b2scolstrong);
}

void playsoundcolball(float s) {
    const Game& st = g();
    play(s < 0.45f ? st.b2bcolweak : s <= 0.6f ? st.b2bcolmedium : st.b2bcolstrong);
}

// A ring spins under each playing marble that is on the field and not the current player's; any
// other marble's ring is hidden.
void drawselector(tplayerball& p) {
    if (p.plays && !isCurrent(p) && p.state >= TurnAiming) {
        ShowEntity(p.selring);
        TurnEntity(p.selring, 0, 1, 0, 1);
        PositionEntity(p.selring, EntityX(p.pivot), EntityY(p.pivot) - 18, EntityZ(p.pivot));
    } else {
        HideEntity(p.selring);
    }
}

// The arrow starts 20 above the marble, moves 32 down and 36 along its unrotated axes, and is then
// laid flat with its roll set to the aim's global yaw.
void placearrow(const tplayerball& p) {
    const int arrow = g().arrowspr;
    PositionEntity(arrow, EntityX(p.pivot), EntityY(p.pivot) + 20, EntityZ(p.pivot));
    RotateEntity(arrow, 0, 0, 0);
    MoveEntity(arrow, 0, -32, 36);
    RotateEntity(arrow, 90, 0, EntityYaw(p.aim, 1));
}

void placeshadow(const tplayerball& p) {
    PositionEntity(p.shadow, EntityX(p.pivot) - 10, EntityY(p.pivot) - 19, EntityZ(p.pivot));
}

// A windowed game turns only while its window is in the foreground, so the mouse is not pulled to
// the centre while the player is elsewhere. t = 0.5·speed then doubled, so the turn equals the
// mouse's x speed; a non-zero joystick x replaces it, negated.
void rotateball(tplayerball& p) {
    Game& s = g();
    const bool focused = s.config.windowed == 0 || activeWindow() == static_cast<std::uintptr_t>(s.hwnd);
    if (focused) {
        float t = static_cast<float>(MouseXSpeed()) * 0.5f;
        MoveMouse(GraphicsWidth() / 2, GraphicsHeight() / 2);
        if (JoyType(0) != 0 && JoyX(0) != 0) t = -JoyX(0);
        TurnEntity(p.mesh, 0, 2 * t, 0);
        TurnEntity(p.aim, 0, 2 * t, 0);
    }
    placearrow(p);
    // A local press starts the power phase and is waited out, so the same press does not also fire
    // the shot below.
    if (p.local && (MouseDown(1) || JoyDown(1))) {
        p.state = TurnPower;
        while (MouseDown(1) || JoyDown(1)) UpdateWorld(0);
    }
}

namespace {

// One frame of p's turn, chosen by its state; aiming and power run here, rolling and idle go
// through movemarble.
void stepplayer(tplayerball& p) {
    Game& s = g();
    FlushJoy();
    // Once no target marble is in play, the aiming phase stops every player's marble.
    if (p.state == TurnAiming && s.nomoreballs == 1) eachPlayer([](tplayerball& q, int) { q.vx = q.vz = 0; });
    if (p.state == TurnAiming) eachPlayer([](tplayerball& q, int) { q.hit = 0; });
    if (s.gamemode == VariantRings) {
        // While the camera fades or getfirst is set, all ring markers hide; otherwise the current
        // player shows its next ring's marker until nextring reaches 6.
        if (s.camera_fading || s.getfirst) {
            if (s.curcircle) HideEntity(s.curcircle);
            for (int i = 1; i <= 3; ++i)
                if (s.ecircles[static_cast<std::size_t>(i)]) HideEntity(s.ecircles[static_cast<std::size_t>(i)]);
        } else if (isCurrent(p) && p.nextring < 6) {
            showMarker();
        }
    }
    // Computer players run aiming and power through computerplayer; their rolling and idle marbles
    // still take the switch below.
    if (p.ai && (p.state == TurnAiming || p.state == TurnPower)) {
        computerplayer(p);
        return;
    }
    switch (p.state) {
    case TurnAiming:
        HideEntity(s.arrowspr);
        s.removeubolas = 0;
        // White arrow for a local player, green for a remote one.
        if (p.local) EntityColor(s.arrowspr, 255, 255, 255);
        else EntityColor(s.arrowspr, 0, 255, 0);
        ShowEntity(p.mesh);
        ShowEntity(p.pivot);
        ShowEntity(p.aim);
        // A remote player's aim follows its messages.
        if (p.local) rotateball(p);
        else placearrow(p);
        placeshadow(p);
        ShowEntity(s.arrowspr);
        follow(p);
        s.tecos = 0;
        HideEntity(p.selring);
        break;
    case TurnPower:
        HideEntity(s.arrowspr);
        if (s.powerbar) {
            ShowEntity(s.powerbar);
            PositionEntity(s.powerbar, EntityX(s.camera), EntityY(s.camera), EntityZ(s.camera));
            RotateEntity(s.powerbar, EntityPitch(s.camera), EntityYaw(s.camera), EntityRoll(s.camera));
            MoveEntity(s.powerbar, 0, 40, 200);
        }
        placeshadow(p);
        drawselector(p);
        follow(p);
        if (p.local) {
            if (MouseDown(1) || JoyDown(1)) {
                // The power bar's animation time sets the power; without a bar the frame is 0,
                // minshotpower alone.
                shoot(p, s.powerbar ? AnimTime(s.powerbar) : 0);
            } else if (MouseDown(2) || JoyDown(2)) {
                while (MouseDown(1) || MouseDown(2) || JoyDown(1) || JoyDown(2) || KeyDown(1)) UpdateWorld(0);
                // The right button cancels: once every button and Escape are released, the player
                // is back to aiming.
                p.state = TurnAiming;
                if (s.powerbar) HideEntity(s.powerbar);
                ShowEntity(s.arrowspr);
            }
        }
        break;
    case TurnRolling:
    case TurnIdle: movemarble(p); break;
    default: break;
    }
}

}  // namespace

// Quiet for exactly the object's lifetime.
QuietRules::QuietRules() { ++quietDepth; }
QuietRules::~QuietRules() { --quietDepth; }

// The start position is kept so sceneContact can return to it.
void movemarble(tplayerball& p) {
    const float startX = EntityX(p.pivot), startZ = EntityZ(p.pivot);
    if (p.state == TurnIdle) stateIdle(p, startX, startZ);
    else if (p.state == TurnRolling) stateRolling(p, startX, startZ);
}

// In a network game incoming turn messages are handled before the step, and sendlocalturn receives
// the state p had before it.
void doplayer(tplayerball& p, int active) {
    (void)active;
    const bool network = networkgame();
    if (network) turnmessage();
    const int before = p.state;
    stepplayer(p);
    if (network) sendlocalturn(p, before);
}

// A ring counts once the pivot comes closer than kRingReach to its centre: nextring advances, a
// point is scored, and past 5 papao is set. becamePapao is true only the first time; after that
// ringOf returns 0 and the check ends early.
void ringcheck(tplayerball& p) {
    Game& s = g();
    const int ring = ringOf(p.nextring);
    if (!ring) return;
    const tvector& c = currentScene().circles[static_cast<std::size_t>(ring)];
    if (finddistance(EntityX(p.pivot), EntityZ(p.pivot), c.x, c.z) >= kRingReach) return;
    p.nextring += 1;
    p.score += 1;
    const bool becamePapao = p.nextring > 5 && p.papao == 0;
    if (p.nextring > 5) p.papao = 1;
    viroupapao(p, becamePapao);
    (void)s;
}

// Skipped during getfirst, a camera fade or without a marker entity; ringcheck's score stands
// either way.
void viroupapao(tplayerball& p, bool becamePapao) {
    Game& s = g();
    if (s.getfirst || s.camera_fading || !s.curcircle) return;
    play(s.inside);
    // The marker glides to the marble in twenty equal steps per axis,
    // shrinking as it goes.
    const float sx = EntityX(s.curcircle), sz = EntityZ(s.curcircle);
    const float tx = EntityX(p.pivot), tz = EntityZ(p.pivot);
    // Each step is 1/20 of the way; an axis stops once within one step of the target, so the
    // marker never overshoots. The scale goes from 150 down to 20 with the distance left: halfway
    // gives 85.
    const float stepX = (tx - sx) / 20, stepZ = (tz - sz) / 20;
    const float total = finddistance(sx, sz, tx, tz);
    float x = sx, z = sz;
    for (int i = 0; i < 20; ++i) {
        if (std::fabs(tx - x) > std::fabs(stepX)) x += stepX;
        if (std::fabs(tz - z) > std::fabs(stepZ)) z += stepZ;
        PositionEntity(s.curcircle, x, 0, z);
        const float remaining = finddistance(x, z, tx, tz);
        // A marker already on the marble gets the final scale of 20 at once.
        const float scale = total > 0 ? 20 + (150 - 20) * remaining / total : 20;
        ScaleEntity(s.curcircle, scale, scale, scale);
        TurnEntity(s.curcircle, 0, 10, 0);
        if (animationFrame) animationFrame();
    }
    play(s.circle);
    // The marker then sits on the marble for a second of frames; without a frame callback it stops
    // at once.
    const int until = MilliSecs() + 1000;
    while (MilliSecs() < until) {
        PositionEntity(s.curcircle, EntityX(p.pivot), 0, EntityZ(p.pivot));
        TurnEntity(s.curcircle, 0, 10, 0);
        if (!animationFrame) break;
        animationFrame();
    }
    HideEntity(s.curcircle);
    // Hidden and set back to scale 150 for its next showing.
    ScaleEntity(s.curcircle, 150, 150, 150);
    // Only on becoming papao: a particle burst, shown for at least a second and until its last
    // particle is gone.
    if (becamePapao) {
        const int emitter = papaoburst(p.pivot);
        play(s.papao);
        const int end = MilliSecs() + 1000;
        while (animationFrame && (MilliSecs() < end || eps_numparticule(emitter) > 0)) animationFrame();
        eps_killemitter(emitter);
    }
}

// A target marble leaves the field. In trials it only stops and moves to 5000, out of every
// collision, without sound or explosion.
void leavefield(tcircle& c) {
    Game& s = g();
    if (quiet()) {
        // Out of the trial's way; the trial puts everything back.
        s.terminoujogada = 0;
        c.vx = c.vy = c.vz = 0;
        c.inplay = 0;
        c.hit = 0;
        c.x = c.y = c.z = 5000;
        for (int m : {c.mesh, c.meshmid, c.meshlow}) PositionEntity(m, 5000, 5000, 5000);
        return;
    }
    // Otherwise a textured sphere copy of the marble goes to newexplosion and is freed right after
    // the call.
    ShowEntity(c.mesh);
    c.vx = c.vy = c.vz = 0;
    const int piece = CreateSphere(12);
    RotateEntity(piece, EntityPitch(c.mesh), EntityYaw(c.mesh), EntityRoll(c.mesh));
    PositionEntity(piece, EntityX(c.mesh), EntityY(c.mesh), EntityZ(c.mesh));
    const int tex = balltexture(c.texture);
    if (s.t1) EntityTexture(piece, s.t1, 0, 1);
    if (tex) EntityTexture(piece, tex, 0, 0);
    EntityShininess(piece, 1);
    newexplosion(c.x, c.y, c.z, piece);
    play(s.bexplo[static_cast<std::size_t>(Rand(2, 1))]);
    s.terminoujogada = 0;
    FreeEntity(piece);
    EntityType(c.mesh, kTypeTargetGone);
    // With inplay 0 the marble is skipped by every later collision in updatecirclephysics.
    c.inplay = 0;
    c.hit = 0;
    for (int m : {c.mesh, c.meshmid, c.meshlow, c.shadow}) HideEntity(m);
    c.x = c.y = c.z = 5000;
    for (int m : {c.mesh, c.meshmid, c.meshlow}) PositionEntity(m, 5000, 5000, 5000);
}

// Once a frame: terminoujogada and nomoreballs start at 1; a target still moving over 0.01 clears
// the first, one in play clears the second. Each target then moves, bounces off the scene, meets
// the players' marbles and the other targets, and may leave the field once everything rests.
void updatecirclephysics() {
    Game& s = g();
    s.terminoujogada = 1;
    s.nomoreballs = 1;
    for (const auto& c : s.circles) {
        if (std::fabs(c->vx) > 0.01f || std::fabs(c->vz) > 0.01f) s.terminoujogada = 0;
        if (c->inplay) s.nomoreballs = 0;
    }
    const tscene& scene = currentScene();
    tplayerball& cur = current();
    for (const auto& owned : s.circles) {
        tcircle& c = *owned;
        c.x += c.vx;
        c.z += c.vz;
        c.spare = 1.0f;
        if (c.inplay) {
            // c is the marble's centre; its mesh sits a radius lower on every axis.
            PositionEntity(c.mesh, c.x - c.radius, c.y - c.radius, c.z - c.radius);
            if (EntityCollided(c.mesh, kTypeScene)) {
                float cx = c.vx, cz = c.vz;
                float nx = 0, nz = 0;
                // Steps back along shrinking copies of the velocity, 0.95 each, keeping the latest
                // wall normal, for at most kMaxBackOffSteps steps.
                for (int step = 0; step < kMaxBackOffSteps && EntityCollided(c.mesh, kTypeScene); ++step) {
                    cx *= 0.95f;
                    cz *= 0.95f;
                    c.x -= cx;
                    c.z -= cz;
                    const int last = CountCollisions(c.mesh);
                    nx = CollisionNX(c.mesh, last);
                    nz = CollisionNZ(c.mesh, last);
                    PositionEntity(c.mesh, c.x - c.radius, c.y - c.radius, c.z - c.radius);
                    UpdateWorld(0);
                }
                if (EntityCollided(c.mesh, kTypeScene)) {
                    // Backing off gave up (the marble was pushed through the wall by others):
                    // it stands where the wall stopped its mesh, the last free place.
                    c.x = EntityX(c.mesh) + c.radius;
                    c.z = EntityZ(c.mesh) + c.radius;
                    ResetEntity(c.mesh);
                }
                playsoundcolscene(sceneStrength(c.vx, c.vz));
                const float d = c.vx * nx + c.vz * nz;
                c.vx -= 2 * d * nx;
                c.vz -= 2 * d * nz;
                // ResetEntity on all three detail meshes clears their collision state.
                for (int m : {c.mesh, c.meshmid, c.meshlow}) ResetEntity(m);
                UpdateWorld(0);
            }
        }
        // The players' marbles.
        eachPlayer([&](tplayerball& p, int) {
            for (const auto& other : s.circles) {
                tcircle& t = *other;
                if (!t.inplay) continue;
                // The player's centre is its pivot plus 20; the offsets to the target's centre are
                // rounded to integers.
                float pcx = EntityX(p.pivot) + 20, pcz = EntityZ(p.pivot) + 20;
                auto measure = [&](float& dx, float& dz) {
                    dx = static_cast<float>(nearest(t.x - pcx));
                    dz = static_cast<float>(nearest(t.z - pcz));
                    return std::sqrt(dx * dx + dz * dz);
                };
                float dx = 0, dz = 0;
                float d = measure(dx, dz);
                // Contact below 41; nothing happens while the current player is off the field.
                if (d >= 41 || cur.state < TurnAiming) continue;
                // The current player's first touch of a target during the shot counts a hit, and a
                // point when the mode scores hits.
                if (t.hit == 0 && isCurrent(p)) {
                    t.hit = 1;
                    s.tecos += 1;
                    if (scoresHits(p)) p.score += 1;
                }
                playsoundcolball(marbleStrength(t.vx, t.vz, p.vx, p.vz));
                float theta = 0;
                // Pushes apart along the line of centres, the player by overlap·70/(70+mass) and
                // the target by overlap·60/(60+mass). d 37 with mass 50 along x: the player moves
                // about 2.33 back and the target about 2.18 on, the rounded distance becomes 42,
                // and the loop ends.
                for (int step = 0; step < kMaxSeparationSteps && d < 41; ++step) {
                    theta = ATan2(dz, dx);
                    const float overlap = 41 - d;
                    pcx += overlap * 70 / (70 + t.mass) * Cos(theta + 180);
                    pcz += overlap * 70 / (70 + t.mass) * Sin(theta + 180);
                    t.x += overlap * 60 / (60 + t.mass) * Cos(theta);
                    t.z += overlap * 60 / (60 + t.mass) * Sin(theta);
                    d = measure(dx, dz);
                }
                PositionEntity(p.pivot, pcx - 20, EntityY(p.pivot), pcz - 20);
                UpdateWorld(0);
                const float nx = Cos(theta), nz = Sin(theta);
                // Impulse with the player weighing 65: k = 2(Δv·n)/(65+mass), and both velocities
                // change by k·mass. Player vx 4 against a still target of mass 50, theta 0: k =
                // 8/115, player 0.52, target 3.48.
                const float k = ((p.vx * nx + p.vz * nz) - (t.vx * nx + t.vz * nz)) * 2 / (65 + t.mass);
                p.vx -= k * t.mass * nx;
                p.vz -= k * t.mass * nz;
                t.vx += k * t.mass * nx;
                t.vz += k * t.mass * nz;
                if (t.inplay && isCurrent(p)) t.hit = 1;
            }
        });
        // The other target marbles.
        for (const auto& other : s.circles) {
            tcircle& t = *other;
            // Each pair comes up from both marbles; after the first the overlap is gone. Positions
            // split the overlap by the other's mass; equal masses swap their normal velocities.
            if (&t == &c || !c.inplay || !t.inplay) continue;
            const float d = finddistance(c.x, c.z, t.x, t.z);
            if (d > 40) continue;
            playsoundcolball(marbleStrength(c.vx, c.vz, t.vx, t.vz));
            const float theta = ATan2(t.z - c.z, t.x - c.x);
            const float mass = c.mass + t.mass;
            const float overlap = 40 - d;
            c.x += t.mass / mass * overlap * Cos(theta + 180);
            c.z += t.mass / mass * overlap * Sin(theta + 180);
            t.x += c.mass / mass * overlap * Cos(theta);
            t.z += c.mass / mass * overlap * Sin(theta);
            const float nx = Cos(theta), nz = Sin(theta);
            const float k = 2 * ((c.vx * nx + c.vz * nz) - (t.vx * nx + t.vz * nz)) / mass;
            c.vx -= k * t.mass * nx;
            c.vz -= k * t.mass * nz;
            t.vx += k * c.mass * nx;
            t.vz += k * c.mass * nz;
        }
        // Components under 0.2 snap to zero, so a slow marble stops instead of creeping under
        // friction.
        if (std::fabs(c.vz) < 0.2f) c.vz = 0;
        if (std::fabs(c.vx) < 0.2f) c.vx = 0;
        if ((c.vx != 0 || c.vz != 0) && c.inplay)
            for (int m : {c.mesh, c.meshmid, c.meshlow}) roll(m, c.vx, c.vz);
        // Any player's marble above 0.2 keeps the turn open.
        if (s.terminoujogada == 1)
            eachPlayer([&](tplayerball& p, int) {
                if (std::fabs(p.vx) > 0.2f || std::fabs(p.vz) > 0.2f) s.terminoujogada = 0;
            });
        const bool resting = std::fabs(c.vx) <= 0.01f && std::fabs(c.vz) <= 0.01f;
        // Only once everything rests. VariantPush: a target in play within 200 of scene.circlepos,
        // measured from its corner, leaves, scores for the current player and lets it keep the
        // turn. VariantRings: a hit target leaves only for a papao shooter, else the hit is
        // forgotten. Other modes remove every hit target.
        if (resting && s.terminoujogada == 1) {
            if (s.gamemode == VariantPush) {
                if (c.inplay && finddistance(c.x - c.radius, c.z - c.radius, scene.circlepos.x, scene.circlepos.z) <= 200) {
                    s.removeubolas = 1;
                    leavefield(c);
                    cur.score += 1;
                }
            } else if (s.gamemode == VariantRings) {
                if (c.hit == 1 && cur.papao == 1) leavefield(c);
                else c.hit = 0;
            } else if (c.hit == 1) {
                leavefield(c);
            }
            // Running explosions keep the turn open.
            if (serviceexplosions(s.gamemode == VariantPush)) s.terminoujogada = 0;
        } else if (!resting && s.nomoreballs == 0) {
            // A moving target holds the turn open only while some target is still in play.
            s.terminoujogada = 0;
        }
        c.vx *= s.friction;
        c.vy *= s.friction;
        c.vz *= s.friction;
    }
}

}  // namespace kamiro
