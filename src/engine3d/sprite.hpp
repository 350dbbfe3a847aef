// Sprites: textured quads built in world space every frame, facing the view
// as their view mode says. Consecutive sprites of one brush are drawn
// together: the render pass hands their quads to a batch that draws each run
// of equal brushes from one shared device mesh with one call.
#pragma once

#include <array>
#include <vector>

#include "engine3d/model.hpp"

namespace trelm::e3d {

class Sprite final : public Model {
public:
    Sprite();
    std::unique_ptr<Entity> clone() const override;
    Sprite* asSprite() override { return this; }
    bool worldSpace() const override { return true; }
    void capture() override;
    bool beginRender(float tween) override;
    bool render(const ViewInfo& view) override;

    // The quad of the last render, in world space (top left, top right,
    // bottom right, bottom left).
    const std::array<Vec3, 4>& quad() const { return quad_; }

    float handleX = 0, handleY = 0;
    float rotation = 0;  // radians
    float scaleX = 1, scaleY = 1;
    int viewMode = 1;

private:
    std::array<Vec3, 4> quad_{};
    float capturedRotation_ = 0, capturedScaleX_ = 1, capturedScaleY_ = 1;
    float renderRotation_ = 0, renderScaleX_ = 1, renderScaleY_ = 1;
};

class SpriteBatch {
public:
    ~SpriteBatch();
    // A sprite's queued quad; draws what is pending first when its brush differs.
    void add(const Sprite& sprite, const Brush& brush, RenderDevice& device, GraphicsDisplay& display);
    // Draws what is pending.
    void flush(RenderDevice& device);
    // The winding of the quads of a pass through a mirror is reversed.
    void setMirrored(bool mirrored) { mirrored_ = mirrored; }

private:
    std::vector<std::array<Vec3, 4>> quads_;
    Brush brush_;
    bool mirrored_ = false;
    DeviceMesh* mesh_ = nullptr;
    GraphicsDisplay* display_ = nullptr;
    int room_ = 0;  // quads
};

}  // namespace trelm::e3d
