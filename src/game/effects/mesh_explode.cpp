/*
 * Breaks a mesh into flying triangles. copy_mesh_explode builds a copy in which every triangle
 * owns three corner vertices plus a fourth vertex at its centre, and stores it under a handle.
 * start_mesh_explode gives each triangle a velocity away from a blast point and a spin.
 * update_mesh_explode, called once per frame, moves and turns every triangle, lets it fall and
 * fades the mesh. It frees a break-up once its frames run out. All break-ups share one hidden
 * scratch triangle and one pivot, made by setup_mesh_explode or lazily by ensureScratch.
 */
#include "mesh_explode.hpp"

#include <cmath>
#include <map>

#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// Handles come from lastHandle counting up from 1, so 0 never names a break-up.
struct BreakUps {
    int lastHandle = 0;
    std::map<int, explode_ctrlt> ctrls;
    // A one-triangle mesh that turns each triangle about its centre, and a
    // pivot that turns the flight directions.
    int scratch = 0, scratchSurface = 0, scratchPivot = 0;
};

// A function-local static, built on first use and shared by every function in this file.
BreakUps& breakUps() {
    static BreakUps b;
    return b;
}

// The pointer stays valid while other break-ups are added or erased, because std::map never moves
// its nodes.
explode_ctrlt* findCtrl(int ctrl) {
    auto it = breakUps().ctrls.find(ctrl);
    return it == breakUps().ctrls.end() ? nullptr : &it->second;
}

// start and update call this first, so break-ups still work if setup_mesh_explode was never
// called.
void ensureScratch() {
    if (!breakUps().scratch) setup_mesh_explode();
}

struct TriangleVertices {
    int v[3];
    int centre;
};

// This relies on copy_mesh_explode adding each triangle's three corners and then its centre one
// after another, so the centre's index is the first corner's plus 3.
TriangleVertices verticesOf(const tri_linkt& t) {
    TriangleVertices tv{};
    for (int k = 0; k < 3; ++k) tv.v[k] = trelm::TriangleVertex(t.surface, t.triangle, k);
    tv.centre = tv.v[0] + 3;  // copies are laid out as the three corners, then the centre
    return tv;
}

int copyVertex(int from, int v, int to) {
    const int nv = trelm::AddVertex(to, trelm::VertexX(from, v), trelm::VertexY(from, v), trelm::VertexZ(from, v),
                                    trelm::VertexU(from, v, 0), trelm::VertexV(from, v, 0), trelm::VertexW(from, v, 0));
    trelm::VertexTexCoords(to, nv, trelm::VertexU(from, v, 1), trelm::VertexV(from, v, 1), trelm::VertexW(from, v, 1),
                           1);
    trelm::VertexNormal(to, nv, trelm::VertexNX(from, v), trelm::VertexNY(from, v), trelm::VertexNZ(from, v));
    trelm::VertexColor(to, nv, trelm::VertexRed(from, v), trelm::VertexGreen(from, v), trelm::VertexBlue(from, v),
                       trelm::VertexAlpha(from, v));
    return nv;
}

