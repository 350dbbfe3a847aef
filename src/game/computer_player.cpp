/*
 * Plays one frame of a computer turn. computerplayer sends an aiming player to chooseAim,
 * searchRingShot or turnTowardsGoal, and a player choosing power to choosePower; then it moves the
 * arrow, shadow and camera. chooseAim picks an aim point by rule variant, adds random error
 * outside the push variant and steers the line round obstacles. settleAim puts the alpha-0 marker
 * tpivot on that point and sets the goal yaw. turnTowardsGoal turns the aim until it settles,
 * stores the shot distance in pivotdist and frees the marker; choosePower shoots once the power
 * bar's frame falls in the window for that distance. Shared state lives in game(), including p1
 * and p2, which each sphere_line_intersection call overwrites, so they are read before the next
 * call.
 */
#include "computer_player.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effects/camera_effects.hpp"
#include "game.hpp"
#include "numbers.hpp"
#include "rules.hpp"
#include "scene_setup.hpp"
#include "shot_planner.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

namespace {

// A candidate marble. cost is the distance it is ranked by: from the player, or from the player
// plus on to the ring in aimIntoRing. crowd counts the in-play marbles within 120 of it on both
// axes.
struct ttarget {
    tcircle* target = nullptr;
    float cost = 0;
    int crowd = 0;
};

// Random picks that may keep failing give up after this many tries.
constexpr int kMaxPicks = 1000;
// The power window round a frame a trial found: as wide as the bar's own
// windows, so the bar's timing still decides where in it the shot goes.
constexpr int kPlannedSpread = 3;
// Trials a frame while a computer player searches for its shot.
constexpr int kTrialsPerFrame = 8;

Game& g() { return game(); }

struct Aim {
    float x = 0, z = 0;
};

void log(const std::string& text) { DebugLog(text); }

// Whether nothing pickable lies on the line from (x, y, z) to (tx, tz) at that height.
bool lineClear(float x, float y, float z, float tx, float tz, float radius) {
    return LinePick(x, y, z, tx - x, 0, tz - z, radius) == 0;
}

// Writes the in-play total to count even when it is zero; the result tells whether any marble is
// still in play.
bool inPlayCount(int& count) {
    count = 0;
    for (const auto& c : g().circles) count += c->inplay;
    return count > 0;
}

// Scans slots 1..maxplayers and leaves out empty slots, p itself and any player whose state is
// below TurnAiming.
std::vector<tplayerball*> othersOnField(const tplayerball& p) {
    std::vector<tplayerball*> list;
    for (int i = 1; i <= g().maxplayers; ++i) {
        tplayerball* q = g().players[static_cast<std::size_t>(i)];
        if (q && q != &p && q->state >= TurnAiming) list.push_back(q);
    }
    return list;
}

// Situation 1 with target marbles: the nearest well-placed marble in reach,
// pulled towards its close neighbours.
Aim aimAtTargets(const tplayerball& p, float px, float h, float pz) {
    // Only in-play marbles enter the list, and balllist[0] is read below without a check, so
    // chooseAim calls this only when inPlayCount found at least one.
    std::vector<ttarget> balllist;
    for (const auto& c : g().circles)
        if (c->inplay) balllist.push_back({c.get(), finddistance(px, pz, c->x, c->z), getnearballs(*c)});
    const int n = static_cast<int>(balllist.size());
    // Adjacent entries swap when the later one is nearer or more crowded, repeated over shrinking
    // ranges; with fewer than three entries nothing moves.
    for (int m = n - 1; m >= 2; --m)
        for (int i = 0; i <= m - 1; ++i) {
            ttarget& a = balllist[static_cast<std::size_t>(i)];
            ttarget& b = balllist[static_cast<std::size_t>(i + 1)];
            if ((a.target->inplay || b.target->inplay) && (b.cost < a.cost || a.crowd < b.crowd)) std::swap(a, b);
        }
    int best = -1;
    // Entry 0 only sets the starting crowd bar; the scan starts at 1, so entry 0 is reached only
    // through the fallback passes.
    int crowdBar = balllist[0].crowd;
    float distanceBar = 10000;
    // A marble passes when it is at least 300 nearer than the last one that passed (the first must
    // be within 9700) and no less crowded. It becomes best only if a 30-wide line to it is clear,
    // but the bars move either way.
    for (int k = 1; k < n; ++k) {
        const ttarget& t = balllist[static_cast<std::size_t>(k)];
        if (t.target->inplay && t.cost <= distanceBar - 300 && t.crowd >= crowdBar) {
            distanceBar = t.cost;
            crowdBar = t.crowd;
            if (lineClear(px, h, pz, t.target->x, t.target->z, 30)) best = k;
        }
    }
    // Pass 1 takes the first entry with a clear line. Every entry is in play, so pass 2 always
    // ends with entry 0.
    for (int pass = 1; best < 0; ++pass)
        for (int k = 0; k < n && best < 0; ++k) {
            const ttarget& t = balllist[static_cast<std::size_t>(k)];
            if (t.target->inplay && (pass >= 2 || lineClear(px, h, pz, t.target->x, t.target->z, 30))) best = k;
        }
    const tcircle& chosen = *balllist[static_cast<std::size_t>(best)].target;
    Aim aim{chosen.x, chosen.z};
    // Each other in-play marble drags the aim in turn: halfway when within 80 on both axes, a
    // fifth when within 100. With the chosen marble at (0, 0), one neighbour at (60, 0) moves the
    // aim to (30, 0). The drags compound, so the order of circles matters.
    for (const auto& other : g().circles) {
        if (other.get() == &chosen || !other->inplay) continue;
        const float ax = std::fabs(other->x - chosen.x), az = std::fabs(other->z - chosen.z);
        if (ax <= 80 && az <= 80) {
            aim.x += (other->x - aim.x) / 2;
            aim.z += (other->z - aim.z) / 2;
        } else if (ax <= 100 && az <= 100) {
            aim.x += (other->x - aim.x) / 5;
            aim.z += (other->z - aim.z) / 5;
        }
    }
    g().found_ball = 1;
    (void)p;
    // Takes off the same radius offset that aimIntoRing and aimAtRing use for a marble's position
    // (c.x - c.radius).
    return {aim.x - chosen.radius, aim.z - chosen.radius};
}

// Situation 1 without target marbles, or the order contest.
Aim aimWithoutTargets(const tplayerball& p) {
    const tscene& s = currentScene();
    // In the order contest the aim is the scene's ring centre, jittered by up to 50 on each axis.
    if (g().getfirst) return {s.circlepos.x + Rnd(-50, 50), s.circlepos.z + Rnd(-50, 50)};
    std::vector<tplayerball*> candidates = othersOnField(p);
    const bool alone = candidates.empty();
    // With nobody else on the field, every filled slot is a candidate, p included, and the aim is
    // scattered by up to 1000 below; front() needs at least one candidate.
    if (alone)
        for (int i = 1; i <= g().maxplayers; ++i)
            if (tplayerball* q = g().players[static_cast<std::size_t>(i)]) candidates.push_back(q);
    tplayerball* taken = candidates.front();
    // Candidates are visited in turn, and each is taken with about one chance in five (r strictly
    // between 40 and 60); after kMaxPicks misses the first candidate stays.
    for (int pick = 0; pick < kMaxPicks; ++pick) {
        tplayerball* q = candidates[static_cast<std::size_t>(pick) % candidates.size()];
        const float r = Rnd(1, 100);
        if (r > 40 && r < 60) {
            taken = q;
            break;
        }
    }
    Aim aim{EntityX(taken->pivot), EntityZ(taken->pivot)};
    if (alone) {
        aim.x += Rnd(-1000, 1000);
        aim.z += Rnd(-1000, 1000);
    }
    return aim;
}

// Whether the line from the ring centre (at height 20) through (x, z) meets a sphere.
bool lineMeets(float fromX, float fromZ, float toX, float toZ, float cx, float cz, float r) {
    // Like every sphere_line_intersection call, this overwrites game().p1 and game().p2.
    return sphere_line_intersection(fromX, 20, fromZ, toX, 20, toZ, cx, 20, cz, r) > 0;
}

// Steps a trial point off the ring centre along the directions given until
// its line to P misses the sphere; false when every direction fails.
bool steerAround(float rx, float rz, float px, float pz, float cx, float cz, float r,
                 const std::vector<std::pair<float, float>>& directions, Aim& aim) {
    // Directions are tried in order, each in steps of 10 out to 140, so (1, 0) tries (rx+10, rz)
    // up to (rx+140, rz). With four directions that is 56 points; when all of them fail, aim is
    // left untouched.
    for (const auto& [dx, dz] : directions)
        for (float step = 10; step <= 140; step += 10) {
            const float tx = rx + dx * step, tz = rz + dz * step;
            if (!lineMeets(tx, tz, px, pz, cx, cz, r)) {
                aim = {tx, tz};
                log("Desviado para x:" + std::to_string(tx) + " z:" + std::to_string(tz));
                return true;
            }
        }
    return false;
}

// The side of a marble (radius 20 about x, z) that faces the ring centre `rc`:
// the nearer crossing of the line between them, or the marble itself.
Aim ringSideOf(float x, float z, const tvector& rc) {
    const Game& s = g();
    // The line starts at the sphere's own centre, so it normally crosses the sphere twice, 20
    // either side of it; n is 0 when the marble sits exactly on rc, and the marble itself is
    // returned.
    const int n = sphere_line_intersection(x, 0, z, rc.x, 0, rc.z, x, 0, z, 20);
    if (n == 1) return {s.p1.x, s.p1.z};
    if (n == 2)
        return finddistance(s.p1.x, s.p1.z, rc.x, rc.z) <= finddistance(s.p2.x, s.p2.z, rc.x, rc.z) ? Aim{s.p1.x, s.p1.z}
                                                                                               : Aim{s.p2.x, s.p2.z};
    return {x, z};
}

// Situation 2: the next ring, round what stands between it and the marble.
Aim aimAtRing(const tplayerball& p, float px, float pz) {
    Game& s = g();
    // Cleared on every call; it is set again below only when nothing is found near the ring.
    s.doubleshotpower = 0;
    const int ring = ringOf(p.nextring);
    // A ringOf of 0 falls back to ring 1.
    const tvector& rc = currentScene().circles[static_cast<std::size_t>(ring ? ring : 1)];
    Aim aim{rc.x, rc.z};
    int failures = 0;
    // Every steer starts again from the ring centre, so when several marbles block the line, the
    // last one steered round decides the aim. After more than ten failed steers the remaining
    // marbles are skipped.
    for (const auto& c : s.circles) {
        if (!c->inplay || failures > 10) continue;
        if (!lineMeets(rc.x, rc.z, px, pz, c->x, c->z, 40)) continue;
        log("achou bola aleatoria no caminho do jogador, desviando...");
        if (!steerAround(rc.x, rc.z, px, pz, c->x, c->z, 40, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}, aim)) {
            log("nao foi possivel desviar");
            ++failures;
        }
    }
    // Players within 140 of the ring centre are not treated as obstacles, and a failed steer round
    // a player is ignored.
    for (tplayerball* q : othersOnField(p)) {
        const float qx = EntityX(q->pivot), qz = EntityZ(q->pivot);
        if (finddistance(qx, qz, rc.x, rc.z) <= 140) continue;
        if (!lineMeets(rc.x, rc.z, px, pz, qx, qz, 20)) continue;
        log("outro jogador no caminho deste jogador, desviando...");
        steerAround(rc.x, rc.z, px, pz, qx, qz, 20, {{1, 0}, {0, 1}, {0, -1}, {-1, 0}}, aim);
    }
    // Only as far as the ring's edge.
    const int hits = sphere_line_intersection(px, 0, pz, aim.x, 0, aim.z, rc.x, 0, rc.z, 90);
    // With two crossings of the 90 circle round the ring, the one nearer the player is kept, so
    // the aim stops at the ring's near edge; with no crossing the aim stays where it was.
    if (hits == 2) {
        const bool first = finddistance(px, pz, s.p1.x, s.p1.z) <= finddistance(px, pz, s.p2.x, s.p2.z);
        aim = first ? Aim{s.p1.x, s.p1.z} : Aim{s.p2.x, s.p2.z};
    } else if (hits == 1) {
        aim = {s.p1.x, s.p1.z};
    }
    // When the aim is within 400, the code looks for something inside the ring to knock: first
    // another player within 90 of the aim, then an in-play marble by its radius-offset position.
    // With neither, doubleshotpower makes choosePower use a distance of 600.
    if (finddistance(px, pz, aim.x, aim.z) < 400) {
        log("muito perto do circulo, procurando jogador dentro");
        tplayerball* inside = nullptr;
        for (tplayerball* q : othersOnField(p))
            if (!inside && finddistance(EntityX(q->pivot), EntityZ(q->pivot), aim.x, aim.z) < 90) inside = q;
        if (inside) {
            aim = ringSideOf(EntityX(inside->pivot), EntityZ(inside->pivot), rc);
        } else {
            log("nao achou nenhuma bola, procurando jogador");
            tcircle* near = nullptr;
            for (const auto& c : s.circles)
                if (!near && c->inplay && finddistance(c->x - c->radius, c->z - c->radius, aim.x, aim.z) < 90) near = c.get();
            if (near) {
                aim = ringSideOf(near->x - near->radius, near->z - near->radius, rc);
            } else {
                log("ninguem dentro do circulo, double shot power");
                s.doubleshotpower = 1;
            }
        }
    }
    s.found_ball = 1;
    return aim;
}

