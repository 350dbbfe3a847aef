// World-wide commands: rendering, capturing for tweening, the render switches
// and the statistics.
#include <cstdint>

#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/object.hpp"
#include "engine3d/render_pass.hpp"
#include "engine3d/world.hpp"
#include "platform/render/render_device.hpp"

namespace trelm::e3d {

namespace {

RenderDevice* deviceOf(World& w) { return w.device(); }

}  // namespace

extern "C" {

void cmd_RenderWorld(float tween) {
    World& w = world();
    RenderDevice* device = deviceOf(w);
    // The device's running triangle count is read before and after the pass, so trisRendered holds
    // only this render's triangles; without a device it is 0.
    const int before = device ? device->trisRendered() : 0;
    w.renderPass->render(w, tween);
    w.trisRendered = device ? device->trisRendered() - before : 0;
}

void cmd_CaptureWorld() {
    World& w = world();
    // Hidden entities and their subtrees are skipped, so their objects keep their previous
    // capture.
    w.forEachShown([](Entity& e) {
        if (Object* o = e.asObject()) o->capture();
    });
}

void cmd_AmbientLight(float red, float green, float blue) {
    // Colour parts come in as 0..255 and go to the device as fractions: 255 gives 1 and 51 gives
    // 0.2.
    if (RenderDevice* d = deviceOf(world())) d->setAmbient(red / 255, green / 255, blue / 255);
}

// Any nonzero value turns the switch on. Each switch is ignored when the world has no device.
void cmd_WireFrame(std::int32_t enable) {
    if (RenderDevice* d = deviceOf(world())) d->setWireframe(enable != 0);
}

void cmd_AntiAlias(std::int32_t enable) {
    if (RenderDevice* d = deviceOf(world())) d->setAntiAlias(enable != 0);
}

void cmd_Dither(std::int32_t enable) {
    if (RenderDevice* d = deviceOf(world())) d->setDither(enable != 0);
}

void cmd_WBuffer(std::int32_t enable) {
    if (RenderDevice* d = deviceOf(world())) d->setWBuffer(enable != 0);
}

void cmd_HWMultiTex(std::int32_t enable) {
    if (RenderDevice* d = deviceOf(world())) d->setHWMultiTex(enable != 0);
}

std::int32_t cmd_HWTexUnits() {
    RenderDevice* d = deviceOf(world());
    // Device queries report 0 without a device.
    return d ? d->hwTexUnits() : 0;
}

std::int32_t cmd_GfxDriverCaps3D() {
    RenderDevice* d = deviceOf(world());
    return d ? d->gfxDriverCaps3D() : 0;
}

std::int32_t cmd_TrisRendered() { return world().trisRendered; }

float cmd_Stats3D(std::int32_t type) {
    World& w = world();
    // Only types 0 to 2 read the statistics; any other type gives 0 rather than reading past the
    // array.
    return type >= 0 && type < 3 ? w.stats[static_cast<std::size_t>(type)] : 0.0f;
}

}  // extern "C"

void linkWorldCommands(Registrar& r) {
    // In each signature, # marks a float and % a 32-bit integer, matching the functions' types. A
    // leading mark gives the return type, and tween=1 makes 1 the default tween.
    TRELM_COMMAND(r, "RenderWorld#tween=1", cmd_RenderWorld);
    TRELM_COMMAND(r, "CaptureWorld", cmd_CaptureWorld);
    TRELM_COMMAND(r, "AmbientLight#red#green#blue", cmd_AmbientLight);
    TRELM_COMMAND(r, "WireFrame%enable", cmd_WireFrame);
    TRELM_COMMAND(r, "AntiAlias%enable", cmd_AntiAlias);
    TRELM_COMMAND(r, "Dither%enable", cmd_Dither);
    TRELM_COMMAND(r, "WBuffer%enable", cmd_WBuffer);
    TRELM_COMMAND(r, "HWMultiTex%enable", cmd_HWMultiTex);
    TRELM_COMMAND(r, "%HWTexUnits", cmd_HWTexUnits);
    TRELM_COMMAND(r, "%GfxDriverCaps3D", cmd_GfxDriverCaps3D);
    TRELM_COMMAND(r, "%TrisRendered", cmd_TrisRendered);
    TRELM_COMMAND(r, "#Stats3D%type", cmd_Stats3D);
}

}  // namespace trelm::e3d
