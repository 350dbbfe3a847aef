#include "shot_planner.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game.hpp"
#include "numbers.hpp"
#include "scene_setup.hpp"
#include "shot_trial.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

namespace {

// The marbles tried, nearest (in the way there and on to the ring) first.
constexpr std::size_t kMarblesTried = 4;
// The power bar's frames tried for a push; the bar runs 0..100. Gentle
// pushes first: they come out as tried, where a hard one's bounces scatter.
constexpr int kPushFrames[] = {6, 12, 18, 24, 30, 38, 46, 55, 65, 76, 88, 100};
// Aims beside the straight push, to either side (scene units at the contact point).
constexpr float kSideOffsets[] = {0, -12, 12};
// A shot is kept as sure when it still works this many frames either side:
// the bar's timing puts the real shot anywhere near the frame chosen.
constexpr int kSureSpread = 2;
// Variant 2 tries every this many frames, then around the best.
constexpr int kRingFrameStep = 4;
// A ring is reached within this distance of its centre.
constexpr float kRingReach = 160;

Game& g() { return game(); }

float wrapped(float angle) {
    while (angle > 180) angle -= 360;
    while (angle < -180) angle += 360;
    return angle;
}

// Where the aim comes to rest turning from its yaw now to `goal`: the computer
// turns a twentieth of the way each frame and stops within 0.2 degrees.
float restingYaw(const tplayerball& p, float goal) {
    float yaw = EntityYaw(p.aim, 1);
    for (int guard = 0; guard < 2000; ++guard) {
        const float difference = wrapped(goal - yaw);
        if (std::fabs(difference) <= 0.2f) break;
        yaw = wrapped(yaw + (difference / 20 != 0 ? difference / 20 : 0.1f));
    }
    return yaw;
}

float goalYaw(const tplayerball& p, float x, float z) {
    return VectorYaw(x - EntityX(p.pivot, 1), 0, z - EntityZ(p.pivot, 1));
}

}  // namespace

bool planintoring(tplayerball& p, float& aimX, float& aimZ, int& frame) {
    const tvector& ring = currentScene().circlepos;
    const float px = EntityX(p.pivot), pz = EntityZ(p.pivot);
    struct Marble {
        float x, z, cost;
    };
    std::vector<Marble> marbles;
    for (const auto& c : g().circles) {
        if (!c->inplay) continue;
        const float x = c->x - c->radius, z = c->z - c->radius;
        marbles.push_back({x, z, finddistance(px, pz, x, z) + finddistance(x, z, ring.x, ring.z)});
    }
    std::stable_sort(marbles.begin(), marbles.end(), [](const Marble& a, const Marble& b) { return a.cost < b.cost; });
    if (marbles.size() > kMarblesTried) marbles.resize(kMarblesTried);
    // Best so far: the most sure win (tries that won, of three), else the
    // field that ends nearest the ring.
    int bestWins = 0;
    float bestSum = targetstoring() - 1;
    bool found = false;
    for (const Marble& m : marbles) {
        const float toRing = finddistance(m.x, m.z, ring.x, ring.z);
        if (toRing <= 0) continue;
        // Struck from the side away from the ring, a marble leaves along the line of centres, towards it.
        const float ux = (ring.x - m.x) / toRing, uz = (ring.z - m.z) / toRing;
        for (const float side : kSideOffsets) {
            const float cx = m.x - 40 * ux - side * uz, cz = m.z - 40 * uz + side * ux;
            const float yaw = restingYaw(p, goalYaw(p, cx, cz));
            for (const int f : kPushFrames) {
                const ShotTrial t = trialshot(p, yaw, static_cast<float>(f));
                int wins = t.won > 0 ? 1 : 0;
                if (wins)
                    for (const int near : {f - kSureSpread, f + kSureSpread})
                        if (near >= 0 && near <= 100 && trialshot(p, yaw, static_cast<float>(near)).won > 0) ++wins;
                if (wins > bestWins || (bestWins == 0 && t.targetsToRing < bestSum)) {
                    aimX = cx;
                    aimZ = cz;
                    frame = f;
                    bestWins = wins;
                    bestSum = t.targetsToRing;
                    found = true;
                    if (wins == 3) return true;
                }
            }
        }
    }
    return found;
}

bool planringpower(tplayerball& p, float goal, int ring, int& frame) {
    const tvector& centre = currentScene().circles[static_cast<std::size_t>(ring)];
    const float yaw = restingYaw(p, goal);
    int best = -1;
    float bestMiss = 0;
    auto consider = [&](int f) {
        if (f < 0 || f > 100) return;
        const ShotTrial t = trialshot(p, yaw, static_cast<float>(f));
        const float miss = finddistance(t.shooterX, t.shooterZ, centre.x, centre.z);
        if (best < 0 || miss < bestMiss) {
            best = f;
            bestMiss = miss;
        }
    };
    for (int f = 0; f <= 100; f += kRingFrameStep) consider(f);
    const int coarse = best;
    for (int f = coarse - kRingFrameStep + 1; f < coarse + kRingFrameStep; ++f)
        if (f != coarse) consider(f);
    if (best < 0 || bestMiss >= kRingReach) return false;
    frame = best;
    return true;
}

}  // namespace kamiro
