// Picking and line of sight: a line (or swept sphere) cast through the
// enabled objects that have a pick geometry; the nearest contact wins.
#include <cstdint>
#include <vector>

#include "core/symbol_registry.hpp"
#include "engine3d/camera.hpp"
#include "engine3d/collision_tree.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

namespace {

// Entities that are not objects are skipped.
template <typename F>
void forEachEnabledObject(World& w, F&& f) {
    w.forEachEnabled([&](Entity& e) {
        if (Object* o = e.asObject()) f(*o);
    });
}

// Resets the time to 1 so any contact along the whole of `dir` counts. Each successful
// sweepAgainst lowers the time, so the last object recorded holds the nearest contact. Example: a
// contact at time 0.5 from origin (0,0,0) with dir (0,0,10) gives z = 5.
std::int32_t pick(const Vec3& origin, const Vec3& dir, float radius) {
    World& w = world();
    World::PickResult& result = w.pick;
    // The result's own info collects the nearest contact; surface and
    // triangle are only written by polygon contacts.
    result.info.time = 1;
    const SweepLine line{origin, dir, radius};
    Object* picked = nullptr;
    forEachEnabledObject(w, [&](Object& o) {
        if (o.pickGeometry && sweepAgainst(line, o, o.pickGeometry, o.worldTransform(), result.info)) picked = &o;
    });
    result.entity = picked ? picked->handle() : 0;
    // Stepping back along the normal by the radius turns the sphere's centre at contact into the
    // point on the surface; with radius 0 it is the line point itself.
    if (picked) result.point = line.at(result.info.time) - result.info.normal * radius;
    return result.entity;
}

// Whether some point of triangle q's edges crosses triangle p (inside or on its edges).
bool edgesCross(const Vec3* p, const Vec3* q) {
    // n follows p's winding, and the inside test below uses the same winding, so either winding
    // works.
    const Vec3 n = normalized(cross(p[1] - p[0], p[2] - p[0]));
    for (int i = 0; i < 3; ++i) {
        const Vec3& o = q[i];
        const Vec3 v = q[(i + 1) % 3] - o;
        const float nv = dot(n, v);
        // An edge parallel to p's plane is skipped, so coplanar triangles are never reported by
        // this test.
        if (nv == 0) continue;
        // u is where the edge meets p's plane. Example: o 2 above the plane and v 4 toward it
        // gives u = 0.5, the edge's midpoint; u outside 0..1 lies beyond the edge's ends.
        const float u = -(dot(n, o) - dot(n, p[0])) / nv;
        if (u < 0 || u > 1) continue;
        const Vec3 x = o + v * u;
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e) {
            const Vec3& a = p[e];
            const Vec3& b = p[(e + 1) % 3];
            // x is inside when it is on the inner side of all three edges; >= 0 counts points on
            // an edge as inside.
            inside = dot(cross(n, b - a), x - a) >= 0;
        }
        if (inside) return true;
    }
    return false;
}

// Both directions are tested because two triangles can meet with only one triangle's edges
// piercing the other.
bool trianglesIntersect(const Vec3* p, const Vec3* q) { return edgesCross(p, q) || edgesCross(q, p); }

}  // namespace

extern "C" {

void cmd_EntityPickMode(std::int32_t entity, std::int32_t pick_geometry, std::int32_t obscurer) {
    Object& o = objectFor(entity);
    o.pickGeometry = pick_geometry;
    o.obscurer = obscurer != 0;
}

std::int32_t cmd_LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
    return pick({x, y, z}, {dx, dy, dz}, radius);
}

std::int32_t cmd_EntityPick(std::int32_t entity, float range) {
    Entity& e = entityFor(entity);
    const Transform& t = e.worldTransform();
    // Casts along the entity's z axis (matrix row 2), `range` units long, as a plain line.
    return pick(t.pos, t.m.row[2] * range, 0);
}

std::int32_t cmd_CameraPick(std::int32_t camera, float viewport_x, float viewport_y) {
    Camera& c = cameraFor(camera);
    const float w = c.frustumWidth(), h = c.frustumHeight(), n = c.nearZ(), f = c.farZ();
    // Maps the viewport onto the frustum rectangle, with y flipped. Example: width 800, x 600
    // gives (0.75 − 0.5) × w = 0.25w; y 0 gives +h/2, the top.
    const float sx = (viewport_x / static_cast<float>(c.viewportWidth()) - 0.5f) * w;
    const float sy = h * (0.5f - viewport_y / static_cast<float>(c.viewportHeight()));
    const Transform& t = c.worldTransform();
    Vec3 from, to;
    // Projection mode 2 casts a ray parallel to the view axis from z 0 to the far distance.
    // Otherwise the ray runs from the camera through the point, scaled from near to far distance.
    // Example: near 1, far 100, sx 0.2 gives 20 at the far plane.
    if (c.projMode == 2) {
        from = t.apply({sx, sy, 0});
        to = t.apply({sx, sy, f});
    } else {
        from = t.apply({0, 0, 0});
        to = t.apply({sx * f / n, sy * f / n, f});
    }
    // With dir = to − from, time 1 falls at the far distance.
    return pick(from, to - from, 0);
}

float cmd_PickedX() { return world().pick.point.x; }
float cmd_PickedY() { return world().pick.point.y; }
float cmd_PickedZ() { return world().pick.point.z; }
float cmd_PickedNX() { return world().pick.info.normal.x; }
float cmd_PickedNY() { return world().pick.info.normal.y; }
float cmd_PickedNZ() { return world().pick.info.normal.z; }
float cmd_PickedTime() { return world().pick.info.time; }