// Situation 3: push a marble into the ring from its far side.
Aim aimIntoRing(const tplayerball& p, float px, float h, float pz) {
    Game& s = g();
    const tscene& scene = currentScene();
    const float ox = scene.circlepos.x, oz = scene.circlepos.z;
    std::vector<ttarget> balllist;
    for (const auto& c : s.circles)
        if (c->inplay) {
            // Cost is player to marble plus marble to ring centre. Each entry goes before the
            // first strictly greater cost, so the list is ascending and ties keep circle order.
            ttarget t{c.get(), finddistance(px, pz, c->x, c->z) + finddistance(c->x, c->z, ox, oz), 0};
            auto at = std::find_if(balllist.begin(), balllist.end(), [&](const ttarget& e) { return e.cost > t.cost; });
            balllist.insert(at, t);
        }
    const int n = static_cast<int>(balllist.size());
    s.found_ball = 0;
    int tries = 0;
    int k = 0;
    Aim aim{ox, oz};
    // Moves to the next candidate; wrapping past the last one counts one full round in tries.
    auto nextCandidate = [&] {
        if (++k >= n) {
            k = 0;
            ++tries;
        }
    };
    // The guard caps the loop at 4n+8 passes whatever the branches do; found_ball ends it early.
    for (int guard = 0; !s.found_ball && guard < 4 * n + 8; ++guard) {
        const tcircle& c = *balllist[static_cast<std::size_t>(k)].target;
        const float mx = c.x - c.radius, mz = c.z - c.radius;
        // The point as far beyond the marble as the marble is from the ring centre: ring at (0, 0)
        // and marble at (100, 50) give (200, 100).
        const Aim push{ox + 2 * (mx - ox), oz + 2 * (mz - oz)};
        aim = push;
        // The marble lies between player and ring by either test.
        if (intheway(p, c) || intheway2(p, c)) {
            // A blocked line to the push point moves on to the next candidate; after two whole
            // rounds, the cheapest marble itself becomes the aim.
            if (!lineClear(px, h + 10, pz, aim.x, aim.z, 40) && tries < 2) {
                nextCandidate();
                if (tries >= 2) {
                    const tcircle& first = *balllist.front().target;
                    aim = {first.x - first.radius, first.z - first.radius};
                    s.found_ball = 1;
                }
                continue;
            }
            // The line from the ring centre to the push point passes through the marble's centre,
            // so it normally crosses the 40 sphere twice. The crossing farther from the centre is
            // taken (p1 when there is only one), which is the marble's far side.
            const int hits = sphere_line_intersection(ox, 0, oz, push.x, 0, push.z, mx, 0, mz, 40);
            if (hits > 0) {
                const bool firstFarther = hits == 1 || finddistance(s.p1.x, s.p1.z, ox, oz) >= finddistance(s.p2.x, s.p2.z, ox, oz);
                aim = firstFarther ? Aim{s.p1.x, s.p1.z} : Aim{s.p2.x, s.p2.z};
                s.found_ball = 1;
            } else if (k == n - 1) {
                aim = {s.p1.x, s.p1.z};
                s.found_ball = 1;
            } else {
                nextCandidate();
            }
        } else if (tries < 2) {
            nextCandidate();
            if (tries >= 2) {
                aim = {mx + std::clamp((mx - ox) / 2, -200.0f, 200.0f), mz + std::clamp((mz - oz) / 2, -200.0f, 200.0f)};
                s.found_ball = 1;
            }
        } else {
            aim = {mx + std::clamp((mx - ox) / 2, -200.0f, 200.0f), mz + std::clamp((mz - oz) / 2, -200.0f, 200.0f)};
            s.found_ball = 1;
        }
    }
    // Set even if the guard ran out, so choosePower treats the turn as having found a ball.
    if (!s.found_ball) s.found_ball = 1;
    // Thins the marker from the 20, 80, 20 scale chooseAim gave it.
    if (s.tpivot) ScaleEntity(s.tpivot, 1, 40, 1);
    return aim;
}

