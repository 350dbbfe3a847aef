// A shot tried forward before it is taken. The marbles' motion is
// deterministic, so a computer player can play a candidate shot on the
// marbles as they stand, see where everything comes to rest, and put the
// field back as it was: nothing is drawn or heard, no random number is drawn,
// and the match goes on as if the trial never ran.
#pragma once

#include "records.hpp"

namespace kamiro {

struct ShotTrial {
    int won = 0;              // target marbles that left the field
    float targetsToRing = 0;  // the in-play target marbles' distances to the ring centre, summed, after
    float shooterX = 0, shooterZ = 0;  // where the shooter came to rest
    int frames = 0;           // how long everything rolled
    // The target marble the trial watched: where it came to rest (its stored
    // position less the radius), or that it left the field.
    float watchedX = 0, watchedZ = 0;
    bool watchedLeft = false;
};

// The velocity a shot at `yaw` (degrees, the aim's) and the power bar's
// `frame` gives once the camera stands behind the marble.
void shotvelocity(const tplayerball& p, float yaw, float frame, float& vx, float& vz);
// Plays the shot of `p` at `yaw` and `frame` to its end, then puts back every
// marble, every score and the turn's state.
ShotTrial trialshot(tplayerball& p, float yaw, float frame, const tcircle* watched = nullptr);
// The in-play target marbles' distances to the variant 3 ring centre, summed.
float targetstoring();

}  // namespace kamiro
