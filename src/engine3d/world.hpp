// The 3D world: everything the engine keeps while a 3D graphics mode is open.
// It is made after Graphics3D created the device and released before the
// display changes, so no entity, brush or texture outlives its mode.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.hpp"
#include "engine3d/brush.hpp"
#include "engine3d/collision_world.hpp"
#include "engine3d/entity.hpp"
#include "engine3d/texture.hpp"

namespace trelm {
class RenderDevice;
class GraphicsDisplay;
}  // namespace trelm

namespace trelm::e3d {

class Object;
class Model;
class Mesh;
class Camera;
class Light;
class Listener;
class Surface;
class RenderPass;

class World {
public:
    // Both may be null in tests of the scene tree alone.
    World(GraphicsDisplay* display, RenderDevice* device);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The open world, or null without a 3D graphics mode.
    static World* active();
    static void setActive(World* world);

    GraphicsDisplay* display() const { return display_; }
    RenderDevice* device() const { return device_; }

    // ---- entities ----
    // The creation sequence: registered, appended to `parent` (or the root
    // list), shown, enabled and reset together with its subtree.
    template <typename T>
    T& insert(std::unique_ptr<T> entity, Entity* parent) {
        T& e = *entity;
        insertEntity(std::move(entity), parent);
        return e;
    }
    // Frees the entity and its subtree, children first.
    void free(Entity& entity);
    // Relinks at the end of the new parent's children (or of the root list).
    void setParent(Entity& entity, Entity* parent);
    Entity* find(std::int32_t handle) const { return entities_.find(handle); }
    Entity* firstRoot() const { return rootHead_; }
    // The entity after `e` in hierarchy order, or null.
    Entity* nextInHierarchy(const Entity* e) const;
    template <typename F>
    void forEachInHierarchy(F&& f) const {
        for (Entity* e = rootHead_; e; e = nextInHierarchy(e)) f(*e);
    }
    // Hierarchy order without hidden (resp. disabled) entities and their subtrees.
    template <typename F>
    void forEachShown(F&& f) const {
        walkWhere(&Entity::visible, f);
    }
    template <typename F>
    void forEachEnabled(F&& f) const {
        walkWhere(&Entity::enabled, f);
    }
    // Copies the subtree (CopyEntity) under `parent`.
    Entity& copy(const Entity& source, Entity* parent);

    Listener* listener = nullptr;

    // ---- textures and brushes ----
    HandleRegistry<TextureHandle> textures;
    HandleRegistry<BrushHandle> brushes;
    // Surfaces live in their mesh data; this only indexes them.
    HandleRegistry<Surface, Surface*> surfaces;
    std::vector<TextureFilter> filters;
    std::map<FrameSetKey, std::weak_ptr<FrameSet>> textureCache;
    // Loader matrices by lower-cased file extension.
    std::map<std::string, Mat3> loaderMatrices;
    // A loader's model folder: textures are looked for there first.
    std::string textureDirectory;

    // ---- collisions and picking ----
    CollisionWorld collisionWorld;
    struct PickResult {
        std::int32_t entity = 0;
        Vec3 point;
        CollisionInfo info;  // time, normal, surface, triangle of the nearest contact
    } pick;

    // ---- results and statistics ----
    Vec3 tformed;
    Vec3 projected;
    std::array<float, 3> stats{};
    int trisRendered = 0;
    std::unique_ptr<RenderPass> renderPass;

private:
    template <typename F>
    void walkWhere(bool Entity::*flag, F& f) const {
        for (Entity* e = rootHead_; e;) {
            if (!(e->*flag)) {
                e = e->nextAfterSubtree();
                continue;
            }
            f(*e);
            e = e->nextInSubtree(nullptr);
        }
    }
    void insertEntity(std::unique_ptr<Entity> entity, Entity* parent);
    void link(Entity& entity, Entity* parent);
    void unlink(Entity& entity);

    GraphicsDisplay* display_;
    RenderDevice* device_;
    HandleRegistry<Entity> entities_;
    Entity* rootHead_ = nullptr;
    Entity* rootTail_ = nullptr;
};

// Command-side lookups: each raises the runtime error its command names.
World& world();  // "3D Graphics mode not set"
Entity& entityFor(std::int32_t handle);
Entity* parentFor(std::int32_t handle);  // 0 is no parent
Object& objectFor(std::int32_t handle);
Model& modelFor(std::int32_t handle);
Mesh& meshFor(std::int32_t handle);
Camera& cameraFor(std::int32_t handle);
Light& lightFor(std::int32_t handle);
Surface& surfaceFor(std::int32_t handle);  // "Surface does not exist"
TextureHandle& textureFor(std::int32_t handle);
BrushHandle& brushFor(std::int32_t handle);
// A new, registered brush handle sharing the brush.
std::int32_t registerBrush(const Brush& brush);

}  // namespace trelm::e3d
