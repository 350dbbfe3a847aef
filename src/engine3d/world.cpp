/*
 * Keeps the one active World in a file-level pointer, sets up a world's defaults, tears it down,
 * and turns command handles into objects. Every lookup below goes through world(), so with no
 * active world each one raises "3D Graphics mode not set". Otherwise each raises its own "does not
 * exist" or "is not a" error rather than returning null. parentFor alone gives null, for handle 0.
 * The destructor frees root entities until the root list is empty, and clears the active pointer
 * only if it still points at this world.
 */
#include "engine3d/world.hpp"

#include "core/runtime_error.hpp"
#include "engine3d/camera.hpp"
#include "engine3d/light.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/render_pass.hpp"

namespace trelm::e3d {

namespace {
World* activeWorld = nullptr;
}

World* World::active() { return activeWorld; }
void World::setActive(World* world) { activeWorld = world; }

World::World(GraphicsDisplay* display, RenderDevice* device)
    : renderPass(std::make_unique<RenderPass>()), display_(display), device_(device) {
    filters.push_back({"", 9});
    loaderMatrices["x"] = Mat3{};
    // The rows (1,0,0), (0,0,1) and (0,1,0) exchange the y and z axes for "3ds" files.
    loaderMatrices["3ds"] = Mat3{{Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}}};
}

World::~World() {
    while (rootHead_) free(*rootHead_);
    listener = nullptr;
    brushes.clear();
    textures.clear();
    textureCache.clear();
    loaderMatrices.clear();
    // Another world may have been made active since, and that one must stay.
    if (activeWorld == this) activeWorld = nullptr;
}

World& world() {
    World* w = World::active();
    if (!w) raiseRuntimeError("3D Graphics mode not set");
    return *w;
}

Entity& entityFor(std::int32_t handle) {
    Entity* e = world().find(handle);
    if (!e) raiseRuntimeError("Entity does not exist");
    return *e;
}

Entity* parentFor(std::int32_t handle) {
    // Any handle other than 0 must name an existing entity.
    if (handle == 0) return nullptr;
    Entity* e = world().find(handle);
    if (!e) raiseRuntimeError("Parent entity does not exist");
    return e;
}

Object& objectFor(std::int32_t handle) {
    Object* o = entityFor(handle).asObject();
    if (!o) raiseRuntimeError("Entity is not an object");
    return *o;
}

Model& modelFor(std::int32_t handle) {
    Model* m = entityFor(handle).asModel();
    if (!m) raiseRuntimeError("Entity is not a model");
    return *m;
}

Mesh& meshFor(std::int32_t handle) {
    Model* m = entityFor(handle).asModel();
    // asMesh is asked only of models, so a non-model entity gets the mesh error, not the model
    // error.
    Mesh* mesh = m ? m->asMesh() : nullptr;
    if (!mesh) raiseRuntimeError("Entity is not a mesh");
    return *mesh;
}

Camera& cameraFor(std::int32_t handle) {
    Camera* c = entityFor(handle).asCamera();
    if (!c) raiseRuntimeError("Entity is not a camera");
    return *c;
}

Light& lightFor(std::int32_t handle) {
    Light* l = entityFor(handle).asLight();
    if (!l) raiseRuntimeError("Entity is not a light");
    return *l;
}

Surface& surfaceFor(std::int32_t handle) {
    Surface* s = world().surfaces.find(handle);
    if (!s) raiseRuntimeError("Surface does not exist");
    return *s;
}

TextureHandle& textureFor(std::int32_t handle) {
    TextureHandle* t = world().textures.find(handle);
    if (!t) raiseRuntimeError("Texture does not exist");
    return *t;
}

BrushHandle& brushFor(std::int32_t handle) {
    BrushHandle* b = world().brushes.find(handle);
    if (!b) raiseRuntimeError("Brush does not exist");
    return *b;
}

}  // namespace trelm::e3d
