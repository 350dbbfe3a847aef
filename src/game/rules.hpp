// A turn, frame by frame: aiming and the power bar, the marbles' motion and
// collisions with the scene and with each other, their sounds, and the
// scoring of the three rule variants.
#pragma once

#include "records.hpp"

namespace kamiro {

void doplayer(tplayerball& p, int active);
void updatecirclephysics();
void rotateball(tplayerball& p);
// The aiming arrow and the shadow where they go with a marble, every frame of its aim.
void placearrow(const tplayerball& p);
void placeshadow(const tplayerball& p);
void drawselector(tplayerball& p);
// Variant 2: a ring is reached within this distance of its centre.
inline constexpr float kRingReach = 160;
// Variant 2: a player at rest near its next ring reaches it.
void ringcheck(tplayerball& p);
void playsoundcolscene(float strength);
void playsoundcolball(float strength);
// The power the bar's frame gives a shot.
float shotPowerAt(float frame);
// The shot in the aim's direction at the power of `frame` (human or computer).
void shoot(tplayerball& p, float frame);
// A target marble leaves the field (won, or knocked out).
void leavefield(tcircle& c);
// The index of the ring `nextring` stands for (1..3), 0 when all are done.
int ringOf(int nextring);

// What the turn's animations between frames draw with (the ring flight of
// variant 2): set by the match, which owns the frame.
using FrameStep = void (*)();
void setAnimationFrame(FrameStep step);
// viroupapao's fly-over and burst; nothing during the contest or a fade.
void viroupapao(tplayerball& p, bool becamePapao);

// While one lives the rules run for a trial of a shot only: the motion, the
// collisions and the scoring, without a sound, the camera, the marks, the
// break-ups or a turn passed on; a marble that leaves the field just goes.
class QuietRules {
public:
    QuietRules();
    ~QuietRules();
    QuietRules(const QuietRules&) = delete;
    QuietRules& operator=(const QuietRules&) = delete;
};
// One frame of a marble's motion: rolling after its own shot (state 2) or
// idle and struck (state 3).
void movemarble(tplayerball& p);

}  // namespace kamiro
