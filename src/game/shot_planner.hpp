// Where a computer player's usual choice keeps failing, it tries candidate
// shots forward (shot_trial) and keeps the best. Its aim error and the power
// bar's timing still apply when it shoots, so it can still miss.
#pragma once

#include "records.hpp"

namespace kamiro {

// Variant 3, after a round of turns in which the usual choice won nothing: a
// search among shots that push each of the nearest marbles towards the ring
// centre, at several powers and contact points. It runs a few trials a frame
// (the player is seen thinking, the frame rate holds) until a shot that wins
// a marble surely, or all were tried; then the best: the surest win, else the
// shot that leaves the marbles nearest the ring.
void beginringsearch(tplayerball& p);
// Whether a search is under way (for `p`).
bool ringsearching(const tplayerball& p);
// Up to `trials` more trials. True once the search is over: `found` tells
// whether any shot brings a marble nearer, and then where to aim and the
// power bar's frame.
bool continueringsearch(tplayerball& p, int trials, bool& found, float& aimX, float& aimZ, int& frame);
// Forgets a search (the turn was given up, the match ended).
void cancelringsearch();

// Variant 2, after turns that ended short of the ring: the power bar frame
// whose shot, aimed at the goal yaw `goal`, comes to rest nearest the centre
// of ring `ring`. False when none reaches the ring.
bool planringpower(tplayerball& p, float goal, int ring, int& frame);

}  // namespace kamiro