void aimError(Aim& aim) {
    // Half the time the aim is kept exactly.
    if (Rnd(1, 1000) <= 500) return;
    // The error reaches 20, or in the order contest a rounded value from 21 to 40.
    const float m = g().getfirst ? static_cast<float>(nearest(20 + Rnd(1, 20))) : 20.0f;
    const float amount = Rnd(1, m);
    // Direction by r: below 20 +x, below 50 +z, below 80 -x, otherwise -z.
    const float r = Rnd(1, 100);
    if (r < 20) aim.x += amount;
    else if (r < 50) aim.z += amount;
    else if (r < 80) aim.x -= amount;
    else aim.z -= amount;
}

void avoidObstacles(Aim& aim, float px, float h, float pz) {
    if (lineClear(px, h + 10, pz, aim.x, aim.z, 40)) return;
    // Cleared even when a detour is found, so choosePower then does not force the 2000 distance.
    g().found_ball = 0;
    float radius = finddistance(px, pz, aim.x, aim.z);
    for (int round = 0; round < 4; ++round) {
        bool found = false;
        Aim best = aim;
        float bestDistance = 0;
        // Tests 180 points at odd degrees on a circle round the player, at the aim's distance. A
        // 21-wide line is enough here, and the clear point nearest the original aim wins.
        for (int a = 1; a <= 359; a += 2) {
            const float tx = px + radius * Sin(static_cast<float>(a)), tz = pz + radius * Cos(static_cast<float>(a));
            if (!lineClear(px, h + 10, pz, tx, tz, 21)) continue;
            const float d = finddistance(tx, tz, aim.x, aim.z);
            if (!found || d < bestDistance) {
                found = true;
                bestDistance = d;
                best = {tx, tz};
            }
        }
        if (found) {
            aim = best;
            return;
        }
        // Four rounds shrink the circle, for example 800, 600, 450, 337.5; if no point is ever
        // clear, the aim stays as it was.
        radius *= 0.75f;
    }
}

