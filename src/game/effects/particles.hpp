// The particle system: emitters that throw out sprites, each on a pivot of its
// own that carries it, for the game's bursts and explosions. Emitters,
// particles and timers are referred to by handles; an unknown handle does
// nothing (and counts as a finished timer).
#pragma once

#include <vector>

namespace kamiro {

// A plain position, velocity or wind vector.
struct eps_vector3d {
    float x = 0, y = 0, z = 0;
};

// r, v and b hold the three colour values given to eps_init_particulecolor as red, green and blue.
struct eps_color_rvb {
    float r = 0, v = 0, b = 0;
};

// Milliseconds as given by MilliSecs.
struct eps_timer {
    int starttime = 0, endtime = 0;
};

// Each `delta` field is the top of a random 0..delta amount added to its start value when a
// particle is made.
struct eps_emitter {
    int emittertype = 1;
    // Seconds lived, compared with emitterlivespan; 0 there means the emitter never expires.
    float age = 0;
    int entity = 0;
    float particuleseconde = 0;
    // Particles updated since this emitter's last pass; reset there.
    int count = 0;
    // The fraction of a particle owed from earlier frames.
    float carry = 0;
    int stopped = 0;
    int killed = 0;
    float emitterlivespan = 0;
    float internalray = 0, externalray = 0;
    float speed = 0, speeddelta = 0;
    int texture = 0;
    int frames = 1;
    float framerate = 0;
    float lastemit = 0;
    // Degrees of spread; its use depends on emittertype.
    float diffusion = 0;
    float gravitystart = 0, gravitydelta = 0, gravityend = 0;
    // An axis set to 0 keeps new particles still along it.
    int velocityx = 1, velocityy = 1, velocityz = 1;
    // Seconds between bursts; 0 means continuous emission.
    float emittingtime = 0;
    int texturecolor = 0;
    eps_vector3d wind;
    // The handle of the running burst timer, or an expired or unknown one.
    int timer = 0;
    float particulelivespan = 0, particulelivespandelta = 0;
    eps_color_rvb colorstart, colordelta, colorend;
    float sizestart = 1, sizedelta = 0, sizeend = 1;
    float alphastart = 1, alphadelta = 0, alphaend = 1;
    int particuleblend = 0, viewmode = 1, particulefx = 0;
    float rotatespeed = 0, rotatespeeddelta = 0;
    float rotationx = 0, rotationy = 0, rotationz = 0;
    float particuleradius = 0;
};

struct eps_particule {
    int emitter = 0;
    int sprite = 0;
    int frame = 0;
    float frameclock = 0;
    eps_vector3d position, velocity;
    eps_color_rvb color, colorstep;
    // Both in seconds; a particle dies once its age plus its pending timestep reaches its
    // lifetime.
    float age = 0, lifetime = 0;
    float size = 0, sizestep = 0;
    float alpha = 0, alphastep = 0;
    float spinspeed = 0, spinangle = 0;
    float gravity = 0, gravitystep = 0;
    // The outer pivot moves and collides; the inner one turns and carries the sprite.
    int pivot = 0, innerpivot = 0;
    // Time waiting to be applied at the next update.
    float timestep = 0;
};

// Collision type of the particles' pivots.
inline constexpr int eps_col_particule = 998;

// Seconds between the last two calls of time_machine.
float time_passed();
// Call this once per frame before reading time_passed.
void time_machine();

// Returns a new emitter handle. A nonzero stopped keeps it from spawning until eps_startemitter.
int eps_init_emitter(float particuleseconde, float emitterlivespan, float internalray, float externalray,
                     float diffusion, int entity, float gravitystart, float gravitydelta, float gravityend,
                     int camera, int emittertype, int velocityx, int velocityy, int velocityz, float emittingtime,
                     int stopped, int killed);
void eps_init_particule(int emitter, float livespan, float livespandelta, float speed, float speeddelta, int texture,
                        int frames, float framerate, int blend, int viewmode, float alphastart, float alphadelta,
                        float alphaend, float sizestart, float sizedelta, float sizeend, int texturecolor, int fx);
void eps_init_particulecolor(int emitter, float r1, float g1, float b1, float dr, float dg, float db, float r2,
                             float g2, float b2);
void eps_init_emitterwind(int emitter, float x, float y, float z);
void eps_init_particulerotation(int emitter, float spin, float spindelta, float rx, float ry, float rz,
                                float radius);

void eps_emittingtime(int e, float value);
void eps_emittertype(int e, int value);
void eps_emittervelocityx(int e, int value);
void eps_emittervelocityy(int e, int value);
void eps_emittervelocityz(int e, int value);
void eps_emitterlivespan(int e, float value);
void eps_particuleseconde(int e, float value);
void eps_diffusion(int e, float value);
void eps_internalray(int e, float value);
void eps_externalray(int e, float value);
void eps_gravitystart(int e, float value);
void eps_gravitydelta(int e, float value);
void eps_gravityend(int e, float value);
void eps_windx(int e, float value);
void eps_windy(int e, float value);
void eps_windz(int e, float value);
void eps_particuleblend(int e, int value);
void eps_viewmode(int e, int value);
void eps_particulelivespan(int e, float value);
void eps_particulelivespandelta(int e, float value);
void eps_speed(int e, float value);
void eps_speeddelta(int e, float value);
void eps_sizestart(int e, float value);
void eps_sizedelta(int e, float value);
void eps_sizeend(int e, float value);
void eps_alphastart(int e, float value);
void eps_alphadelta(int e, float value);
void eps_alphaend(int e, float value);
void eps_colorstart(int e, float r, float g, float b);
void eps_colordelta(int e, float r, float g, float b);
void eps_colorend(int e, float r, float g, float b);
void eps_texturecolor(int e, int value);
// With the defaults, one frame and no animation.
void eps_texture(int e, int texture, int frames = 1, float framerate = 0);
void eps_particulefx(int e, int value);
void eps_particulerotationx(int e, float value);
void eps_particulerotationy(int e, float value);
void eps_particulerotationz(int e, float value);
void eps_particulerotatespeed(int e, float value);
void eps_particulerotatespeeddelta(int e, float value);
void eps_particuleradius(int e, float value);

void eps_startemitter(int e);
void eps_stopemitter(int e);
void eps_killemitter(int e);
int eps_numparticule(int e);
// Deletes one emitter with its particles at once (an explosion that is over).
void eps_freeemitter(int e);
void eps_killallemitter();

// Call once per frame with the seconds passed, for example time_passed().
void eps_update(float dt);
void eps_update_emitter(float dt);
void eps_update_particule(float dt);

// Returns a timer handle that expires ms milliseconds from now.
int eps_settimer(int ms);
// Returns 1 once the time has passed, erasing the timer, and 1 for any unknown handle; otherwise
// 0.
int eps_timeout(int timer);

// What a test or a tool may look at: null for an unknown handle; an
// emitter's living particles, oldest first.
const eps_emitter* eps_findemitter(int e);
const eps_particule* eps_findparticule(int p);
std::vector<int> eps_particulesof(int e);

}  // namespace kamiro
