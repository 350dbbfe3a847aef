// A mesh's collision tree: an axis-aligned bounding-box tree over every
// triangle of every surface, built from the mesh data and rebuilt when its
// geometry changes. Sweeps visit only the leaves whose boxes overlap their
// path, and test only the triangles whose own boxes do.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/sweep.hpp"

namespace trelm::e3d {

class MeshData;

struct Aabb {
    Vec3 min{1e7f, 1e7f, 1e7f}, max{-1e7f, -1e7f, -1e7f};
    void add(const Vec3& p) {
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], p[a]);
            max[a] = std::max(max[a], p[a]);
        }
    }
    bool overlaps(const Aabb& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
    // The box of this box's corners carried by `t`.
    Aabb transformed(const Transform& t) const;
    // Grown by a few rounding steps of its coordinates: a query box carried
    // into another space by rounded arithmetic must not lose the surfaces it
    // only touches (a line along a shared edge), or the exact tests that
    // follow in the other space never see them.
    Aabb padded() const;
};

class CollisionTree {
public:
    struct Triangle {
        std::int32_t surface;  // handle
        std::array<int, 3> v;  // into the concatenated positions
        int index;             // within its surface
        Aabb box;
    };
    struct Node {
        Aabb box;
        int left = -1, right = -1;  // children; both -1 for a leaf
        int first = 0, count = 0;   // a leaf's triangles in `order_`
    };

    explicit CollisionTree(const MeshData& data);

    // Tests the swept sphere (in world space) against the triangles the mesh
    // has under `world`; returns whether the info's time was lowered.
    // `tested` counts the triangles of the leaves visited.
    bool sweep(const SweepLine& line, const Transform& world, CollisionInfo& info, float& tested) const;

    const std::vector<Vec3>& positions() const { return positions_; }
    const std::vector<Triangle>& triangles() const { return triangles_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    // Leaves in the order they were made, and a leaf's triangles (the
    // triangles are kept in leaf order).
    const std::vector<int>& leaves() const { return leaves_; }
    const int* leafTriangles(const Node& leaf) const { return order_.data() + leaf.first; }
    const Aabb& rootBox() const { return nodes_.empty() ? empty_ : nodes_[0].box; }

private:
    // A triangle's corners under the placed transform, and the normal the
    // polygon test takes from them, made when first needed: a static mesh is
    // swept again and again under the same transform.
    struct Placed {
        Vec3 corners[3];
        Vec3 normal;
        std::uint32_t generation = 0;  // current when it equals generation_
    };

    int build(std::vector<int>& list, int first, int count, const std::vector<Vec3>& centroids);
    // Whether the triangles may be taken placed under `world`; a transform
    // asked for twice running takes the place of the last one.
    bool place(const Transform& world) const;

    std::vector<Vec3> positions_;
    std::vector<Triangle> triangles_;
    std::vector<Node> nodes_;
    std::vector<int> order_;
    std::vector<int> leaves_;
    Aabb empty_;
    mutable std::vector<Placed> placed_;
    mutable std::uint32_t generation_ = 0;  // 0 while none is placed
    mutable Transform placedWorld_, placedInverse_;
    mutable bool waiting_ = false;  // the last sweep was under `waitingWorld_`, not placed
    mutable Transform waitingWorld_;
};

}  // namespace trelm::e3d
