// The node of the scene tree: a name, a parent, ordered children and a local
// transform (position, rotation, scale) whose world transform is computed on
// request and cached behind two dirty bits.
//
// Every entity belongs to the world's entity registry (its handle), which owns
// it; the tree only links. The world inserts and frees entities (world.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine3d/math3d.hpp"

namespace trelm::e3d {

class Object;
class Camera;
class Light;
class Model;
class Mirror;
class Listener;

class Entity {
public:
    Entity() = default;
    virtual ~Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // A copy of this entity alone (no children, not linked, not registered).
    virtual std::unique_ptr<Entity> clone() const = 0;
    virtual Object* asObject() { return nullptr; }
    virtual Camera* asCamera() { return nullptr; }
    virtual Light* asLight() { return nullptr; }
    virtual Model* asModel() { return nullptr; }
    virtual Mirror* asMirror() { return nullptr; }
    virtual Listener* asListener() { return nullptr; }

    std::int32_t handle() const { return handle_; }

    Entity* parent() const { return parent_; }
    Entity* firstChild() const { return firstChild_; }
    Entity* lastChild() const { return lastChild_; }
    Entity* nextSibling() const { return next_; }
    Entity* previousSibling() const { return previous_; }
    // The next entity in hierarchy order (pre-order) within the subtree of `root`.
    Entity* nextInSubtree(const Entity* root) const;
    // The entity after this one's whole subtree in hierarchy order.
    Entity* nextAfterSubtree() const;
    bool isAncestorOf(const Entity* other) const;

    bool visible = true;
    bool enabled = true;
    std::string name;

    const Vec3& localPosition() const { return position_; }
    const Quat& localRotation() const { return rotation_; }
    const Vec3& localScale() const { return scale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);  // normalised here
    void setLocalScale(const Vec3& s);
    // Position, scale (row lengths) and rotation (of the normalised rows).
    void setLocalTransform(const Transform& t);

    const Transform& localTransform();
    const Transform& worldTransform();
    Vec3 worldPosition() { return worldTransform().pos; }
    Quat worldRotation() const;
    Vec3 worldScale() const;

    void setWorldPosition(const Vec3& p);
    void setWorldRotation(const Quat& q);
    void setWorldScale(const Vec3& s);
    void setWorldTransform(const Transform& t);

protected:
    // Copies what a clone keeps of the base: name, flags and the local transform.
    void copyEntityFrom(const Entity& source);

private:
    friend class World;
    void markDirty();

    static constexpr unsigned kLocalDirty = 1, kWorldDirty = 2;

    std::int32_t handle_ = 0;
    Entity* next_ = nullptr;
    Entity* previous_ = nullptr;
    Entity* parent_ = nullptr;
    Entity* firstChild_ = nullptr;
    Entity* lastChild_ = nullptr;
    unsigned dirty_ = kLocalDirty | kWorldDirty;
    Quat rotation_;
    Vec3 position_;
    Vec3 scale_{1, 1, 1};
    Transform local_;
    Transform world_;
};

}  // namespace trelm::e3d
