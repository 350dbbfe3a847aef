/*
 * Runs the particle system. Emitters, particles and timers each live in a map keyed by handles
 * from one shared counter. eps_update moves the particles first and then lets each emitter age and
 * spawn new ones, either continuously at particuleseconde per second or in timed bursts. Each
 * particle sits on a pivot that carries its position and collision radius, with an inner pivot
 * that turns and a sprite offset from it. A particle dies when its lifetime runs out or its
 * emitter is gone.
 */
#include "particles.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// lastHandle feeds emitters, particles and timers alike, so no two handles of any kind are equal.
struct ParticleSystem {
    int lastHandle = 0;
    std::map<int, eps_emitter> emitters;     // handles grow, so map order is creation order
    std::map<int, eps_particule> particules;
    std::map<int, eps_timer> timers;
    // Overwritten by each eps_init_emitter call, so it holds the camera passed last.
    int camera = 0;
    // Milliseconds at the last time_machine call; it starts at 0, so the first call measures from
    // program time 0.
    int oldTime = 0;
    float timePassed = 0;
};

ParticleSystem& eps() {
    static ParticleSystem system;
    return system;
}

// A uniform draw in 0..1, used to spread each start value over its delta.
float unit() { return trelm::Rnd(0.0f, 1.0f); }

eps_emitter* findEmitter(int e) {
    auto it = eps().emitters.find(e);
    return it == eps().emitters.end() ? nullptr : &it->second;
}

// Runs change only when e names an emitter; an unknown handle is silently ignored.
template <typename F>
void withEmitter(int e, F&& change) {
    if (eps_emitter* emitter = findEmitter(e)) change(*emitter);
}

void freeParticule(const eps_particule& p) {
    if (p.pivot) trelm::FreeEntity(p.pivot);  // takes the inner pivot and the sprite with it
}

// Only the emitter and its timer go. Its particles are removed on the next eps_update_particule,
// which finds no emitter for them.
void deleteEmitter(std::map<int, eps_emitter>::iterator it) {
    eps().timers.erase(it->second.timer);
    eps().emitters.erase(it);
}

// A life span that runs out kills the emitter; until then it ages.
void ageEmitter(eps_emitter& e, float dt) {
    // A zero life span never ends. With a life span of 0.01 and dt 0.016, the emitter is killed on
    // its first ageing.
    if (e.emitterlivespan != 0 && e.age + dt >= e.emitterlivespan) {
        e.killed = 1;
    } else {
        e.age += dt;
    }
}

