// Building the field: the scene's meshes, textures, light and music, the
// start line and ring decals, the players' marbles (once) and the target
// marbles (every match and scene), and the detail each target marble is
// drawn at.
#pragma once

#include "records.hpp"

namespace kamiro {

// Collision types.
inline constexpr int kTypePlayer = 1;
inline constexpr int kTypeScene = 6;
inline constexpr int kTypeTarget = 10;
// The marks on the ground (the start line, the rings) lie this far above the
// floor: drawn at its very height they and the floor take turns in stripes,
// whatever the depth buffer's precision.
inline constexpr float kDecalHeight = 1;
inline constexpr int kTypeTargetGone = 11;

void loadsounds();
void releasesounds();
void setsoundvol();
void loadcommonmeshes();
int createspritefix(float x, float y, float z, float w, float h);
int createspritefix2(float x, float y, float z, float w, float h);
void setupplayer(tplayerball& p, int slot);
void initlevel();
void loadlevel();
void releaselevel();
void createmark();
void releasemark();
void createcircles();
void releasecircles();
// The target marbles' records, with their meshes and textures unless
// `entities` is false: the same random numbers are drawn either way.
void setupotherballs(bool entities = true);
// The target marbles' meshes (every level of detail) and shadows freed; the records stay.
void freeOtherBallEntities();
void randomizeballs();
// A target marble's meshes and shadow at its position, hidden, with a given
// texture (the records a host sends); and their release.
void buildtarget(tcircle& c, int texture);
void freetarget(tcircle& c);
// The target marbles in play come on the field, standing on their shadows.
void showtargets();
int circlerectcollision(const tcircle& c, const tarea& area);
void rendercircles();

// The current scene (scenes[curstage]).
tscene& currentScene();

}  // namespace kamiro
