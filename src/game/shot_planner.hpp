// Where a computer player's usual choice keeps failing, it tries candidate
// shots forward (shot_trial) and keeps the best. Its aim error and the power
// bar's timing still apply when it shoots, so it can still miss.
#pragma once

#include "records.hpp"

namespace kamiro {

// Variant 3, after a round of turns without a marble won: a shot among
// candidates that push each of the nearest marbles towards the ring centre,
// at several powers. The first that wins a marble is taken; else the one that
// leaves the marbles nearest the ring. False when no candidate brings any
// marble nearer.
bool planintoring(tplayerball& p, float& aimX, float& aimZ, int& frame);

// Variant 2, after turns that ended short of the ring: the power bar frame
// whose shot, aimed at the goal yaw `goal`, comes to rest nearest the centre
// of ring `ring`.
// False when none reaches the ring.
bool planringpower(tplayerball& p, float goal, int ring, int& frame);

}  // namespace kamiro
