// What the match draws over the rendered scene each frame: the score tables,
// the players' corners, the console and the hits of the turn.
#pragma once

namespace kamiro {

// Fills `placar` with players 1..maxplayers sorted by score (descending for
// the final table, ascending for the order of play, where a player still off
// the field counts as 500).
void sortplacar(bool finaltable);

// After RenderWorld, before Flip.
void ingamegui();

}  // namespace kamiro
