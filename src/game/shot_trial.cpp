/*
 * Plays a candidate shot on the live field, then undoes it: trialshot copies the players, target
 * marbles and turn counters into a FieldSnapshot, gives the shooter the velocity shotvelocity
 * computes, runs the match's frame loop until the shooter stops rolling, and reads the result into
 * a ShotTrial. The readings are taken before the function returns, so the snapshot's destructor
 * puts the field back only after they are made.
 */
#include "shot_trial.hpp"

#include <cmath>
#include <vector>

#include "game.hpp"
#include "numbers.hpp"
#include "rules.hpp"
#include "scene_setup.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

namespace {

// A trial that has not come to rest after this many frames is cut short.
constexpr int kMaxTrialFrames = 3000;

Game& g() { return game(); }

// A world position; at and put read and write it with the same flag 1, so a saved position goes
// back where it was.
struct Position {
    float x = 0, y = 0, z = 0;
};

Position at(int entity) { return {EntityX(entity, 1), EntityY(entity, 1), EntityZ(entity, 1)}; }

void put(int entity, const Position& p) {
    PositionEntity(entity, p.x, p.y, p.z, 1);
    ResetEntity(entity);
}

// Everything a shot can change, to put back once the trial is over.
class FieldSnapshot {
public:
    // Null player slots among 1..kMaxPlayers are skipped; every target marble is copied, in play
    // or not, with the positions of its mesh, meshmid and meshlow.
    FieldSnapshot() {
        Game& s = g();
        for (int i = 1; i <= kMaxPlayers; ++i)
            if (tplayerball* p = s.players[static_cast<std::size_t>(i)]) players_.push_back({p, *p, at(p->pivot)});
        for (auto& c : s.circles)
            targets_.push_back({c.get(), *c, at(c->mesh), at(c->meshmid), at(c->meshlow)});
        tecos_ = s.tecos;
        terminoujogada_ = s.terminoujogada;
        nomoreballs_ = s.nomoreballs;
        removeubolas_ = s.removeubolas;
        shotpower_ = s.shotpower;
        curplayer_ = s.curplayer;
        choicefails_ = s.choicefails;
    }
    // A player gets back only its velocity, state, hit, score, papao, nextring and pivot position,
    // while a target marble gets its whole record back.
    ~FieldSnapshot() {
        Game& s = g();
        for (const PlayerCopy& c : players_) {
            tplayerball& p = *c.player;
            p.vx = c.record.vx;
            p.vy = c.record.vy;
            p.vz = c.record.vz;
            p.state = c.record.state;
            p.hit = c.record.hit;
            p.score = c.record.score;
            p.papao = c.record.papao;
            p.nextring = c.record.nextring;
            put(p.pivot, c.pivot);
        }
        for (const TargetCopy& c : targets_) {
            *c.target = c.record;
            put(c.target->mesh, c.mesh);
            put(c.target->meshmid, c.meshmid);
            put(c.target->meshlow, c.meshlow);
        }
        s.tecos = tecos_;
        s.terminoujogada = terminoujogada_;
        s.nomoreballs = nomoreballs_;
        s.removeubolas = removeubolas_;
        s.shotpower = shotpower_;
        s.curplayer = curplayer_;
        s.choicefails = choicefails_;
    }
    // Not copyable: each snapshot restores the field when it dies, so a copy would put the field
    // back a second time.
    FieldSnapshot(const FieldSnapshot&) = delete;
    FieldSnapshot& operator=(const FieldSnapshot&) = delete;

private:
    struct PlayerCopy {
        tplayerball* player;
        tplayerball record;
        Position pivot;
    };
    struct TargetCopy {
        tcircle* target;
        tcircle record;
        Position mesh, meshmid, meshlow;
    };
    std::vector<PlayerCopy> players_;
    std::vector<TargetCopy> targets_;
    int tecos_ = 0, terminoujogada_ = 0, nomoreballs_ = 0, removeubolas_ = 0, curplayer_ = 0, choicefails_ = 0;
    float shotpower_ = 0;
};

}  // namespace

// The aim is turned to yaw only long enough to carry the offset (0, 5, -10) in its frame into
// world coordinates. The velocity runs from that camera point to the marble's pivot, scaled by the
// bar's power at frame, so it grows with the camera's horizontal distance and has no vertical
// part.
void shotvelocity(const tplayerball& p, float yaw, float frame, float& vx, float& vz) {
    // The camera stands where it follows the aim to: behind the marble, along the aim.
    const float pitch = EntityPitch(p.aim), was = EntityYaw(p.aim), roll = EntityRoll(p.aim);
    RotateEntity(p.aim, 0, yaw, 0, 1);
    TFormPoint(0, 5, -10, p.aim, 0);
    const float cx = TFormedX(), cz = TFormedZ();
    RotateEntity(p.aim, pitch, was, roll);
    const float power = shotPowerAt(frame);
    vx = (EntityX(p.pivot) - cx) * power;
    vz = (EntityZ(p.pivot) - cz) * power;
}

// Marbles out of play add nothing, so a marble that leaves lowers the sum, and with none in play
// it is 0.
float targetstoring() {
    const tvector& ring = currentScene().circlepos;
    float sum = 0;
    for (const auto& c : g().circles)
        if (c->inplay) sum += finddistance(c->x - c->radius, c->z - c->radius, ring.x, ring.z);
    return sum;
}

ShotTrial trialshot(tplayerball& p, float yaw, float frame, const tcircle* watched) {
    Game& s = g();
    ShotTrial trial;
    const FieldSnapshot snapshot;
    const QuietRules quiet;
    // In-play marbles counted before and after give won: 5 before and 3 after makes 2.
    int before = 0;
    for (const auto& c : s.circles) before += c->inplay;
    shotvelocity(p, yaw, frame, p.vx, p.vz);
    p.vy = 0;
    p.state = TurnRolling;
    s.shotpower = shotPowerAt(frame);
    s.tecos = 0;
    // The frame loop's order: every player's marble, then the target marbles, then the world.
    for (; trial.frames < kMaxTrialFrames && p.state == TurnRolling; ++trial.frames) {
        // Every slot from 1 to maxplayers is dereferenced, so each must hold a player; the loop
        // stops once the shooter is no longer TurnRolling or after kMaxTrialFrames frames, counted
        // in trial.frames.
        for (int i = 1; i <= s.maxplayers; ++i) movemarble(*s.players[static_cast<std::size_t>(i)]);
        updatecirclephysics();
        UpdateWorld(0);
    }
    int after = 0;
    for (const auto& c : s.circles) after += c->inplay;
    trial.won = before - after;
    trial.targetsToRing = targetstoring();
    trial.shooterX = EntityX(p.pivot);
    trial.shooterZ = EntityZ(p.pivot);
    // Without a watched marble these fields stay 0 and false.
    if (watched) {
        trial.watchedLeft = watched->inplay == 0;
        trial.watchedX = watched->x - watched->radius;
        trial.watchedZ = watched->z - watched->radius;
    }
    return trial;
}

}  // namespace kamiro
