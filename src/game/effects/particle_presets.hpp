// The emitters the game makes: the burst of a marble leaving the field and
// the burst around a player who becomes a papão. Both return the emitter.
#pragma once

namespace kamiro {

// Red-to-yellow sparks from `entity` (flare1), in one burst made at once.
int explosionemitter(int entity);
// A short ring of flare2 sparks around `entity`, bursting every 0.05 s until
// its 0.4 s run out; the caller kills it once the player has seen it.
int papaoburst(int entity);

}  // namespace kamiro
