/*
 * Camera keeps zoom, range and viewport. Each setter marks the cached frustum stale, and the
 * frustum accessors rebuild it on first use afterwards.
 */
#include "engine3d/camera.hpp"

namespace trelm::e3d {

Camera::Camera(int x, int y, int width, int height) : vx_(x), vy_(y), vw_(width), vh_(height) {}

std::unique_ptr<Entity> Camera::clone() const { return plainCopy(); }

void Camera::setZoom(float zoom) {
    zoom_ = zoom;
    frustumValid_ = false;
}

void Camera::setRange(float nearZ, float farZ) {
    near_ = nearZ;
    far_ = farZ;
    frustumValid_ = false;
}

void Camera::setViewport(int x, int y, int width, int height) {
    vx_ = x;
    vy_ = y;
    vw_ = width;
    vh_ = height;
    frustumValid_ = false;
}

void Camera::rebuild() {
    // Width is 2 * near / zoom, and height follows the viewport's aspect; e.g. zoom 1, near 1 and
    // a 640 x 480 viewport give 2 by 1.5. A zero-width viewport makes the frustum square.
    frustumWidth_ = 2 * near_ / zoom_;
    frustumHeight_ = vw_ != 0 ? frustumWidth_ * (static_cast<float>(vh_) / static_cast<float>(vw_)) : frustumWidth_;
    frustum_ = Frustum::make(frustumWidth_, frustumHeight_, near_, far_);
    frustumValid_ = true;
}

const Frustum& Camera::frustum() {
    if (!frustumValid_) rebuild();
    return frustum_;
}

float Camera::frustumWidth() {
    if (!frustumValid_) rebuild();
    return frustumWidth_;
}

float Camera::frustumHeight() {
    if (!frustumValid_) rebuild();
    return frustumHeight_;
}

}  // namespace trelm::e3d