float goalYawTowards(int from, int to) {
    // Both positions in global coordinates (flag 1).
    return VectorYaw(EntityX(to, 1) - EntityX(from, 1), 0, EntityZ(to, 1) - EntityZ(from, 1));
}

// The arrow, shadow and camera follow as for a person.
void follow(tplayerball& p) {
    placearrow(p);
    placeshadow(p);
    smoothcam(p.aim, 10, 0, 5, -10);
}

// The aim point is chosen: the marker stands on it and the turn towards it begins.
void settleAim(tplayerball& p, const Aim& aim) {
    Game& s = g();
    // The marker stands on the aim at the player's height, and the goal yaw is measured from p.aim
    // towards it.
    PositionEntity(s.tpivot, aim.x, EntityY(p.pivot), aim.z);
    s.yaw = goalYawTowards(p.aim, s.tpivot);
    // A player that keeps stopping short of its ring tries the power for the
    // distance it still has to go.
    int frame = 0;
    // planringpower writes frame only when it succeeds; plannedframe then narrows choosePower's
    // window to kPlannedSpread either side.
    if (s.gamemode == VariantRings && p.papao == 0 && !s.getfirst && p.missedrings >= 1 && ringOf(p.nextring) &&
        planringpower(p, s.yaw, ringOf(p.nextring), frame))
        s.plannedframe = frame;
    p.turndir = s.yaw < EntityYaw(p.aim, 1) ? 100 : 0;
    EntityColor(s.arrowspr, 255, 0, 0);
    // hastarget sends the following frames of computerplayer to turnTowardsGoal, while the arrow
    // shows red.
    p.hastarget = 1;
}

