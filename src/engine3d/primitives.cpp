// The ready-made meshes: cube, sphere, cylinder and cone, radius 1 and height
// 2 about the origin. Programs address their vertices by index and map
// textures onto them, so the layouts are fixed.
#include <cmath>
#include <cstdint>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

namespace {

// The entity z axis after a yaw of theta.
Vec3 zAxis(float theta) { return {-std::sin(theta), 0, std::cos(theta)}; }

// Both texture coordinate sets get the same u and v.
void add(Surface& s, const Vec3& p, const Vec3& n, float u, float v) {
    Vertex vertex;
    vertex.position = p;
    vertex.normal = n;
    vertex.u0 = vertex.u1 = u;
    vertex.v0 = vertex.v1 = v;
    s.addVertex(vertex);
}

Mesh& newPrimitive(std::int32_t parent) {
    Entity* p = parentFor(parent);
    return world().insert(std::make_unique<Mesh>(), p);
}

void checkSegments(std::int32_t segments, int least) {
    // Spheres need at least 2 segments, cylinders and cones 3, and no shape more than 100.
    if (segments < least || segments > 100) raiseRuntimeError("Illegal number of segments");
}

void buildCube(MeshData& data) {
    struct Face {
        Vec3 normal;
        Vec3 corners[4];
    };
    // Each face has its own four corners, so its normals stay flat; face f's corner c becomes
    // vertex 4f + c, with texture corners in the order of `uv`.
    static const Face faces[6] = {
        {{0, 0, -1}, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}},
        {{1, 0, 0}, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}}},
        {{0, 0, 1}, {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}},
        {{-1, 0, 0}, {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}},
        {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
        {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
    };
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Surface& s = data.addSurface(Brush{});
    for (int f = 0; f < 6; ++f) {
        for (int c = 0; c < 4; ++c) add(s, faces[f].corners[c], faces[f].normal, uv[c][0], uv[c][1]);
        s.addTriangle(4 * f, 4 * f + 1, 4 * f + 2);
        s.addTriangle(4 * f, 4 * f + 2, 4 * f + 3);
    }
}

// Vertex layout: n top-pole vertices, one per column with u at the column centre, then sN − 1
// rings of n + 1 vertices, then n bottom-pole vertices. Each ring repeats its first column at u =
// 1. Example: 8 segments give 16 + 7 × 17 + 16 = 151 vertices.
void buildSphere(MeshData& data, int segments) {
    const int sN = segments, n = 2 * segments;
    Surface& s = data.addSurface(Brush{});
    for (int i = 0; i < n; ++i) add(s, {0, 1, 0}, {0, 1, 0}, (static_cast<float>(i) + 0.5f) / static_cast<float>(n), 0);
    for (int k = 1; k <= sN - 1; ++k) {
        // Ring 1 has phi just above −π/2, so y = −sin(phi) puts it near the top and the last ring
        // near the bottom.
        const float phi = static_cast<float>(k) * kPi / static_cast<float>(sN) - kPi / 2;
        for (int j = 0; j <= n; ++j) {
            const float theta = static_cast<float>(j) * kTwoPi / static_cast<float>(n);
            const Vec3 p{-std::sin(theta) * std::cos(phi), -std::sin(phi), std::cos(theta) * std::cos(phi)};
            add(s, p, p, static_cast<float>(j) / static_cast<float>(n), static_cast<float>(k) / static_cast<float>(sN));
        }
    }
    for (int i = 0; i < n; ++i)
        add(s, {0, -1, 0}, {0, -1, 0}, (static_cast<float>(i) + 0.5f) / static_cast<float>(n), 1);
    // R(k, j) is the vertex of ring k at column j; B(i) is bottom-pole vertex i, right after the
    // last ring.
    auto R = [&](int k, int j) { return n + (k - 1) * (n + 1) + j; };
    auto B = [&](int i) { return n + (sN - 1) * (n + 1) + i; };
    // The top fan, middle quads and bottom fan give n + 2n(sN − 2) + n triangles, which is 224 for
    // 8 segments.
    for (int i = 0; i < n; ++i) s.addTriangle(i, R(1, i + 1), R(1, i));
    for (int k = 1; k <= sN - 2; ++k)
        for (int j = 0; j < n; ++j) {
            s.addTriangle(R(k, j), R(k, j + 1), R(k + 1, j + 1));
            s.addTriangle(R(k, j), R(k + 1, j + 1), R(k + 1, j));
        }
    for (int i = 0; i < n; ++i) s.addTriangle(R(sN - 1, i), R(sN - 1, i + 1), B(i));
}