// The pivot holds the world position and collision radius. The inner pivot takes the random turn,
// and the sprite sits particuleradius along its z, so turning the inner pivot swings the sprite
// around. The sprite stays hidden until the first particle update shows it.
void newParticule(int handle, const eps_emitter& e) {
    eps_particule p;
    p.emitter = handle;
    p.pivot = trelm::CreatePivot();
    trelm::EntityType(p.pivot, eps_col_particule);
    trelm::EntityRadius(p.pivot, 1);
    p.innerpivot = trelm::CreatePivot(p.pivot);
    p.sprite = trelm::CreateSprite(p.innerpivot);
    trelm::PositionEntity(p.sprite, 0, 0, e.particuleradius);
    if (e.texture) trelm::EntityTexture(p.sprite, e.texture);
    trelm::EntityBlend(p.sprite, e.particuleblend);
    trelm::SpriteViewMode(p.sprite, e.viewmode);
    trelm::EntityFX(p.sprite, e.particulefx);
    trelm::HideEntity(p.sprite);
    if (e.entity) {
        trelm::RotateEntity(p.pivot, trelm::EntityPitch(e.entity, 1), trelm::EntityYaw(e.entity, 1),
                            trelm::EntityRoll(e.entity, 1), 1);
    }

    // Each step is a per-second rate that brings a value from its start to its end over the
    // lifetime. For example, alpha 1 to 0 over 2 s gives an alphastep of -0.5.
    p.lifetime = e.particulelivespan + unit() * e.particulelivespandelta;
    // A zero lifetime would make every step infinite; the particle dies on its first update anyway.
    const float life = p.lifetime > 0 ? p.lifetime : 1.0f;
    p.color = {e.colorstart.r + unit() * e.colordelta.r, e.colorstart.v + unit() * e.colordelta.v,
               e.colorstart.b + unit() * e.colordelta.b};
    p.colorstep = {(e.colorend.r - p.color.r) / life, (e.colorend.v - p.color.v) / life,
                   (e.colorend.b - p.color.b) / life};
    p.alpha = e.alphastart + unit() * e.alphadelta;
    p.alphastep = (e.alphaend - p.alpha) / life;
    p.size = e.sizestart + unit() * e.sizedelta;
    p.sizestep = (e.sizeend - p.size) / life;
    p.spinspeed = e.rotatespeed + unit() * e.rotatespeeddelta;
    trelm::TurnEntity(p.innerpivot, trelm::Rnd(e.rotationx), trelm::Rnd(e.rotationy), trelm::Rnd(e.rotationz));
    // Gravity values are taken in units of 9.8, so a gravitystart of 2 gives an upward 19.6 per
    // second squared.
    p.gravity = (e.gravitystart + unit() * e.gravitydelta) * 9.8f;
    p.gravitystep = (e.gravityend * 9.8f - p.gravity) / life;

    // a is a random azimuth, and b is a polar angle scaled by diffusion / 180, so a diffusion of
    // 180 uses the full range. k flips the direction at random.
    const float s = (e.speed + unit() * e.speeddelta) / 10;
    const float a = trelm::Rnd(-360, 360);
    const float b = trelm::Rnd(-360, 360) * e.diffusion / 180;
    float k = static_cast<float>(trelm::Rand(0, 1) * 2 - 1);
    const float ex = e.entity ? trelm::EntityX(e.entity, 1) : 0;
    const float ey = e.entity ? trelm::EntityY(e.entity, 1) : 0;
    const float ez = e.entity ? trelm::EntityZ(e.entity, 1) : 0;

    const float inner = e.internalray;
    // The outer radius is clamped up to the inner one, so Rnd always gets an ordered range.
    const float outer = std::max(e.externalray, inner);
    const bool atCentre = inner == 0 && outer == 0;
    const float r = atCentre ? 0.0f : trelm::Rnd(inner, outer);
    eps_vector3d offset;
    // 1 is a spherical shell, with position and velocity along the same random direction. 2 is a
    // ring that throws mostly upward. 3 is a ring whose particles move outward along it. 4 and any
    // other value are a box of internalray by externalray.
    switch (e.emittertype) {
    case 1: {
        // With no radius every particle starts at the centre, so k is fixed to 1.
        if (atCentre) k = 1;
        const float dx = trelm::Sin(b) * trelm::Cos(a), dy = trelm::Cos(b), dz = trelm::Sin(b) * trelm::Sin(a);
        p.position = {ex + k * r * dx, ey + k * r * dy, ez + k * r * dz};
        p.velocity = {k * s * dx, k * s * dy, k * s * dz};
        break;
    }
    case 2: {
        const float c = trelm::Rnd(0, 2 * e.diffusion);
        // The angle c runs up to twice the diffusion in degrees, so a diffusion of 180 covers the
        // full ring.
        offset = {r * trelm::Cos(c), 0, r * trelm::Sin(c)};
        p.velocity = {k * s * trelm::Sin(b) * trelm::Cos(a) / 10, std::fabs(s),
                      k * s * trelm::Sin(b) * trelm::Sin(a) / 10};
        break;
    }
    case 3: {
        const float c = trelm::Rnd(0, 2 * e.diffusion);
        offset = {r * trelm::Cos(c), 0, r * trelm::Sin(c)};
        p.velocity = {s * trelm::Cos(c), 0, s * trelm::Sin(c)};
        break;
    }
    default: {  // 4: a box
        offset = {trelm::Rnd(-e.internalray / 2, e.internalray / 2), 0,
                  trelm::Rnd(-e.externalray / 2, e.externalray / 2)};
        const float spread = e.diffusion / 50 * s;
        p.velocity = {spread * trelm::Rnd(-1, 1), std::fabs(s), spread * trelm::Rnd(-1, 1)};
        break;
    }
    }
    // An emitter's velocityx, velocityy or velocityz flag set to 0 removes that axis from the
    // start velocity.
    if (!e.velocityx) p.velocity.x = 0;
    if (!e.velocityy) p.velocity.y = 0;
    if (!e.velocityz) p.velocity.z = 0;
    // Type 1 is placed straight in world space. The others are moved by offset in the pivot's own
    // turned frame, which carries the entity's turn, and their world position is read back.
    if (e.emittertype == 1) {
        trelm::PositionEntity(p.pivot, p.position.x, p.position.y, p.position.z, 1);
    } else {
        trelm::PositionEntity(p.pivot, ex, ey, ez, 1);
        trelm::MoveEntity(p.pivot, offset.x, offset.y, offset.z);
        p.position = {trelm::EntityX(p.pivot, 1), trelm::EntityY(p.pivot, 1), trelm::EntityZ(p.pivot, 1)};
    }

    trelm::EntityAlpha(p.sprite, p.alpha);
    trelm::ScaleSprite(p.sprite, p.size, p.size);
    // A nonzero texturecolor leaves the sprite untinted and keeps the texture's own colours.
    if (!e.texturecolor) trelm::EntityColor(p.sprite, p.color.r, p.color.v, p.color.b);
    eps().particules.emplace(++eps().lastHandle, p);
}

}  // namespace

