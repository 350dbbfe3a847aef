// BSP entities: level geometry drawn through its node tree, leaves of the
// clusters the camera's cluster can see, lit by lightmaps or vertex colours.
// The level (textures, draw groups with their device meshes, collision tree)
// is shared by an entity and its copies.
#pragma once

#include <memory>
#include <vector>

#include "engine3d/bsp_format.hpp"
#include "engine3d/model.hpp"

namespace trelm::e3d {

class MeshData;

class BspData {
public:
    // Makes the textures (from the texture folder of the load) and lightmaps.
    BspData(BspLevel level, float gammaAdjust);
    ~BspData();
    BspData(const BspData&) = delete;
    BspData& operator=(const BspData&) = delete;

    void setLighting(bool useLightmaps);
    bool lightmapsUsed() const { return lightmaps_; }
    DeviceMesh* groupMesh(int group, GraphicsDisplay& display);
    const Brush& groupBrush(int group) const { return brushes_[static_cast<std::size_t>(group)]; }
    MeshData& collisionMesh() { return *collision_; }

    const BspLevel level;
    Vec3 ambient;

private:
    void applyLighting(bool useLightmaps);

    std::vector<std::shared_ptr<TextureData>> textures_, lightmapTextures_;
    std::vector<Brush> brushes_;
    std::vector<DeviceMesh*> meshes_;
    GraphicsDisplay* display_ = nullptr;
    std::unique_ptr<MeshData> collision_;
    bool lightmaps_ = false;
};

class BspModel : public Model {
public:
    explicit BspModel(std::shared_ptr<BspData> data);

    std::unique_ptr<Entity> clone() const override;
    BspModel* asBSP() override { return this; }
    bool render(const ViewInfo& view) override;
    void flushQueue(int index, RenderDevice& device) override;
    bool collide(const SweepLine& line, CollisionInfo& info, const Transform& world) override;

    BspData& data() { return *data_; }
    // What the last render found: the camera's cluster and the faces listed.
    int cameraCluster() const { return cameraCluster_; }
    int facesListed() const { return facesListed_; }

private:
    std::shared_ptr<BspData> data_;
    std::vector<unsigned> faceMark_;
    std::vector<std::vector<int>> groupFaces_;
    unsigned frame_ = 0;
    int cameraCluster_ = -1;
    int facesListed_ = 0;
};

}  // namespace trelm::e3d