// Turns one triangle about its centre by its spin and moves it by its velocity.
void stepTriangle(const tri_linkt& t) {
    // The scratch triangle is overwritten for each triangle, so the scratch mesh must exist before
    // any step.
    const BreakUps& b = breakUps();
    const TriangleVertices tv = verticesOf(t);
    const float cx = trelm::VertexX(t.surface, tv.centre);
    const float cy = trelm::VertexY(t.surface, tv.centre);
    const float cz = trelm::VertexZ(t.surface, tv.centre);
    for (int k = 0; k < 3; ++k) {
        const int v = tv.v[k];
        // Corners are copied relative to the centre, so that RotateMesh turns them about the
        // centre and not about the mesh origin.
        trelm::VertexCoords(b.scratchSurface, k, trelm::VertexX(t.surface, v) - cx, trelm::VertexY(t.surface, v) - cy,
                            trelm::VertexZ(t.surface, v) - cz);
        trelm::VertexNormal(b.scratchSurface, k, trelm::VertexNX(t.surface, v), trelm::VertexNY(t.surface, v),
                            trelm::VertexNZ(t.surface, v));
    }
    trelm::RotateMesh(b.scratch, t.pitch, t.yaw, t.roll);
    // The new centre is the old one plus one frame's velocity; the turned corners are then placed
    // around it.
    const float nx = cx + t.vx, ny = cy + t.vy, nz = cz + t.vz;
    for (int k = 0; k < 3; ++k) {
        const int v = tv.v[k];
        trelm::VertexCoords(t.surface, v, trelm::VertexX(b.scratchSurface, k) + nx,
                            trelm::VertexY(b.scratchSurface, k) + ny, trelm::VertexZ(b.scratchSurface, k) + nz);
        trelm::VertexNormal(t.surface, v, trelm::VertexNX(b.scratchSurface, k), trelm::VertexNY(b.scratchSurface, k),
                            trelm::VertexNZ(b.scratchSurface, k));
    }
    // The centre vertex is moved too, so the next frame turns about the right point.
    trelm::VertexCoords(t.surface, tv.centre, nx, ny, nz);
}

}  // namespace

// Three zeroed vertices and one triangle are enough for stepTriangle to load any triangle into;
// the mesh stays hidden.
void setup_mesh_explode() {
    BreakUps& b = breakUps();
    b.scratch = trelm::CreateMesh();
    b.scratchSurface = trelm::CreateSurface(b.scratch);
    for (int k = 0; k < 3; ++k) trelm::AddVertex(b.scratchSurface, 0, 0, 0);
    trelm::AddTriangle(b.scratchSurface, 0, 1, 2);
    trelm::HideEntity(b.scratch);
    b.scratchPivot = trelm::CreatePivot();
}

// Returns a handle; the copy keeps the entity's turn, which start_mesh_explode later bakes into
// the vertices.
int copy_mesh_explode(int mesh, int parent, int split) {
    explode_ctrlt ctrl;
    ctrl.mesh = trelm::CreateMesh(parent);
    int to = 0;
    const int surfaces = trelm::CountSurfaces(mesh);
    for (int s = 1; s <= surfaces; ++s) {
        const int from = trelm::GetSurface(mesh, s);
        // With split == 0 only the first surface's brush is used, and every later surface's
        // triangles land in that one surface.
        if (split || !to) {
            const int brush = trelm::GetSurfaceBrush(from);
            to = trelm::CreateSurface(ctrl.mesh, brush);
            trelm::FreeBrush(brush);
        }
        const int triangles = trelm::CountTriangles(from);
        for (int t = 0; t < triangles; ++t) {
            int corner[3];
            float cx = 0, cy = 0, cz = 0;
            for (int k = 0; k < 3; ++k) {
                const int v = trelm::TriangleVertex(from, t, k);
                corner[k] = copyVertex(from, v, to);
                // The centre is the mean of the three corners, added as a fourth vertex right
                // after them.
                cx += trelm::VertexX(from, v) / 3;
                cy += trelm::VertexY(from, v) / 3;
                cz += trelm::VertexZ(from, v) / 3;
            }
            trelm::AddVertex(to, cx, cy, cz);
            tri_linkt link;
            link.surface = to;
            link.triangle = trelm::AddTriangle(to, corner[0], corner[1], corner[2]);
            ctrl.triangles.push_back(link);
        }
    }
    const int handle = ++breakUps().lastHandle;
    breakUps().ctrls.emplace(handle, std::move(ctrl));
    return handle;
}

