// Lights: an object that carries a device light. Its colour, range and cone
// live in the device light; position and direction follow the entity.
#pragma once

#include <memory>

#include "engine3d/object.hpp"

namespace trelm {
class DeviceLight;
class RenderDevice;
}  // namespace trelm

namespace trelm::e3d {

class Light final : public Object {
public:
    // Without a device (tests of the scene tree) the light keeps its own record.
    Light(RenderDevice* device, int type);
    ~Light() override;

    Light* asLight() override { return this; }
    // A light's copy is a plain object: no light.
    std::unique_ptr<Entity> clone() const override { return plainCopy(); }
    bool beginRender(float tween) override;

    DeviceLight& deviceLight() { return *light_; }

private:
    RenderDevice* device_;
    DeviceLight* light_;
    std::unique_ptr<DeviceLight> own_;
};

}  // namespace trelm::e3d
