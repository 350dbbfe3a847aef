#include "shot_planner.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "computer_player.hpp"
#include "game.hpp"
#include "numbers.hpp"
#include "rules.hpp"
#include "scene_setup.hpp"
#include "shot_trial.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

namespace {

// The marbles tried, nearest (in the way there and on to the ring) first.
constexpr std::size_t kMarblesTried = 12;
// The power for a push is found by halving the power bar's range (0..100):
// a marble that stops short of the ring asks for more, one past it for less.
constexpr int kHalvings = 6;
// The directions a marble is pushed in, in degrees: turned from the way to
// the ring centre, then turned from the way the player sees it (a marble by a
// wall, with the player between it and the ring, comes off the wall only
// struck into it or along it).
constexpr float kRingTurns[] = {0, -12, 12, -25, 25, -40, 40, -60, 60};
constexpr float kHeadOnTurns[] = {0, -20, 20, -40, 40, -60, 60, -75, 75};
constexpr std::size_t kPushes = std::size(kRingTurns) + std::size(kHeadOnTurns);
// A shot is kept as sure when it still works this many frames either side:
// the bar's timing puts the real shot anywhere near the frame chosen.
constexpr int kSureSpread = 2;
// Variant 2 tries every this many frames, then around the best.
constexpr int kRingFrameStep = 4;

Game& g() { return game(); }

// Where the aim comes to rest turning from its yaw now to `goal`: the computer
// turns a twentieth of the way each frame and stops within 0.2 degrees.
float restingYaw(const tplayerball& p, float goal) {
    float yaw = EntityYaw(p.aim, 1);
    for (int guard = 0; guard < 2000; ++guard) {
        const float difference = yawdifference(goal, yaw);
        if (std::fabs(difference) <= kAimSettled) break;
        yaw = yawdifference(yaw + aimturnstep(difference), 0);
    }
    return yaw;
}

float goalYaw(const tplayerball& p, float x, float z) {
    return VectorYaw(x - EntityX(p.pivot, 1), 0, z - EntityZ(p.pivot, 1));
}

struct RingSearch {
    const tplayerball* player = nullptr;
    struct Marble {
        const tcircle* target;
        float x, z, cost;
    };
    std::vector<Marble> marbles;
    std::size_t pair = 0;  // the marble and the direction it is pushed in, tried now
    int low = 0, high = 100, halvings = 0;
    int bestWins = 0;      // tries that won, of three
    float bestSum = 0;     // the marbles' distances to the ring after the best shot
    bool found = false;
    float aimX = 0, aimZ = 0;
    int frame = 0;
};
RingSearch search;

void nextPair() {
    ++search.pair;
    search.low = 0;
    search.high = 100;
    search.halvings = 0;
}


}  // namespace

void beginringsearch(tplayerball& p) {
    const tvector& ring = currentScene().circlepos;
    const float px = EntityX(p.pivot), pz = EntityZ(p.pivot);
    search = RingSearch{};
    search.player = &p;
    for (const auto& c : g().circles) {
        if (!c->inplay) continue;
        const float x = c->x - c->radius, z = c->z - c->radius;
        if (finddistance(x, z, ring.x, ring.z) <= 0) continue;
        search.marbles.push_back({c.get(), x, z, finddistance(px, pz, x, z) + finddistance(x, z, ring.x, ring.z)});
    }
    std::stable_sort(search.marbles.begin(), search.marbles.end(),
                     [](const RingSearch::Marble& a, const RingSearch::Marble& b) { return a.cost < b.cost; });
    if (search.marbles.size() > kMarblesTried) search.marbles.resize(kMarblesTried);
    search.bestSum = targetstoring() - 1;
}

bool ringsearching(const tplayerball& p) { return search.player == &p; }

void cancelringsearch() { search = RingSearch{}; }

bool continueringsearch(tplayerball& p, int trials, bool& found, float& aimX, float& aimZ, int& frame) {
    const tvector& ring = currentScene().circlepos;
    const std::size_t pairs = search.marbles.size() * kPushes;
    bool sure = false;
    while (trials > 0 && search.pair < pairs && !sure) {
        const RingSearch::Marble& m = search.marbles[search.pair / kPushes];
        const std::size_t push = search.pair % kPushes;
        const float px = EntityX(p.pivot), pz = EntityZ(p.pivot);
        const float toRing = finddistance(m.x, m.z, ring.x, ring.z);
        const float ux = (ring.x - m.x) / toRing, uz = (ring.z - m.z) / toRing;
        // A struck marble leaves along the line of centres: the shooter meets it on the side away from where it goes.
        float wx = ux, wz = uz, turn = 0;
        if (push < std::size(kRingTurns)) {
            turn = kRingTurns[push];
        } else {
            const float toMarble = finddistance(px, pz, m.x, m.z);
            if (toMarble > 0) {
                wx = (m.x - px) / toMarble;
                wz = (m.z - pz) / toMarble;
            }
            turn = kHeadOnTurns[push - std::size(kRingTurns)];
        }
        const float dx = wx * Cos(turn) - wz * Sin(turn), dz = wx * Sin(turn) + wz * Cos(turn);
        const float cx = m.x - 40 * dx, cz = m.z - 40 * dz;
        // A contact point behind the marble as the player sees it cannot be reached.
        if ((cx - px) * dx + (cz - pz) * dz <= 0) {
            nextPair();
            continue;
        }
        const float yaw = restingYaw(p, goalYaw(p, cx, cz));
        const int f = (search.low + search.high) / 2;
        const ShotTrial t = trialshot(p, yaw, static_cast<float>(f), m.target);
        --trials;
        int wins = t.won > 0 ? 1 : 0;
        if (wins)
            for (const int near : {f - kSureSpread, f + kSureSpread})
                if (near >= 0 && near <= 100) {
                    --trials;
                    if (trialshot(p, yaw, static_cast<float>(near)).won > 0) ++wins;
                }
        if (wins > search.bestWins || (search.bestWins == 0 && t.targetsToRing < search.bestSum)) {
            search.aimX = cx;
            search.aimZ = cz;
            search.frame = f;
            search.bestWins = wins;
            search.bestSum = t.targetsToRing;
            search.found = true;
            sure = wins == 3;
        }
        // Short of the ring: more power; past it (or in it): less.
        const float travelled = (t.watchedX - m.x) * ux + (t.watchedZ - m.z) * uz;
        if (!t.watchedLeft && travelled < toRing) search.low = f;
        else search.high = f;
        if (++search.halvings >= kHalvings || search.high - search.low <= 1) nextPair();
    }
    if (!sure && search.pair < pairs) return false;
    found = search.found;
    aimX = search.aimX;
    aimZ = search.aimZ;
    frame = search.frame;
    cancelringsearch();
    return true;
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