float time_passed() { return eps().timePassed; }

// Call this once per frame; time_passed then gives the seconds since the previous call.
void time_machine() {
    const int now = trelm::MilliSecs();
    eps().timePassed = static_cast<float>(now - eps().oldTime) / 1000;
    eps().oldTime = now;
}

// The particle settings keep the eps_emitter defaults until eps_init_particule or the setters
// change them.
int eps_init_emitter(float particuleseconde, float emitterlivespan, float internalray, float externalray,
                     float diffusion, int entity, float gravitystart, float gravitydelta, float gravityend,
                     int camera, int emittertype, int velocityx, int velocityy, int velocityz, float emittingtime,
                     int stopped, int killed) {
    eps_emitter e;
    e.particuleseconde = particuleseconde;
    e.emitterlivespan = emitterlivespan;
    e.internalray = internalray;
    e.externalray = externalray;
    e.diffusion = diffusion;
    e.entity = entity;
    e.gravitystart = gravitystart;
    e.gravitydelta = gravitydelta;
    e.gravityend = gravityend;
    e.emittertype = emittertype;
    e.velocityx = velocityx;
    e.velocityy = velocityy;
    e.velocityz = velocityz;
    e.emittingtime = emittingtime;
    e.stopped = stopped;
    e.killed = killed;
    eps().camera = camera;
    const int handle = ++eps().lastHandle;
    eps().emitters.emplace(handle, e);
    return handle;
}

void eps_init_particule(int emitter, float livespan, float livespandelta, float speed, float speeddelta, int texture,
                        int frames, float framerate, int blend, int viewmode, float alphastart, float alphadelta,
                        float alphaend, float sizestart, float sizedelta, float sizeend, int texturecolor, int fx) {
    withEmitter(emitter, [&](eps_emitter& e) {
        e.particulelivespan = livespan;
        e.particulelivespandelta = livespandelta;
        e.speed = speed;
        e.speeddelta = speeddelta;
        e.texture = texture;
        e.frames = frames;
        e.framerate = framerate;
        e.particuleblend = blend;
        e.viewmode = viewmode;
        e.alphastart = alphastart;
        e.alphadelta = alphadelta;
        e.alphaend = alphaend;
        e.sizestart = sizestart;
        e.sizedelta = sizedelta;
        e.sizeend = sizeend;
        e.texturecolor = texturecolor;
        e.particulefx = fx;
    });
}

