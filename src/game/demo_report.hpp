// The demo's one line at the end of its match: seed, variant, scene, frames,
// every turn, the final table and what is left, as JSON (docs/game.md).
#pragma once

namespace kamiro {

void reportDemo(int seed);

}  // namespace kamiro
