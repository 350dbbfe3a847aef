// Cameras: a viewport of the current buffer, a projection, clear and fog
// settings, and the view frustum derived from zoom, range and viewport.
#pragma once

#include "engine3d/frustum.hpp"
#include "engine3d/object.hpp"

namespace trelm::e3d {

class Camera final : public Object {
public:
    Camera(int viewportX, int viewportY, int viewportWidth, int viewportHeight);
    Camera* asCamera() override { return this; }
    // A camera's copy is a plain object: no view.
    std::unique_ptr<Entity> clone() const override;

    float zoom() const { return zoom_; }
    void setZoom(float zoom);
    float nearZ() const { return near_; }
    float farZ() const { return far_; }
    void setRange(float nearZ, float farZ);
    int viewportX() const { return vx_; }
    int viewportY() const { return vy_; }
    int viewportWidth() const { return vw_; }
    int viewportHeight() const { return vh_; }
    void setViewport(int x, int y, int width, int height);

    // In camera space; rebuilt only after zoom, range or viewport changed.
    const Frustum& frustum();
    float frustumWidth();
    float frustumHeight();

    Vec3 clsColor;
    bool clsColorOn = true, clsZOn = true;
    int projMode = 1;
    Vec3 fogColor;
    float fogNear = 1, fogFar = 1000;
    int fogMode = 0;

private:
    void rebuild();

    float zoom_ = 1, near_ = 1, far_ = 1000;
    int vx_, vy_, vw_, vh_;
    float frustumWidth_ = 0, frustumHeight_ = 0;
    Frustum frustum_;
    bool frustumValid_ = false;
};

}  // namespace trelm::e3d