void eps_init_particulecolor(int emitter, float r1, float g1, float b1, float dr, float dg, float db, float r2,
                             float g2, float b2) {
    withEmitter(emitter, [&](eps_emitter& e) {
        e.colorstart = {r1, g1, b1};
        e.colordelta = {dr, dg, db};
        e.colorend = {r2, g2, b2};
    });
}

void eps_init_emitterwind(int emitter, float x, float y, float z) {
    withEmitter(emitter, [&](eps_emitter& e) { e.wind = {x, y, z}; });
}

void eps_init_particulerotation(int emitter, float spin, float spindelta, float rx, float ry, float rz,
                                float radius) {
    withEmitter(emitter, [&](eps_emitter& e) {
        e.rotatespeed = spin;
        e.rotatespeeddelta = spindelta;
        e.rotationx = rx;
        e.rotationy = ry;
        e.rotationz = rz;
        e.particuleradius = radius;
    });
}

// Defines one setter per field; each does nothing for an unknown handle.
#define KAMIRO_EPS_SETTER(name, type, field) \
    void name(int e, type value) {           \
        withEmitter(e, [&](eps_emitter& em) { em.field = value; }); \
    }

KAMIRO_EPS_SETTER(eps_emittingtime, float, emittingtime)
KAMIRO_EPS_SETTER(eps_emittertype, int, emittertype)
KAMIRO_EPS_SETTER(eps_emittervelocityx, int, velocityx)
KAMIRO_EPS_SETTER(eps_emittervelocityy, int, velocityy)
KAMIRO_EPS_SETTER(eps_emittervelocityz, int, velocityz)
KAMIRO_EPS_SETTER(eps_emitterlivespan, float, emitterlivespan)
KAMIRO_EPS_SETTER(eps_particuleseconde, float, particuleseconde)
KAMIRO_EPS_SETTER(eps_diffusion, float, diffusion)
KAMIRO_EPS_SETTER(eps_internalray, float, internalray)
KAMIRO_EPS_SETTER(eps_externalray, float, externalray)
KAMIRO_EPS_SETTER(eps_gravitystart, float, gravitystart)
KAMIRO_EPS_SETTER(eps_gravitydelta, float, gravitydelta)
KAMIRO_EPS_SETTER(eps_gravityend, float, gravityend)
KAMIRO_EPS_SETTER(eps_windx, float, wind.x)
KAMIRO_EPS_SETTER(eps_windy, float, wind.y)
KAMIRO_EPS_SETTER(eps_windz, float, wind.z)
KAMIRO_EPS_SETTER(eps_particuleblend, int, particuleblend)
KAMIRO_EPS_SETTER(eps_viewmode, int, viewmode)
KAMIRO_EPS_SETTER(eps_particulelivespan, float, particulelivespan)
KAMIRO_EPS_SETTER(eps_particulelivespandelta, float, particulelivespandelta)
KAMIRO_EPS_SETTER(eps_speed, float, speed)
KAMIRO_EPS_SETTER(eps_speeddelta, float, speeddelta)
KAMIRO_EPS_SETTER(eps_sizestart, float, sizestart)
KAMIRO_EPS_SETTER(eps_sizedelta, float, sizedelta)
KAMIRO_EPS_SETTER(eps_sizeend, float, sizeend)
KAMIRO_EPS_SETTER(eps_alphastart, float, alphastart)
KAMIRO_EPS_SETTER(eps_alphadelta, float, alphadelta)
KAMIRO_EPS_SETTER(eps_alphaend, float, alphaend)
KAMIRO_EPS_SETTER(eps_texturecolor, int, texturecolor)
KAMIRO_EPS_SETTER(eps_particulefx, int, particulefx)
KAMIRO_EPS_SETTER(eps_particulerotationx, float, rotationx)
KAMIRO_EPS_SETTER(eps_particulerotationy, float, rotationy)
KAMIRO_EPS_SETTER(eps_particulerotationz, float, rotationz)
KAMIRO_EPS_SETTER(eps_particulerotatespeed, float, rotatespeed)
KAMIRO_EPS_SETTER(eps_particulerotatespeeddelta, float, rotatespeeddelta)
KAMIRO_EPS_SETTER(eps_particuleradius, float, particuleradius)
#undef KAMIRO_EPS_SETTER