void chooseAim(tplayerball& p) {
    Game& s = g();
    s.removeubolas = 0;
    HideEntity(s.arrowspr);
    EntityParent(p.mesh, p.pivot);
    // Sets the pivot's height to 22 before px, pz and h are read below.
    PositionEntity(p.pivot, EntityX(p.pivot), 22, EntityZ(p.pivot));
    // A turn given up halfway (a reset, a cancelled shot) leaves its marker behind.
    if (s.tpivot) FreeEntity(s.tpivot);
    s.tpivot = CreateSphere(8);
    // Made invisible with alpha 0; tpivot_created marks it as existing until turnTowardsGoal frees
    // it.
    ScaleEntity(s.tpivot, 20, 80, 20);
    EntityAlpha(s.tpivot, 0);
    EntityColor(s.tpivot, Rnd(255), Rnd(255), Rnd(255));
    s.tpivot_created = 1;
    const float px = EntityX(p.pivot), pz = EntityZ(p.pivot), h = EntityY(p.pivot);
    int left = 0;
    const bool targets = inPlayCount(left);
    // Plans from the previous shot are cleared; searchRingShot or settleAim set them again.
    s.plannedframe = -1;
    s.plannedshot = 0;
    Aim aim;
    // Branch order matters: in the order contest (getfirst) no earlier branch applies, so it
    // always ends in aimWithoutTargets.
    if (s.gamemode == VariantRings && p.papao == 0 && !s.getfirst) {
        aim = aimAtRing(p, px, pz);
    } else if (s.gamemode == VariantPush && !s.getfirst && targets) {
        // Pushing from behind stalls when no marble lies between a player and
        // the ring (one in a corner, or by the wall): once the usual choice
        // has won nothing for a round of turns, shots are chosen by trying
        // candidates forward, over the next frames.
        if (s.choicefails >= s.maxplayers) {
            // Returns without calling settleAim, so hastarget stays 0 and the next frame checks
            // ringsearching again.
            beginringsearch(p);
            return;
        }
        aim = aimIntoRing(p, px, h, pz);
    } else if (targets && !s.getfirst) {
        aim = aimAtTargets(p, px, h, pz);
    } else {
        aim = aimWithoutTargets(p);
    }
    // Push shots get no random error.
    if (s.gamemode != VariantPush) aimError(aim);
    avoidObstacles(aim, px, h, pz);
    settleAim(p, aim);
}

