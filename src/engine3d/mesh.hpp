// Meshes: models whose geometry is a list of surfaces, each a brush with
// vertices and triangles. The geometry (mesh data) is shared between a mesh
// and its copies; a version number lets the device buffers, the bounding box,
// the normals and the collision tree be rebuilt only when something changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/model.hpp"

namespace trelm {
class GraphicsDisplay;
}

namespace trelm::e3d {

class MeshData;
class Skin;
class CollisionTree;

struct Vertex {
    Vec3 position;
    Vec3 normal;
    std::uint32_t argb = 0xFFFFFFFF;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // Skinned meshes: up to four bones (255 = none; the list ends at the
    // first 255) with their weights, largest first.
    std::array<std::uint8_t, 4> bones{255, 255, 255, 255};
    std::array<float, 4> weights{};
};
static_assert(sizeof(Vertex) == 64);

struct Triangle {
    std::array<std::uint16_t, 3> v{};
};
// The vertices one surface's 16-bit triangle indices can address.
inline constexpr int kMaxSurfaceVertices = 65536;

struct Box {
    Vec3 min{1e7f, 1e7f, 1e7f};
    Vec3 max{-1e7f, -1e7f, -1e7f};
    bool empty() const { return max.x < min.x || max.y < min.y || max.z < min.z; }
    std::array<Vec3, 8> corners() const;
};

class Surface {
public:
    explicit Surface(MeshData& owner, Brush brush);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    std::int32_t handle() const { return handle_; }
    MeshData& owner() const { return owner_; }

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    int triangleCount() const { return static_cast<int>(triangles_.size()); }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<Triangle>& triangles() const { return triangles_; }
    const Vertex& vertex(int i) const { return vertices_[static_cast<std::size_t>(i)]; }
    const Triangle& triangle(int i) const { return triangles_[static_cast<std::size_t>(i)]; }

    int addVertex(const Vertex& v);
    int addTriangle(int v0, int v1, int v2);
    // Changes that count as geometry (the version goes up).
    Vertex& editVertex(int i);
    // Changes that do not (normals, colours, coordinates).
    Vertex& touchVertex(int i);
    Triangle& editTriangle(int i);
    void clear(bool vertices, bool triangles);
    void setBrush(const Brush& b);
    const Brush& brush() const { return brush_; }
    // Every vertex changed (mesh transforms, normals).
    void allVerticesChanged();

    // The device buffers, made or refreshed for drawing; null when empty or
    // without a device.
    DeviceMesh* deviceMesh(GraphicsDisplay& display);

    std::string name;

private:
    MeshData& owner_;
    std::int32_t handle_ = 0;
    Brush brush_;
    std::vector<Vertex> vertices_;
    std::vector<Triangle> triangles_;
    int lowestVertex_ = 0, lowestTriangle_ = 0;
    int largestIndex_ = -1;  // the highest vertex index any triangle names
    bool indicesClamped_ = false;
    DeviceMesh* device_ = nullptr;
    GraphicsDisplay* display_ = nullptr;
};

class MeshData {
public:
    MeshData();
    MeshData(const MeshData&) = delete;
    MeshData& operator=(const MeshData&) = delete;

    int version = 0;
    int users = 0;
    Box cullBox;  // invalid until MeshCullBox
    std::vector<std::unique_ptr<Surface>> surfaces;

    Surface& addSurface(const Brush& brush);
    const Box& bounds();
    void changed() { ++version; }
    // UpdateNormals: false when nothing changed since the last time.
    void updateNormals();
    // Built on request, again after the geometry changed.
    const CollisionTree& collisionTree();
    ~MeshData();

private:
    std::unique_ptr<CollisionTree> tree_;
    int treeVersion_ = -1;
    Box box_;
    int boxVersion_ = -1;
    int normalsVersion_ = -1;
};

class Mesh : public Model {
public:
    Mesh();
    explicit Mesh(std::shared_ptr<MeshData> data);
    ~Mesh() override;

    std::unique_ptr<Entity> clone() const override;
    Mesh* asMesh() override { return this; }
    bool render(const ViewInfo& view) override;
    bool collide(const SweepLine& line, CollisionInfo& info, const Transform& world) override;
    void flushQueue(int index, RenderDevice& device) override;
    bool worldSpace() const override { return skin_ != nullptr; }
    void brushChanged() override { combinedVersion_ = -1; }

    MeshData& data() { return *data_; }
    const std::shared_ptr<MeshData>& sharedData() const { return data_; }

    // Geometry changes through these keep the copies' shared data in step.
    void transform(const Mat3& m, const Vec3& offset);
    void add(Mesh& source);  // AddMesh into this mesh

    // Skinned meshes (animation): bones deform the vertices when drawn.
    Skin* skin() const { return skin_.get(); }
    void setSkin(std::unique_ptr<Skin> skin);

private:
    std::shared_ptr<MeshData> data_;
    std::unique_ptr<Skin> skin_;
    int combinedVersion_ = -1;
    std::vector<Brush> combined_;
};

// The mesh's box (the cull box when set, else the bounding box).
const Box& testBoxOf(MeshData& data);

}  // namespace trelm::e3d