// Velocities are added to what the triangles already have, so a second start adds to the first
// push.
void start_mesh_explode(int ctrl, float strength, int frames, float x, float y, float z, int local) {
    explode_ctrlt* c = findCtrl(ctrl);
    if (!c) return;
    ensureScratch();
    if (!c->rotated) {
        c->pitch = trelm::EntityPitch(c->mesh);
        c->yaw = trelm::EntityYaw(c->mesh);
        c->roll = trelm::EntityRoll(c->mesh);
        trelm::RotateMesh(c->mesh, c->pitch, c->yaw, c->roll);
        trelm::RotateEntity(c->mesh, 0, 0, 0);
        c->rotated = 1;
    }
    // After the bake, so that the point lands in the space the vertices are now in.
    if (local) {
        // With local set, x, y, z are read in the mesh's own space and are moved into the world
        // before use.
        trelm::TFormPoint(x, y, z, 0, c->mesh);
        x = trelm::TFormedX();
        y = trelm::TFormedY();
        z = trelm::TFormedZ();
    }
    const int pivot = breakUps().scratchPivot;
    for (tri_linkt& t : c->triangles) {
        const int centre = verticesOf(t).centre;
        // Turning the pivot by up to 10 degrees on each axis and passing the direction through it
        // scatters the triangles off the straight line from the blast.
        trelm::RotateEntity(pivot, trelm::Rnd(-10, 10), trelm::Rnd(-10, 10), trelm::Rnd(-10, 10));
        trelm::TFormVector(trelm::VertexX(t.surface, centre) - x, trelm::VertexY(t.surface, centre) - y,
                           trelm::VertexZ(t.surface, centre) - z, pivot, 0);
        const float dx = trelm::TFormedX(), dy = trelm::TFormedY(), dz = trelm::TFormedZ();
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A triangle centred on the blast has no direction to fly in.
        if (length > 0) {
            // The speed is strength / f, with f = Rnd(20, 50) * length, so farther triangles fly
            // slower. For example, with strength 1, length 2 and Rnd 25, f = 50 and the speed is
            // 0.02.
            const float f = trelm::Rnd(20, 50) * length;
            t.vx += dx / length / f * strength;
            t.vy += dy / length / f * strength;
            t.vz += dz / length / f * strength;
        }
        // Faster triangles spin harder. A velocity of (0.02, 0, 0) gives a spin of 2, so each
        // angle is drawn from -2..2 degrees per frame.
        const float spin = (std::fabs(t.vx) + std::fabs(t.vy) + std::fabs(t.vz)) * 100;
        t.pitch = trelm::Rnd(-spin, spin);
        t.yaw = trelm::Rnd(-spin, spin);
        t.roll = trelm::Rnd(-spin, spin);
    }
    c->framesleft = frames;
    c->fadeframes = frames;
    // The alpha is framesleft * fadestep. With frames 9 the step is 0.1, so alpha runs from 0.9 on
    // the first update down to 0.1 on the last, and never reaches 0 while the mesh is drawn.
    c->fadestep = 1.0f / static_cast<float>(frames + 1);
    c->started = 1;
    trelm::EntityFX(c->mesh, 16);
}

void update_mesh_explode() {
    // Handles are freed after the loop, because erasing from the map inside the range-for would
    // break its iteration.
    std::vector<int> finished;
    for (auto& [handle, c] : breakUps().ctrls) {
        if (!c.started) continue;
        if (c.framesleft <= 0) {
            finished.push_back(handle);
            continue;
        }
        ensureScratch();
        if (c.framesleft <= c.fadeframes) trelm::EntityAlpha(c.mesh, static_cast<float>(c.framesleft) * c.fadestep);
        for (tri_linkt& t : c.triangles) {
            stepTriangle(t);
            // Each frame pulls vy down by 0.005 and slows vx and vz by the factor 1.005.
            t.vy -= 0.005f;
            t.vx /= 1.005f;
            t.vz /= 1.005f;
        }
        --c.framesleft;
    }
    for (int handle : finished) free_mesh_explode(handle);
}

void free_mesh_explode(int ctrl) {
    auto it = breakUps().ctrls.find(ctrl);
    if (it == breakUps().ctrls.end()) return;
    if (it->second.mesh) trelm::FreeEntity(it->second.mesh);
    breakUps().ctrls.erase(it);
}

// The scratch mesh and pivot are left in place for later break-ups.
void free_all_mesh_explode() {
    for (const auto& [handle, c] : breakUps().ctrls) {
        if (c.mesh) trelm::FreeEntity(c.mesh);
    }
    breakUps().ctrls.clear();
}

const explode_ctrlt* find_mesh_explode(int ctrl) { return findCtrl(ctrl); }

}  // namespace kamiro
