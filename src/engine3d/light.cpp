/*
 * Wraps a device light, or a light record it owns when there is no device or the device gives
 * none. Only a light the device made is handed back to it. Each render pushes the interpolated
 * position and the normalised z axis to the light.
 */
#include "engine3d/light.hpp"

#include "platform/render/render_device.hpp"

namespace trelm::e3d {

Light::Light(RenderDevice* device, int type) : device_(device) {
    light_ = device_ ? device_->createLight(type) : nullptr;
    if (!light_) {
        own_ = std::make_unique<DeviceLight>(type);
        light_ = own_.get();
    }
}

Light::~Light() {
    if (!own_ && device_) device_->freeLight(light_);
}

bool Light::beginRender(float tween) {
    Object::beginRender(tween);
    const Transform& t = renderTransform();
    light_->setPosition(t.pos.x, t.pos.y, t.pos.z);
    const Vec3 z = normalized(t.m.row[2]);
    light_->setDirection(z.x, z.y, z.z);
    return true;
}

}  // namespace trelm::e3d
