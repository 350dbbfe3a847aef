/*
 * Builds a bounding-box tree over a mesh's triangles and sweeps spheres against it. The
 * constructor gathers every surface's vertices into one position list, builds nodes by recursive
 * median splits, then reorders the triangles so each leaf's triangles sit side by side. A sweep
 * carries its world-space query box into mesh-local space and walks overlapping nodes with an
 * explicit stack. It tests the surviving triangles in world space, reusing corners cached by
 * place() once the same transform has been asked for twice running.
 */
#include "engine3d/collision_tree.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/mesh.hpp"

namespace trelm::e3d {

namespace {
// A node holding at most this many triangles becomes a leaf.
constexpr int kLeafSize = 16;
}

Aabb Aabb::transformed(const Transform& t) const {
    Aabb out;
    // Bits 0, 1 and 2 of i choose max or min on x, y and z, so i=5 is (max.x, min.y, max.z);
    // enclosing all eight corners keeps the result conservative under rotation.
    for (int i = 0; i < 8; ++i)
        out.add(t.apply({(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z}));
    return out;
}

Aabb Aabb::padded() const {
    float largest = 1;
    // The pad scales with the largest coordinate magnitude but never uses less than 1: a box
    // reaching x=200 grows by 0.002 on each side, while one inside ±1 grows by 1e-5.
    for (int a = 0; a < 3; ++a) largest = std::max({largest, std::fabs(min[a]), std::fabs(max[a])});
    const float by = largest * 1e-5f;
    Aabb out = *this;
    out.min -= Vec3{by, by, by};
    out.max += Vec3{by, by, by};
    return out;
}

CollisionTree::CollisionTree(const MeshData& data) {
    std::vector<Vec3> centroids;
    for (const auto& s : data.surfaces) {
        // base shifts this surface's own vertex indices into the concatenated positions.
        const int base = static_cast<int>(positions_.size());
        const int nv = s->vertexCount();
        for (const Vertex& v : s->vertices()) positions_.push_back(v.position);
        for (int i = 0; i < s->triangleCount(); ++i) {
            const auto& t = s->triangle(i).v;
            // A triangle naming a vertex that does not exist takes no part.
            if (t[0] >= nv || t[1] >= nv || t[2] >= nv) continue;
            Triangle tri{s->handle(), {base + t[0], base + t[1], base + t[2]}, i, {}};
            for (int k : tri.v) tri.box.add(positions_[static_cast<std::size_t>(k)]);
            const Vec3 c = (positions_[static_cast<std::size_t>(tri.v[0])] + positions_[static_cast<std::size_t>(tri.v[1])] +
                            positions_[static_cast<std::size_t>(tri.v[2])]) *
                           0.33333334f;
            triangles_.push_back(tri);
            centroids.push_back(c);
        }
    }
    order_.resize(triangles_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    if (triangles_.empty()) return;
    // centroids and triangles_ are both still in original order here; build only permutes order_.
    build(order_, 0, static_cast<int>(order_.size()), centroids);
    // A leaf's triangles side by side.
    std::vector<Triangle> sorted;
    sorted.reserve(triangles_.size());
    for (int i : order_) sorted.push_back(triangles_[static_cast<std::size_t>(i)]);
    triangles_ = std::move(sorted);
    // Slot i of triangles_ is now leaf-order slot i, so order_ becomes the identity and
    // leafTriangles yields direct indices.
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
}

int CollisionTree::build(std::vector<int>& list, int first, int count, const std::vector<Vec3>& centroids) {
    // Nodes are numbered in preorder with the root at 0. Children are stored by index after the
    // recursive calls because emplace_back may reallocate nodes_, which would invalidate a
    // reference taken here.
    const int index = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    Aabb box;
    for (int i = first; i < first + count; ++i) {
        const Aabb& t = triangles_[static_cast<std::size_t>(list[static_cast<std::size_t>(i)])].box;
        box.add(t.min);
        box.add(t.max);
    }
    nodes_[static_cast<std::size_t>(index)].box = box;
    // Example: 40 triangles split 20/20 and each half again 10/10; 33 split 16/17, and the 17 into
    // 8/9.
    if (count <= kLeafSize) {
        nodes_[static_cast<std::size_t>(index)].first = first;
        nodes_[static_cast<std::size_t>(index)].count = count;
        leaves_.push_back(index);
        return index;
    }
    // The longest axis; ties go to y, then z, then x.
    const Vec3 extent = box.max - box.min;
    // The axis comes from the node's box, not from the spread of the centroids; extents (3,3,2)
    // pick y.
    int axis = 1;
    if (extent.z > extent[axis]) axis = 2;
    if (extent.x > extent[axis]) axis = 0;
    // stable_sort keeps equal centroids in their incoming order, so the same mesh always builds
    // the same tree.
    std::stable_sort(list.begin() + first, list.begin() + first + count, [&](int a, int b) {
        return centroids[static_cast<std::size_t>(a)][axis] < centroids[static_cast<std::size_t>(b)][axis];
    });
    const int half = count / 2;
    const int left = build(list, first, half, centroids);
    const int right = build(list, first + half, count - half, centroids);
    nodes_[static_cast<std::size_t>(index)].left = left;
    nodes_[static_cast<std::size_t>(index)].right = right;
    return index;
}

bool CollisionTree::place(const Transform& world) const {
    // Bitwise: a transform equal only as numbers (a zero of the other sign)
    // could place a corner differently.
    const auto same = [](const Transform& a, const Transform& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // generation_ stays 0 until some transform is placed, so nothing matches before then.
    if (generation_ != 0 && same(world, placedWorld_)) {
        waiting_ = false;
        return true;
    }
    // Copies of one mesh taking turns would only replace each other: a new
    // transform waits until it is asked for again before anything else.
    if (!waiting_ || !same(world, waitingWorld_)) {
        waiting_ = true;
        waitingWorld_ = world;
        return false;
    }
    // A static mesh waits on its first sweep, is placed on its second and reuses the cache
    // afterwards; two copies alternating from the start keep replacing each other's wait and
    // always use scratch.
    waiting_ = false;
    placedWorld_ = world;
    placedInverse_ = inverse(world);
    if (placed_.size() != triangles_.size()) placed_.assign(triangles_.size(), Placed{});
    // Bumping the generation makes every cached entry stale; on a wrap to 0 all entries are reset
    // and counting restarts at 1, so no old entry can match by chance.
    if (++generation_ == 0) {
        for (Placed& p : placed_) p.generation = 0;
        generation_ = 1;
    }
    return true;
}

bool CollisionTree::sweep(const SweepLine& line, const Transform& world, CollisionInfo& info, float& tested) const {
    if (nodes_.empty()) return false;
    const bool placed = place(world);
    Aabb query;
    query.add(line.origin);
    query.add(line.at(1));
    const Vec3 grow{line.radius, line.radius, line.radius};
    query.min -= grow;
    query.max += grow;
    // The tree's boxes are in mesh-local space, so the world query box is carried through the
    // inverse transform and padded, rather than the tree being moved.
    const Aabb local = query.transformed(placed ? placedInverse_ : inverse(world)).padded();
    bool hit = false;
    Placed scratch;
    int stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes_[static_cast<std::size_t>(stack[--top])];
        if (!node.box.overlaps(local)) continue;
        if (node.left >= 0) {
            // Left first: pushed last.
            stack[top++] = node.right;
            stack[top++] = node.left;
            continue;
        }
        // This counts every triangle of a visited leaf, including those whose own box misses.
        tested += static_cast<float>(node.count);
        for (int i = node.first; i < node.first + node.count; ++i) {
            const Triangle& t = triangles_[static_cast<std::size_t>(i)];
            if (!t.box.overlaps(local)) continue;
            Placed& p = placed ? placed_[static_cast<std::size_t>(i)] : scratch;
            // scratch is never kept, so an unplaced sweep recomputes the corners of each triangle
            // it tests.
            if (p.generation != generation_ || !placed) {
                for (int k = 0; k < 3; ++k)
                    p.corners[k] = world.apply(positions_[static_cast<std::size_t>(t.v[static_cast<std::size_t>(k)])]);
                p.normal = polygonNormal(p.corners);
                p.generation = generation_;
            }
            if (sweepPolygon(line, p.corners, 3, p.normal, info)) {
                // surface and triangle are overwritten after each successful test, so they name
                // the triangle whose test succeeded last.
                info.surface = t.surface;
                info.triangle = t.index;
                hit = true;
            }
        }
    }
    return hit;
}

}  // namespace trelm::e3d
