// Terrains: a square height field of n × n grid points (n a power of two,
// heights 0..1 stored as bytes) drawn with a view-dependent level of detail.
// A binary triangle tree covers the grid; its variance tree (per node the
// largest height error and the largest height below it) steers the
// tessellation, culls the frustum and prunes collision tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/model.hpp"
#include "platform/render/render_types.hpp"

namespace trelm::e3d {

struct Frustum;
struct TerrainQuery;

// One tessellation: device-ready vertices and 16-bit triangle indices.
struct TerrainGeometry {
    std::vector<DeviceVertex> vertices;
    std::vector<std::uint16_t> indices;  // three per triangle
    int leafEntries = 0;                 // leaf-list entries, split or not
};

// Makes room in the shared tessellation scratch for `count` vertices.
void reserveTerrainVertices(int count);

class Terrain final : public Model {
public:
    // The largest grid: its heights and variance tree take 80 MB.
    static constexpr int kMaxSize = 4096;
    // Vertex indices are 16-bit: more detail than this cannot be drawn.
    static constexpr int kMaxDetail = 65535 - 32;

    // Whether `size` is a grid size a terrain can have.
    static bool validSize(std::int64_t size);

    explicit Terrain(int size);
    ~Terrain() override;

    // A terrain copies as a plain object.
    std::unique_ptr<Entity> clone() const override { return plainCopy(); }
    Terrain* asTerrain() override { return this; }
    bool render(const ViewInfo& view) override;
    bool collide(const SweepLine& line, CollisionInfo& info, const Transform& world) override;

    int size() const { return size_; }
    // Height of grid point (x, z); 0 when outside 0..n.
    float height(int x, int z) const;
    // Stores the low 8 bits of height·255; ignored outside 0..n.
    void modify(int x, int z, float height, bool realtime);
    // Every height at once (row-major by z, then x), as bytes; the variance
    // tree is rebuilt before it is next used.
    void setHeights(const std::vector<std::uint8_t>& heights);
    // The height at terrain-space (x, z), interpolated between grid points.
    float interpolatedHeight(float x, float z) const;

    int detail() const { return detail_; }
    void setDetail(int detail, bool morph);
    bool morph() const { return morph_; }
    bool shading = false;

    // This frame's geometry seen from `eye` (terrain space) within `frustum`
    // (terrain space; null: nothing culled). Shared by all terrains: valid
    // until the next tessellation.
    const TerrainGeometry& tessellate(const Vec3& eye, const Frustum* frustum);

    // Tree access for the tessellator and the collision descent.
    int nodeLimit() const { return 2 * size_ * size_; }  // nodes below this can split
    std::uint8_t variance(int node) const { return static_cast<std::uint8_t>(tree_[static_cast<std::size_t>(node)]); }
    std::uint8_t top(int node) const { return static_cast<std::uint8_t>(tree_[static_cast<std::size_t>(node)] >> 8); }
    bool splittable(int node) const { return node < nodeLimit() && variance(node) != 0; }
    // The true height of a grid point, coordinates wrapping modulo n.
    float sample(int x, int z) const {
        return static_cast<float>(heights_[static_cast<std::size_t>(((z & mask_) << shift_) | (x & mask_))]) / 255;
    }
    // Rebuilds the variance tree when an edit left it invalid.
    void ensureVariance();

private:
    // A node's triangle in grid coordinates: apex A, hypotenuse from B to C.
    struct Corners {
        int ax, az, bx, bz, cx, cz;
        int mx() const { return (bx + cx) / 2; }
        int mz() const { return (bz + cz) / 2; }
        // Children 2i and 2i+1.
        Corners left() const { return {mx(), mz(), cx, cz, ax, az}; }
        Corners right() const { return {mx(), mz(), ax, az, bx, bz}; }
        // Inside or on the border.
        bool contains(int px, int pz) const {
            auto side = [&](int x0, int z0, int x1, int z1) {
                return std::int64_t{x1 - x0} * (pz - z0) - std::int64_t{z1 - z0} * (px - x0);
            };
            const std::int64_t d1 = side(ax, az, bx, bz), d2 = side(bx, bz, cx, cz), d3 = side(cx, cz, ax, az);
            const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
            return !(negative && positive);
        }
    };
    struct GridPoint {
        int x, z;
    };
    // The entry of `node` and its subtree, stored; with a changed grid point
    // only the nodes whose triangles hold it are computed again.
    std::uint16_t computeVariance(int node, const Corners& c, const GridPoint* changed);
    bool collideNode(int node, const Corners& c, const SweepLine& line, CollisionInfo& info, const Transform& world,
                     const TerrainQuery& query, float& tested);

    int shift_ = 0, size_ = 1, mask_ = 0;
    std::vector<std::uint8_t> heights_;
    std::vector<std::uint16_t> tree_;
    bool varianceValid_ = true;
    int detail_ = 2000;
    bool morph_ = false;

    DeviceMesh* mesh_ = nullptr;
    GraphicsDisplay* display_ = nullptr;
    int roomVertices_ = 2032, roomTriangles_ = 2032;
    void freeMesh();
};

}  // namespace trelm::e3d
