/*
 * Creates lights and sets their colour, range and cone angles on the light's device record.
 */
#include <algorithm>
#include <cstdint>

#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/light.hpp"
#include "engine3d/world.hpp"
#include "platform/render/render_types.hpp"

namespace trelm::e3d {

extern "C" {

std::int32_t cmd_CreateLight(std::int32_t type, std::int32_t parent) {
    World& w = world();
    Entity* p = parentFor(parent);
    return w.insert(std::make_unique<Light>(w.device(), type), p).handle();
}

void cmd_LightColor(std::int32_t light, float red, float green, float blue) {
    DeviceLight& l = lightFor(light).deviceLight();
    // Colour goes from 0..255 to 0..1: 255 gives 1 and 51 gives 0.2.
    l.r = red / 255;
    l.g = green / 255;
    l.b = blue / 255;
}

void cmd_LightRange(std::int32_t light, float range) { lightFor(light).deviceLight().setRange(range); }

void cmd_LightConeAngles(std::int32_t light, float inner_angle, float outer_angle) {
    DeviceLight& l = lightFor(light).deviceLight();
    const float inner = std::clamp(inner_angle * kDegToRad, 0.0f, kPi);
    // Inner is clamped to 0..π and outer to inner..π, so outer is never below inner: inner 60 with
    // outer 30 gives π/3 for both.
    const float outer = std::clamp(outer_angle * kDegToRad, inner, kPi);
    l.setConeAngles(inner, outer);
}

}  // extern "C"

void linkLightCommands(Registrar& r) {
    TRELM_COMMAND(r, "%CreateLight%type=1%parent=0", cmd_CreateLight);
    TRELM_COMMAND(r, "LightColor%light#red#green#blue", cmd_LightColor);
    TRELM_COMMAND(r, "LightRange%light#range", cmd_LightRange);
    TRELM_COMMAND(r, "LightConeAngles%light#inner_angle#outer_angle", cmd_LightConeAngles);
}

}  // namespace trelm::e3d