std::int32_t cmd_PickedEntity() {
    World& w = world();
    // The stored handle may belong to an entity freed since the pick, so it is checked against the
    // world first.
    return w.find(w.pick.entity) ? w.pick.entity : 0;
}

std::int32_t cmd_PickedSurface() {
    World& w = world();
    return w.surfaces.find(w.pick.info.surface) ? w.pick.info.surface : 0;
}

std::int32_t cmd_PickedTriangle() { return world().pick.info.triangle; }

// Casts a plain line from source to dest against enabled obscurers only, leaving out both ends.
// The first blocker stops further tests, and the result is 1 when nothing blocks.
std::int32_t cmd_EntityVisible(std::int32_t src_entity, std::int32_t dest_entity) {
    Object& source = objectFor(src_entity);
    Object& dest = objectFor(dest_entity);
    World& w = world();
    const Vec3 from = source.worldPosition();
    const SweepLine line{from, dest.worldPosition() - from, 0};
    CollisionInfo info;
    bool blocked = false;
    forEachEnabledObject(w, [&](Object& o) {
        if (blocked || &o == &source || &o == &dest || !o.pickGeometry || !o.obscurer) return;
        blocked = sweepAgainst(line, o, o.pickGeometry, o.worldTransform(), info);
    });
    return blocked ? 0 : 1;
}

std::int32_t cmd_MeshesIntersect(std::int32_t mesh_a, std::int32_t mesh_b) {
    Mesh& a = meshFor(mesh_a);
    Mesh& b = meshFor(mesh_b);
    const CollisionTree& ta = a.data().collisionTree();
    const CollisionTree& tb = b.data().collisionTree();
    if (ta.triangles().empty() || tb.triangles().empty()) return 0;
    // toB carries a's local space into b's, so b's tree is tested unchanged.
    const Transform toB = compose(inverse(b.worldTransform()), a.worldTransform());
    // The root boxes give a quick rejection before any leaf is visited.
    if (!ta.rootBox().transformed(toB).overlaps(tb.rootBox())) return 0;
    std::vector<Vec3> moved;
    for (int leafA : ta.leaves()) {
        const CollisionTree::Node& la = ta.nodes()[static_cast<std::size_t>(leafA)];
        const Aabb boxA = la.box.transformed(toB);
        // Each leaf of a is transformed only once, and only when some leaf of b first overlaps it.
        bool movedYet = false;
        for (int leafB : tb.leaves()) {
            const CollisionTree::Node& lb = tb.nodes()[static_cast<std::size_t>(leafB)];
            if (!lb.box.overlaps(boxA)) continue;
            if (!movedYet) {
                moved.clear();
                for (int i = 0; i < la.count; ++i) {
                    const CollisionTree::Triangle& t = ta.triangles()[static_cast<std::size_t>(ta.leafTriangles(la)[i])];
                    // Three points per triangle in leaf order, so triangle i starts at moved[i ×
                    // 3].
                    for (int k : t.v) moved.push_back(toB.apply(ta.positions()[static_cast<std::size_t>(k)]));
                }
                movedYet = true;
            }
            for (int j = 0; j < lb.count; ++j) {
                const CollisionTree::Triangle& t = tb.triangles()[static_cast<std::size_t>(tb.leafTriangles(lb)[j])];
                const Vec3 q[3] = {tb.positions()[static_cast<std::size_t>(t.v[0])],
                                   tb.positions()[static_cast<std::size_t>(t.v[1])],
                                   tb.positions()[static_cast<std::size_t>(t.v[2])]};
                for (int i = 0; i < la.count; ++i)
                    if (trianglesIntersect(&moved[static_cast<std::size_t>(i) * 3], q)) return 1;
            }
        }
    }
    return 0;
}

}  // extern "C"

void linkPickCommands(Registrar& r) {
    TRELM_COMMAND(r, "EntityPickMode%entity%pick_geometry%obscurer=1", cmd_EntityPickMode);
    TRELM_COMMAND(r, "%LinePick#x#y#z#dx#dy#dz#radius=0", cmd_LinePick);
    TRELM_COMMAND(r, "%EntityPick%entity#range", cmd_EntityPick);
    TRELM_COMMAND(r, "%CameraPick%camera#viewport_x#viewport_y", cmd_CameraPick);
    TRELM_COMMAND(r, "#PickedX", cmd_PickedX);
    TRELM_COMMAND(r, "#PickedY", cmd_PickedY);
    TRELM_COMMAND(r, "#PickedZ", cmd_PickedZ);
    TRELM_COMMAND(r, "#PickedNX", cmd_PickedNX);
    TRELM_COMMAND(r, "#PickedNY", cmd_PickedNY);
    TRELM_COMMAND(r, "#PickedNZ", cmd_PickedNZ);
    TRELM_COMMAND(r, "#PickedTime", cmd_PickedTime);
    TRELM_COMMAND(r, "%PickedEntity", cmd_PickedEntity);
    TRELM_COMMAND(r, "%PickedSurface", cmd_PickedSurface);
    TRELM_COMMAND(r, "%PickedTriangle", cmd_PickedTriangle);
    TRELM_COMMAND(r, "%EntityVisible%src_entity%dest_entity", cmd_EntityVisible);
    TRELM_COMMAND(r, "%MeshesIntersect%mesh_a%mesh_b", cmd_MeshesIntersect);
}

}  // namespace trelm::e3d
