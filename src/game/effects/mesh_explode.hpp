// A mesh broken into its triangles, which fly apart, spin, fall and fade: a
// marble that leaves the field. A break-up is referred to by a handle; an
// unknown handle does nothing.
#pragma once

#include <vector>

namespace kamiro {

// One triangle of a break-up: its own three vertices and, after them, a
// fourth that holds its centre.
struct tri_linkt {
    int surface = 0;
    int triangle = 0;
    float vx = 0, vy = 0, vz = 0;
    float pitch = 0, yaw = 0, roll = 0;  // spin per frame
};

struct explode_ctrlt {
    std::vector<tri_linkt> triangles;  // the chain, in the order the triangles were copied
    int mesh = 0;
    int framesleft = 0;
    float fadestep = 0;
    int fadeframes = 0;
    int started = 0;
    int rotated = 0;  // the entity's turn is baked into the vertices once
    float pitch = 0, yaw = 0, roll = 0;
};

// Makes the scratch entities every break-up shares (once per run of the game).
void setup_mesh_explode();
// A copy of `mesh` under `parent` ready to break up: every triangle gets
// vertices of its own; `split` keeps each surface apart, else they merge into one.
int copy_mesh_explode(int mesh, int parent, int split);
void start_mesh_explode(int ctrl, float strength, int frames, float x, float y, float z, int local);
void update_mesh_explode();
void free_mesh_explode(int ctrl);
// Frees every break-up.
void free_all_mesh_explode();

// Null for an unknown (or finished and freed) break-up.
const explode_ctrlt* find_mesh_explode(int ctrl);

}  // namespace kamiro
