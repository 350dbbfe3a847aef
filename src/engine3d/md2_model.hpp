// MD2 entities: vertex-animated models drawn by blending two stored frames on
// the CPU into a device mesh. The frame data (and the device mesh, rewritten
// at each draw) is shared by an entity and its copies.
#pragma once

#include <memory>
#include <vector>

#include "engine3d/md2_format.hpp"
#include "engine3d/model.hpp"

namespace trelm::e3d {

class Md2Data {
public:
    explicit Md2Data(Md2Geometry geometry) : geometry(std::move(geometry)) {}
    ~Md2Data();
    Md2Data(const Md2Data&) = delete;
    Md2Data& operator=(const Md2Data&) = delete;

    // Made with its triangles on first use; the vertices are written per draw.
    DeviceMesh* deviceMesh(GraphicsDisplay& display);
    DeviceMesh* mesh() const { return mesh_; }

    const Md2Geometry geometry;

private:
    DeviceMesh* mesh_ = nullptr;
    GraphicsDisplay* display_ = nullptr;
};

class Md2Model : public Model {
public:
    static constexpr int kTransition = 0x8000;

    explicit Md2Model(std::shared_ptr<Md2Data> data) : data_(std::move(data)) {}

    std::unique_ptr<Entity> clone() const override;
    Md2Model* asMD2() override { return this; }
    void animate(float elapsed) override;
    bool render(const ViewInfo& view) override;
    void flushQueue(int index, RenderDevice& device) override;

    void start(int mode, float speed, int first, int last, float transition);
    float time() const { return time_; }
    int frameCount() const { return static_cast<int>(data_->geometry.frames.size()); }
    bool animating() const { return mode_ != 0; }
    int mode() const { return mode_; }
    // The blend being shown: frames a and b and the fraction from a to b.
    int frameA() const { return frameA_; }
    int frameB() const { return frameB_; }
    float fraction() const { return fraction_; }

    // The pose as drawn now: 6 floats per output vertex (position, normal).
    void pose(std::vector<float>& out) const;

private:
    void blendFrames();

    std::shared_ptr<Md2Data> data_;
    int mode_ = 0;
    float time_ = 0, speed_ = 0;
    int first_ = 0, last_ = 0, length_ = 0;
    int frameA_ = 0, frameB_ = 0;
    float fraction_ = 0;
    float progress_ = 0, rate_ = 0;
    std::vector<float> transitionPose_;
    std::vector<float> scratch_;
};

}  // namespace trelm::e3d