void eps_colorstart(int e, float r, float g, float b) {
    withEmitter(e, [&](eps_emitter& em) { em.colorstart = {r, g, b}; });
}
void eps_colordelta(int e, float r, float g, float b) {
    withEmitter(e, [&](eps_emitter& em) { em.colordelta = {r, g, b}; });
}
void eps_colorend(int e, float r, float g, float b) {
    withEmitter(e, [&](eps_emitter& em) { em.colorend = {r, g, b}; });
}
void eps_texture(int e, int texture, int frames, float framerate) {
    withEmitter(e, [&](eps_emitter& em) {
        em.texture = texture;
        em.frames = frames;
        em.framerate = framerate;
    });
}

void eps_startemitter(int e) {
    withEmitter(e, [](eps_emitter& em) { em.stopped = 0; });
}
void eps_stopemitter(int e) {
    withEmitter(e, [](eps_emitter& em) { em.stopped = 1; });
}
void eps_killemitter(int e) {
    withEmitter(e, [](eps_emitter& em) { em.killed = 1; });
}

// A linear scan over every live particle.
int eps_numparticule(int e) {
    return static_cast<int>(std::count_if(eps().particules.begin(), eps().particules.end(),
                                          [e](const auto& entry) { return entry.second.emitter == e; }));
}

// Unlike a kill, this frees the sprites at once instead of waiting for them to die.
void eps_freeemitter(int e) {
    auto it = eps().emitters.find(e);
    if (it == eps().emitters.end()) return;
    for (auto p = eps().particules.begin(); p != eps().particules.end();) {
        if (p->second.emitter == e) {
            freeParticule(p->second);
            p = eps().particules.erase(p);
        } else {
            ++p;
        }
    }
    deleteEmitter(it);
}

// Timers made with eps_settimer and held by no emitter stay in their map.
void eps_killallemitter() {
    for (const auto& entry : eps().particules) freeParticule(entry.second);
    eps().particules.clear();
    for (const auto& entry : eps().emitters) eps().timers.erase(entry.second.timer);
    eps().emitters.clear();
}

// Particles move before emitters spawn, so a particle made in this call first moves and shows on
// the next call.
void eps_update(float dt) {
    eps_update_particule(dt);
    eps_update_emitter(dt);
}

void eps_update_emitter(float dt) {
    auto& emitters = eps().emitters;
    for (auto it = emitters.begin(); it != emitters.end();) {
        const int handle = it->first;
        eps_emitter& e = it->second;
        // A stopped emitter still ages and can be killed by its life span, but it neither spawns
        // nor is deleted.
        if (e.stopped) {
            ageEmitter(e, dt);
            ++it;
            continue;
        }
        // Once dead and empty an emitter has nothing left to do, bursts or not.
        if (e.killed && eps_numparticule(handle) == 0) {
            deleteEmitter(it++);
            continue;
        }
        // The fraction left over carries to the next frame. At 437 per second and dt 0.016 that is
        // 6.992, so 6 particles are made now and 0.992 is carried, which gives 7 on the next
        // frame.
        const float wanted = e.particuleseconde * dt + e.carry;
        int n = static_cast<int>(wanted);
        if (!e.killed) {
            e.carry = wanted - static_cast<float>(n);
        } else {
            n = 0;
        }
        // In burst mode the continuous count is thrown away. Each expired timer gives
        // round(particuleseconde / 2) particles and is re-armed for emittingtime seconds. The
        // first timer handle, 0, is unknown and so counts as expired, which fires the first burst
        // at once. papaoburst's 20 gives 10 particles every 0.05 s.
        if (e.emittingtime != 0) {
            if (eps_timeout(e.timer)) {
                n = e.killed ? 0 : static_cast<int>(std::nearbyint(e.particuleseconde / 2));
                e.timer = eps_settimer(static_cast<int>(e.emittingtime * 1000));
                e.lastemit = e.age;
            } else {
                n = 0;  // between bursts this emitter is quiet; the others still emit
            }
        }
        for (int i = 0; i < n; ++i) newParticule(handle, e);
        // count is built back up by eps_update_particule, so it holds the particles updated since
        // this emitter's last pass.
        e.count = 0;
        ageEmitter(e, dt);
        ++it;
    }
}