// The search of variant 3 goes on; once over, its shot is taken (or, when no
// shot brought any marble nearer, the usual choice).
void searchRingShot(tplayerball& p) {
    Game& s = g();
    bool found = false;
    Aim aim;
    int frame = 0;
    // False means the search needs more frames; each call runs kTrialsPerFrame trials.
    if (!continueringsearch(p, kTrialsPerFrame, found, aim.x, aim.z, frame)) return;
    if (!found) {
        // The fallback gets the same obstacle steering as chooseAim, but no random error.
        aim = aimIntoRing(p, EntityX(p.pivot), EntityY(p.pivot), EntityZ(p.pivot));
        avoidObstacles(aim, EntityX(p.pivot), EntityY(p.pivot), EntityZ(p.pivot));
    } else {
        // A tried shot has met whatever stands in its way already.
        s.plannedframe = frame;
        s.plannedshot = 1;
        s.found_ball = 1;
        if (s.tpivot) ScaleEntity(s.tpivot, 1, 40, 1);
    }
    settleAim(p, aim);
}

void turnTowardsGoal(tplayerball& p) {
    Game& s = g();
    if (s.tpivot) EntityColor(s.tpivot, Rnd(255), Rnd(255), Rnd(255));
    const float difference = yawdifference(s.yaw, EntityYaw(p.aim, 1));
    if (std::fabs(difference) <= kAimSettled) {
        p.hastarget = 0;
        p.state = TurnPower;
        const float toTarget = finddistance(EntityX(p.pivot), EntityZ(p.pivot), EntityX(s.tpivot), EntityZ(s.tpivot));
        if (s.gamemode == VariantPush) {
            const tscene& scene = currentScene();
            // In push mode the distance runs on past the marker to the ring centre, taken at 98%:
            // a marker 300 from the player and 500 from the ring gives 784.
            s.pivotdist = (finddistance(EntityX(s.tpivot), EntityZ(s.tpivot), scene.circlepos.x, scene.circlepos.z) + toTarget) * 0.98f;
        } else {
            s.pivotdist = toTarget;
        }
        log("dist:" + std::to_string(s.pivotdist));
        // Freed once the aim settles; chooseAim frees any marker left behind by an unfinished
        // turn.
        FreeEntity(s.tpivot);
        s.tpivot = 0;
        s.tpivot_created = 0;
        return;
    }
    // Turns a twentieth of the remaining gap each frame: a 40-degree gap turns 2, then 1.9, and so
    // on until it is within kAimSettled.
    const float step = aimturnstep(difference);
    TurnEntity(p.mesh, 0, step, 0);
    TurnEntity(p.aim, 0, step, 0);
}

