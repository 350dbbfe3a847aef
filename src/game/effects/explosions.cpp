/*
 * Keeps explosions in a map keyed by handles that count up from 1 and only ever increase, each
 * explosion joining a pivot, a particle emitter and a mesh break-up. A caller polls
 * explosionrunning or calls freefinishedexplosions each frame. freeexplosion releases the three
 * parts of one explosion, and releaseexplosions releases everything at once.
 */
#include "explosions.hpp"

#include <map>

#include "mesh_explode.hpp"
#include "particle_presets.hpp"
#include "particles.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

struct Explosions {
    int lastHandle = 0;
    std::map<int, texplosion> list;
};

Explosions& explosions() {
    static Explosions e;
    return e;
}

}  // namespace

int newexplosion(float x, float y, float z, int mesh) {
    texplosion ex;
    ex.pivot = trelm::CreatePivot();
    trelm::PositionEntity(ex.pivot, x, y, z);
    ex.emitter = explosionemitter(ex.pivot);

    // The break-up runs on a copy that takes the marble's world position and rotation, scaled by
    // 20 and painted with the marble's brush.
    ex.breakup = copy_mesh_explode(mesh, 0, 0);
    const int copy = find_mesh_explode(ex.breakup)->mesh;
    trelm::PositionEntity(copy, trelm::EntityX(mesh, 1), trelm::EntityY(mesh, 1), trelm::EntityZ(mesh, 1), 1);
    trelm::RotateEntity(copy, trelm::EntityPitch(mesh, 1), trelm::EntityYaw(mesh, 1), trelm::EntityRoll(mesh, 1), 1);
    trelm::ScaleEntity(copy, 20, 20, 20);
    const int brush = trelm::GetEntityBrush(mesh);
    trelm::PaintEntity(copy, brush);
    // The brush taken from GetEntityBrush is freed once it is painted on the copy.
    trelm::FreeBrush(brush);
    start_mesh_explode(ex.breakup, exp_stren * 0.2f, 50, 0, 0, 0, 0);

    const int handle = ++explosions().lastHandle;
    explosions().list.emplace(handle, ex);
    return handle;
}

void releaseexplosions() {
    free_all_mesh_explode();
    eps_killallemitter();
    // Only the pivots are freed here; the emitters and break-ups went with the two calls above.
    for (const auto& [handle, ex] : explosions().list) trelm::FreeEntity(ex.pivot);
    explosions().list.clear();
}

std::vector<int> explosionlist() {
    std::vector<int> handles;
    for (const auto& entry : explosions().list) handles.push_back(entry.first);
    return handles;
}

int explosionrunning(int ex) {
    auto it = explosions().list.find(ex);
    if (it == explosions().list.end()) return 0;
    if (eps_numparticule(it->second.emitter) > 0) return 1;
    const explode_ctrlt* c = find_mesh_explode(it->second.breakup);
    // An explosion runs while it has particles or while its break-up has frames left.
    return c && c->framesleft > 0 ? 1 : 0;
}

int explosionpivot(int ex) {
    auto it = explosions().list.find(ex);
    return it == explosions().list.end() ? 0 : it->second.pivot;
}

void freeexplosion(int ex) {
    auto it = explosions().list.find(ex);
    if (it == explosions().list.end()) return;
    eps_freeemitter(it->second.emitter);
    free_mesh_explode(it->second.breakup);
    trelm::FreeEntity(it->second.pivot);
    explosions().list.erase(it);
}

void freefinishedexplosions() {
    // Iterates over a snapshot of the handles, because freeexplosion erases from the map.
    for (int ex : explosionlist()) {
        if (!explosionrunning(ex)) freeexplosion(ex);
    }
}

const texplosion* findexplosion(int ex) {
    auto it = explosions().list.find(ex);
    // The pointer stays valid until that explosion is freed, since map entries do not move.
    return it == explosions().list.end() ? nullptr : &it->second;
}

}  // namespace kamiro