void eps_update_particule(float dt) {
    auto& particules = eps().particules;
    for (auto it = particules.begin(); it != particules.end();) {
        eps_particule& p = it->second;
        // timestep collects time since the particle's last full step and goes back to 0 at the end
        // of one.
        p.timestep += dt;
        eps_emitter* e = findEmitter(p.emitter);
        if (!e || p.age + p.timestep >= p.lifetime) {
            freeParticule(p);
            it = particules.erase(it);
            continue;
        }
        const float step = p.timestep;
        trelm::ShowEntity(p.sprite);
        p.age += step;
        if (step != 0) {
            p.alpha += p.alphastep * step;
            trelm::EntityAlpha(p.sprite, p.alpha);
        }
        p.size += p.sizestep * step;
        trelm::ScaleSprite(p.sprite, p.size, p.size);
        // The collision radius grows and shrinks with the sprite.
        trelm::EntityRadius(p.pivot, p.size);
        if (!e->texturecolor) {
            p.color.r += p.colorstep.r * step;
            p.color.v += p.colorstep.v * step;
            p.color.b += p.colorstep.b * step;
            trelm::EntityColor(p.sprite, p.color.r, p.color.v, p.color.b);
        }
        trelm::TranslateEntity(p.pivot, p.velocity.x * step, p.velocity.y * step, p.velocity.z * step, 1);
        if (e->rotationx != 0 || e->rotationy != 0 || e->rotationz != 0) {
            trelm::TurnEntity(p.innerpivot, e->rotationx * step * 10, e->rotationy * step * 10,
                              e->rotationz * step * 10);
        }
        p.spinangle += p.spinspeed * step * 10;
        trelm::RotateSprite(p.sprite, p.spinangle);
        p.gravity += p.gravitystep * step;
        // Wind is added once per call and is not scaled by step, so how much it pushes depends on
        // how often eps_update runs.
        p.velocity.x += e->wind.x / 10;
        p.velocity.y += e->wind.y / 10;
        p.velocity.z += e->wind.z / 10;
        p.velocity.y += p.gravity * step;
        if (e->frames > 1) {
            p.frameclock += step;
            // The frame moves on once every 1 / framerate seconds and wraps at frames. A framerate
            // of 0 never moves it on.
            if (e->framerate > 0 && p.frameclock >= 1 / e->framerate) {
                p.frameclock = 0;
                p.frame = (p.frame + 1) % e->frames;
                if (e->texture) trelm::EntityTexture(p.sprite, e->texture, p.frame);
            }
        }
        ++e->count;
        p.timestep = 0;
        ++it;
    }
}

// ms counts from MilliSecs now; eps_timeout erases the timer once it reports it expired.
int eps_settimer(int ms) {
    eps_timer t;
    t.starttime = trelm::MilliSecs();
    t.endtime = t.starttime + ms;
    const int handle = ++eps().lastHandle;
    eps().timers.emplace(handle, t);
    return handle;
}

int eps_timeout(int timer) {
    auto it = eps().timers.find(timer);
    if (it == eps().timers.end()) return 1;
    if (trelm::MilliSecs() - it->second.endtime < 0) return 0;
    eps().timers.erase(it);
    return 1;
}

const eps_emitter* eps_findemitter(int e) { return findEmitter(e); }

const eps_particule* eps_findparticule(int p) {
    auto it = eps().particules.find(p);
    return it == eps().particules.end() ? nullptr : &it->second;
}

// Handles only grow, so ascending map order is the order of creation.
std::vector<int> eps_particulesof(int e) {
    std::vector<int> handles;
    for (const auto& [handle, p] : eps().particules) {
        if (p.emitter == e) handles.push_back(handle);
    }
    return handles;
}

}  // namespace kamiro