void choosePower(tplayerball& p) {
    Game& s = g();
    if (s.powerbar) {
        PositionEntity(s.powerbar, EntityX(s.camera), EntityY(s.camera), EntityZ(s.camera));
        RotateEntity(s.powerbar, EntityPitch(s.camera), EntityYaw(s.camera), EntityRoll(s.camera));
        // Keeps the power bar 40 up and 200 ahead of the camera, in the camera's own frame.
        MoveEntity(s.powerbar, 0, 40, 200);
    }
    // Until the camera stops, t2 keeps being reset, so the 3-second timeout below counts from the
    // moment it stops.
    if (!s.camstopped) {
        ShowEntity(s.arrowspr);
        s.t2 = MilliSecs();
        return;
    }
    EntityColor(s.arrowspr, 255, 255, 255);
    HideEntity(s.arrowspr);
    if (s.powerbar) ShowEntity(s.powerbar);
    if (s.doubleshotpower) {
        log(s.getfirst ? "GET FIRST = true " : "GET FIRST = false");
        log("old dist:" + std::to_string(s.pivotdist));
        // Applies once only: the flag is cleared after the distance is set.
        s.pivotdist = 600;
        s.doubleshotpower = 0;
    }
    int minFrame = 0, maxFrame = 100;
    const bool huntsTargets = s.gamemode == VariantKnock || s.gamemode == 0 || (s.gamemode == VariantRings && p.papao == 1);
    // A target-hunting turn that found a ball forces the top window (80..100 through powerWindow).
    if (!s.getfirst && huntsTargets && s.found_ball == 1) s.pivotdist = 2000;
    if (s.getfirst) {
        minFrame = 30;
        maxFrame = 60;
    } else if (s.plannedframe >= 0) {
        minFrame = std::max(0, s.plannedframe - kPlannedSpread);
        maxFrame = std::min(100, s.plannedframe + kPlannedSpread);
    } else {
        powerWindow(s.pivotdist, minFrame, maxFrame);
    }
    log("minanim: " + std::to_string(minFrame));
    log("maxanim: " + std::to_string(maxFrame));
    const float frame = s.powerbar ? AnimTime(s.powerbar) : 0;
    int f = nearest(frame);
    // After 3 seconds the frame is taken as the window's middle, so a shot becomes possible; even
    // then, each frame shoots only with a chance of 1 in 5.
    if (MilliSecs() - s.t2 >= 3000) f = (minFrame + maxFrame) / 2;
    if (f >= minFrame && f <= maxFrame && s.camstopped && Rnd(1, 1000) > 800) {
        log("chosen: " + std::to_string(f));
        s.plannedframe = -1;
        if (s.powerbar) HideEntity(s.powerbar);
        HideEntity(s.arrowspr);
        p.state = TurnRolling;
        // Power uses both the exact frame and its rounded value: frame 90 gives 90/60*0.03 =
        // 0.045, plus minshotpower, plus 0.09.
        s.shotpower = frame / 60 * 0.03f + s.minshotpower + static_cast<float>(f) / 1000;
        // Velocity follows the camera-to-player direction on the ground, scaled by shotpower; vy
        // stays 0.
        p.vx = (EntityX(p.pivot) - EntityX(s.camera)) * s.shotpower;
        p.vy = 0;
        p.vz = (EntityZ(p.pivot) - EntityZ(s.camera)) * s.shotpower;
        s.tecos = 0;
        if (s.throwsound) PlaySound(s.throwsound);
    }
}

}  // namespace