void buildCylinder(MeshData& data, int segments, bool solid) {
    const int sN = segments;
    const Brush brush;
    Surface& side = data.addSurface(brush);
    for (int i = 0; i <= sN; ++i) {
        // i % sN gives the last column the first one's angle, but its u is 1, so the texture wraps
        // once around.
        const Vec3 z = zAxis(static_cast<float>(i % sN) * kTwoPi / static_cast<float>(sN));
        const float u = static_cast<float>(i) / static_cast<float>(sN);
        // Side vertices come in top, bottom pairs, so column i is vertices 2i and 2i + 1.
        add(side, {z.x, 1, z.z}, {z.x, 0, z.z}, u, 0);
        add(side, {z.x, -1, z.z}, {z.x, 0, z.z}, u, 1);
    }
    for (int i = 0; i < sN; ++i) {
        side.addTriangle(2 * i, 2 * i + 2, 2 * i + 3);
        side.addTriangle(2 * i, 2 * i + 3, 2 * i + 1);
    }
    if (!solid) return;
    // Caps are a second surface, so their up and down normals do not blend with the side's; their
    // u, v come from x and z.
    Surface& caps = data.addSurface(brush);
    for (int i = 0; i < sN; ++i) {
        const Vec3 z = zAxis(static_cast<float>(i) * kTwoPi / static_cast<float>(sN));
        const float u = (z.x + 1) / 2, v = (z.z + 1) / 2;
        add(caps, {z.x, 1, z.z}, {0, 1, 0}, u, v);
        add(caps, {z.x, -1, z.z}, {0, -1, 0}, u, v);
    }
    for (int i = 2; i <= sN - 1; ++i) {
        // Both caps are fans from their first vertex, with sN − 2 triangles each; the bottom cap's
        // order is reversed so it faces down.
        caps.addTriangle(0, 2 * i, 2 * i - 2);
        caps.addTriangle(1, 2 * i - 1, 2 * i + 1);
    }
}

void buildCone(MeshData& data, int segments, bool solid) {
    const int sN = segments;
    const Brush brush;
    Surface& side = data.addSurface(brush);
    // One apex vertex per column, with u at the column centre, so each side triangle has its own
    // apex.
    for (int i = 0; i < sN; ++i)
        add(side, {0, 1, 0}, {0, 1, 0}, (static_cast<float>(i) + 0.5f) / static_cast<float>(sN), 0);
    for (int i = 0; i <= sN; ++i) {
        const Vec3 z = zAxis(static_cast<float>(i % sN) * kTwoPi / static_cast<float>(sN));
        add(side, {z.x, -1, z.z}, {z.x, 0, z.z}, static_cast<float>(i) / static_cast<float>(sN), 1);
    }
    // Triangle i joins apex i to base ring vertices i and i + 1, which start at index sN.
    for (int i = 0; i < sN; ++i) side.addTriangle(i, sN + i + 1, sN + i);
    if (!solid) return;
    Surface& base = data.addSurface(brush);
    for (int i = 0; i < sN; ++i) {
        const Vec3 z = zAxis(static_cast<float>(i) * kTwoPi / static_cast<float>(sN));
        add(base, {z.x, -1, z.z}, {z.x, 0, z.z}, (z.x + 1) / 2, (z.z + 1) / 2);
    }
    // The base is a fan of sN − 2 triangles from its first vertex.
    for (int i = 2; i <= sN - 1; ++i) base.addTriangle(0, i - 1, i);
}

}  // namespace

extern "C" {

std::int32_t cmd_CreateCube(std::int32_t parent) {
    Mesh& m = newPrimitive(parent);
    buildCube(m.data());
    return m.handle();
}

std::int32_t cmd_CreateSphere(std::int32_t segments, std::int32_t parent) {
    world();
    checkSegments(segments, 2);
    Mesh& m = newPrimitive(parent);
    buildSphere(m.data(), segments);
    return m.handle();
}

std::int32_t cmd_CreateCylinder(std::int32_t segments, std::int32_t solid, std::int32_t parent) {
    world();
    checkSegments(segments, 3);
    Mesh& m = newPrimitive(parent);
    buildCylinder(m.data(), segments, solid != 0);
    return m.handle();
}

std::int32_t cmd_CreateCone(std::int32_t segments, std::int32_t solid, std::int32_t parent) {
    world();
    checkSegments(segments, 3);
    Mesh& m = newPrimitive(parent);
    buildCone(m.data(), segments, solid != 0);
    return m.handle();
}

}  // extern "C"

void linkPrimitiveCommands(Registrar& r) {
    TRELM_COMMAND(r, "%CreateCube%parent=0", cmd_CreateCube);
    TRELM_COMMAND(r, "%CreateSphere%segments=8%parent=0", cmd_CreateSphere);
    TRELM_COMMAND(r, "%CreateCylinder%segments=8%solid=1%parent=0", cmd_CreateCylinder);
    TRELM_COMMAND(r, "%CreateCone%segments=8%solid=1%parent=0", cmd_CreateCone);
}

}  // namespace trelm::e3d
