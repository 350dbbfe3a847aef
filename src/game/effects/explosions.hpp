// A marble that leaves the field: a burst of sparks and the marble broken
// into flying triangles. An explosion keeps the turn open until both are over.
#pragma once

#include <vector>

namespace kamiro {

struct texplosion {
    int pivot = 0;    // where it happened; the camera may look at it
    int emitter = 0;  // handle of the particle system
    int breakup = 0;  // handle of the mesh break-up
};

// Strength of the marbles' break-up.
inline constexpr float exp_stren = 20;

// Explodes at (x, y, z) a copy of `mesh` (the marble, textured and turned as
// it was); returns the explosion's handle.
int newexplosion(float x, float y, float z, int mesh);
// Ends every break-up and every particle and forgets every explosion.
void releaseexplosions();

// The explosions, oldest first.
std::vector<int> explosionlist();
// Whether the explosion still has sparks or a break-up in flight; 0 for an unknown handle.
int explosionrunning(int ex);
int explosionpivot(int ex);
void freeexplosion(int ex);
// Frees every explosion that is over.
void freefinishedexplosions();
// Null for an unknown handle.
const texplosion* findexplosion(int ex);

}  // namespace kamiro
