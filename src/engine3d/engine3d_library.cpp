/*
 * Owns the single 3D world and ties its life to the graphics scene. The library's create installs
 * scene hooks so the world is made once a display with a render device exists and released on the
 * other hook, and link registers each command group.
 */
#include "engine3d/engine3d_library.hpp"

#include <memory>

#include "core/symbol_registry.hpp"
#include "engine3d/world.hpp"
#include "platform/graphics/display.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "platform/graphics/scene_hooks.hpp"

namespace trelm {

namespace e3d {

namespace {
std::unique_ptr<World>& worldSlot() {
    // The slot is a function-local static, so it exists from first use and holds at most one
    // world.
    static std::unique_ptr<World> slot;
    return slot;
}
}  // namespace

void createWorld(GraphicsDisplay& display, RenderDevice& device) {
    // Any existing world is released first, before the new one is made.
    destroyWorld();
    worldSlot() = std::make_unique<World>(&display, &device);
    World::setActive(worldSlot().get());
}

void destroyWorld() {
    // Entities, brushes and textures go while the device they use still exists.
    worldSlot().reset();
    World::setActive(nullptr);
}

}  // namespace e3d

namespace {

void link(Registrar& r) {
    e3d::linkEntityCommands(r);
    e3d::linkTextureCommands(r);
    e3d::linkBrushCommands(r);
    e3d::linkMeshCommands(r);
    e3d::linkSurfaceCommands(r);
    e3d::linkPrimitiveCommands(r);
    e3d::linkCameraCommands(r);
    e3d::linkLightCommands(r);
    e3d::linkWorldCommands(r);
    e3d::linkCollisionCommands(r);
    e3d::linkPickCommands(r);
    e3d::linkAnimationCommands(r);
    e3d::linkModelCommands(r);
    e3d::linkSpriteCommands(r);
    e3d::linkMd2Commands(r);
    e3d::linkBspCommands(r);
    e3d::linkTerrainCommands(r);
}

// Graphics3D makes the world once its device exists; every display change
// releases it first.
bool sceneCreated() {
    GraphicsDisplay* d = graphicsState().display.get();
    RenderDevice* device = d ? d->device() : nullptr;
    // Without a display or a device, nothing is made and false is returned.
    if (!device) return false;
    e3d::createWorld(*d, *device);
    return true;
}

bool create() {
    setSceneHooks({sceneCreated, e3d::destroyWorld});
    return true;
}

void destroy() {
    e3d::destroyWorld();
    setSceneHooks({});
}

}  // namespace

const CommandLibrary engine3dLibrary = {"trelm3d", link, create, destroy};

}  // namespace trelm
