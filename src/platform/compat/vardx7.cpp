// Texture filtering through the display's 3D device. The device keeps one
// filter setting for all its texture stages, so a call for any stages sets it
// for every stage; filter values are the fixed pipeline's (1 point, 2 linear,
// 3 anisotropic minification, 5 anisotropic magnification; mip 1 none,
// 2 point, 3 linear).
#include "platform/compat/vardx7.hpp"

#include "platform/graphics/graphics_library.hpp"
#include "platform/render/render_device.hpp"

namespace trelm {

namespace {

RenderDevice* device() {
    GraphicsState& g = graphicsState();
    return g.display ? g.display->device() : nullptr;
}

}  // namespace

extern "C" {

std::int32_t vardx7SetSystemProperties(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    return device() ? 1 : 0;
}

std::int32_t vardx7SetTextureStageState(std::int32_t state, std::int32_t stages, std::int32_t value) {
    RenderDevice* d = device();
    if (!d || stages <= 0) return 0;
    d->setTextureStageState(state, value);
    return 1;
}

std::int32_t vardx7SetMipmapLodBias(float bias, std::int32_t stages) {
    RenderDevice* d = device();
    if (!d || stages <= 0) return 0;
    d->setMipmapLodBias(bias);
    return 1;
}

}  // extern "C"

}  // namespace trelm
