// Terrains as collision and pick targets: the triangle tree descended at full
// resolution (flat nodes whole for spheres), pruned by each node's box (its
// corners up to its top height).
#include "core/runtime_error.hpp"
#include "engine3d/collision_tree.hpp"
#include "engine3d/terrain.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

// A swept sphere as its box in terrain space, or a pick line as a segment.
struct TerrainQuery {
    bool segment = false;
    Aabb box;
    Vec3 from, to;

    bool hits(const Aabb& exact) const {
        const Aabb b = exact.padded();
        if (!segment) return b.overlaps(box);
        // The segment clipped against the box's six faces.
        float t0 = 0, t1 = 1;
        const Vec3 d = to - from;
        for (int a = 0; a < 3; ++a) {
            if (d[a] == 0) {
                if (from[a] < b.min[a] || from[a] > b.max[a]) return false;
                continue;
            }
            float enter = (b.min[a] - from[a]) / d[a], leave = (b.max[a] - from[a]) / d[a];
            if (enter > leave) std::swap(enter, leave);
            t0 = std::max(t0, enter);
            t1 = std::min(t1, leave);
            if (t0 > t1) return false;
        }
        return true;
    }
};

bool Terrain::collide(const SweepLine& line, CollisionInfo& info, const Transform& world) {
    ensureVariance();
    const Transform toTerrain = inverse(world);
    TerrainQuery query;
    if (line.radius != 0) {
        Aabb swept;
        swept.add(line.origin);
        swept.add(line.at(1));
        const Vec3 grow{line.radius, line.radius, line.radius};
        swept.min -= grow;
        swept.max += grow;
        query.box = swept.transformed(toTerrain);
    } else {
        query.segment = true;
        query.from = toTerrain.apply(line.origin);
        query.to = toTerrain.apply(line.at(1));
    }
    const Corners two{size_, 0, size_, size_, 0, 0}, three{0, size_, 0, 0, size_, size_};
    float tested = 0;
    bool hit = false;
    if (query.segment) {
        hit |= collideNode(2, two, line, info, world, query, tested);
        hit |= collideNode(3, three, line, info, world, query, tested);
    } else {
        hit |= collideNode(3, three, line, info, world, query, tested);
        hit |= collideNode(2, two, line, info, world, query, tested);
    }
    if (World* w = World::active()) w->stats[0] += tested;
    return hit;
}

bool Terrain::collideNode(int node, const Corners& c, const SweepLine& line, CollisionInfo& info,
                          const Transform& world, const TerrainQuery& query, float& tested) {
    // A flat node stands for its children, except that its edges would meet
    // the split neighbours' finer edges in T-junctions, where a line could
    // slip between: picks go down to the grid. Spheres have their edge tests.
    if (query.segment ? node < nodeLimit() : splittable(node)) {
        Aabb box;
        box.add({static_cast<float>(c.ax), 0, static_cast<float>(c.az)});
        box.add({static_cast<float>(c.bx), static_cast<float>(top(node)) / 255, static_cast<float>(c.bz)});
        box.add({static_cast<float>(c.cx), 0, static_cast<float>(c.cz)});
        if (!query.hits(box)) return false;
        const bool right = collideNode(2 * node + 1, c.right(), line, info, world, query, tested);
        const bool left = collideNode(2 * node, c.left(), line, info, world, query, tested);
        return right || left;
    }
    const Vec3 a{static_cast<float>(c.ax), sample(c.ax, c.az), static_cast<float>(c.az)};
    const Vec3 b{static_cast<float>(c.bx), sample(c.bx, c.bz), static_cast<float>(c.bz)};
    const Vec3 cc{static_cast<float>(c.cx), sample(c.cx, c.cz), static_cast<float>(c.cz)};
    if (line.radius != 0) {
        const auto close = [](const Vec3& p, const Vec3& q) {
            return std::fabs(p.x - q.x) < 1e-6f && std::fabs(p.y - q.y) < 1e-6f && std::fabs(p.z - q.z) < 1e-6f;
        };
        if (close(a, b) || close(b, cc) || close(cc, a)) logText("OUCH!");
    }
    Aabb box;
    box.add(a);
    box.add(b);
    box.add(cc);
    if (!query.hits(box)) return false;
    tested += 1;
    return sweepTriangle(line, world.apply(a), world.apply(cc), world.apply(b), info);
}

}  // namespace trelm::e3d
