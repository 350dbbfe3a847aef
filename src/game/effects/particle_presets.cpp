/*
 * Builds the game's two ready-made emitters from particles.hpp, using the camera and flare
 * textures from game().
 */
#include "particle_presets.hpp"

#include "game.hpp"
#include "particles.hpp"

namespace kamiro {

int explosionemitter(int entity) {
    const int e = eps_init_emitter(437, 0.01f, 1, 20, 179, entity, 2, -0.2f, -10, game().camera, 1, 1, 1, 1, 1, 1, 0);
    eps_init_particule(e, 1.34f, 0.17f, 50, 0, game().flare1, 1, 0, 3, 1, 1, 0, 0, 4, 0, 0, 0, 0);
    eps_init_particulecolor(e, 200, 0, 0, 0, 0, 0, 213, 255, 17);
    eps_init_emitterwind(e, 0, 3.1f, 0);
    eps_startemitter(e);
    // This emitter is made stopped and in burst mode. Its timer starts unknown, so this first
    // update fires one burst of about half of 437 particles at once.
    eps_update_emitter(time_passed());
    return e;
}

int papaoburst(int entity) {
    const int e = eps_init_emitter(20, 0.4f, 20, 26, 180, entity, 0, 0, 0, game().camera, 1, 1, 1, 1, 1, 0, 0);
    eps_init_particule(e, 0.4f, 0.3f, 1, 0.5f, game().flare2, 1, 0, 3, 1, 1, 0, 0, 6, 2, 0, 1, 0);
    eps_init_particulecolor(e, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    eps_emittingtime(e, 0.05f);
    return e;
}

}  // namespace kamiro