int sphere_line_intersection(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                             float r) {
    Game& s = g();
    const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    const float a = dx * dx + dy * dy + dz * dz;
    const float b = 2 * (dx * (x1 - x3) + dy * (y1 - y3) + dz * (z1 - z3));
    const float c = x3 * x3 + y3 * y3 + z3 * z3 + x1 * x1 + y1 * y1 + z1 * z1 - 2 * (x3 * x1 + y3 * y1 + z3 * z1) - r * r;
    // Coincident points make no line, so there are no crossings.
    if (a == 0) return 0;
    const float delta = b * b - 4 * a * c;
    if (delta < 0) return 0;
    // A near-zero discriminant counts as one touching point.
    if (delta <= 0.01f) {
        const float t = -b / (2 * a);
        s.p1 = {x1 + t * dx, y1 + t * dy, z1 + t * dz};
        return 1;
    }
    const float root = std::sqrt(delta);
    // t is 0 at P1 and 1 at P2, and crossings outside that range count too; p1 gets the larger t.
    // Example: P1 (0,0,0), P2 (10,0,0), centre (5,0,0), r 2 give a 100, b -100, c 21 and delta
    // 1600, so t1 0.7 puts p1 at x 7 and t2 0.3 puts p2 at x 3.
    const float t1 = (-b + root) / (2 * a), t2 = (-b - root) / (2 * a);
    s.p1 = {x1 + t1 * dx, y1 + t1 * dy, z1 + t1 * dz};
    s.p2 = {x1 + t2 * dx, y1 + t2 * dy, z1 + t2 * dz};
    return 2;
}

int getnearballs(const tcircle& c) {
    int n = 0;
    for (const auto& other : g().circles)
        if (other.get() != &c && other->inplay && std::fabs(other->x - c.x) <= 120 && std::fabs(other->z - c.z) <= 120) ++n;
    return n;
}

int intheway(const tplayerball& p, const tcircle& c) {
    const tscene& s = currentScene();
    const float px = EntityX(p.pivot), pz = EntityZ(p.pivot);
    const float x1 = std::min(px, s.circlepos.x), x2 = std::max(px, s.circlepos.x);
    const float z1 = std::min(pz, s.circlepos.z), z2 = std::max(pz, s.circlepos.z);
    // Inclusive axis-aligned box spanned by the player and the ring centre.
    return c.x >= x1 && c.x <= x2 && c.z >= z1 && c.z <= z2 ? 1 : 0;
}

int intheway2(const tplayerball& p, const tcircle& c) {
    const tscene& s = currentScene();
    const float px = EntityX(p.pivot), pz = EntityZ(p.pivot);
    const float toBall = finddistance(px, pz, c.x, c.z);
    const float toRing = finddistance(px, pz, s.circlepos.x, s.circlepos.z);
    const float ballToRing = finddistance(c.x, c.z, s.circlepos.x, s.circlepos.z);
    // The ball is nearer the player than the ring is, and the ring is nearer the ball than it is
    // to the player.
    return toBall < toRing && toRing > ballToRing ? 1 : 0;
}

float yawdifference(float goal, float yaw) {
    float difference = goal - yaw;
    while (difference > 180) difference -= 360;
    while (difference < -180) difference += 360;
    return difference;
}

float aimturnstep(float difference) { return difference / 20 != 0 ? difference / 20 : 0.1f; }

void powerWindow(float pivotdist, int& minFrame, int& maxFrame) {
    struct Step {
        float above;
        int min, max;
    };
    static constexpr Step steps[] = {{1200, 80, 100}, {1100, 70, 80}, {1050, 52, 65}, {900, 48, 56}, {700, 35, 45},
                                     {550, 20, 25},   {500, 15, 20},  {400, 10, 15},  {350, 5, 10}};
    // Rows are checked in descending order and the first threshold strictly exceeded wins: 1000
    // gives 48..56, exactly 1200 gives 70..80, and 350 or less gives 0..5.
    for (const Step& s : steps)
        if (pivotdist > s.above) {
            minFrame = s.min;
            maxFrame = s.max;
            return;
        }
    minFrame = 0;
    maxFrame = 5;
}

void computerplayer(tplayerball& p) {
    if (p.state == TurnAiming) {
        if (p.hastarget) turnTowardsGoal(p);
        else if (ringsearching(p)) searchRingShot(p);
        else chooseAim(p);
    } else if (p.state == TurnPower) {
        choosePower(p);
    }
    // follow runs every frame, whatever the state.
    follow(p);
}

}  // namespace kamiro
