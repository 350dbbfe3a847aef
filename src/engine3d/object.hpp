// Objects: every entity that takes part in the world's passes (collision,
// animation, capture, render). Pivots are plain objects.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine3d/animation.hpp"
#include "engine3d/entity.hpp"

namespace trelm::e3d {

class Camera;
struct CollisionInfo;
struct SweepLine;

// A contact of the last UpdateWorld (handles, so a freed party is only a stale number).
struct CollisionRecord {
    std::int32_t entity = 0;
    Vec3 point;
    float time = 1;
    Vec3 normal;
    std::int32_t surface = 0;
    int triangle = 65535;
};

class Object : public Entity {
public:
    Object();
    ~Object() override;
    Object* asObject() override { return this; }

    // Whether an earlier contact than the info's was found against this
    // object's own geometry placed by `world`; plain objects have none.
    virtual bool collide(const SweepLine& line, CollisionInfo& info, const Transform& world);
    // CaptureWorld: the start state of tweening.
    virtual void capture();
    virtual void animate(float elapsed);
    // The render transform of this frame; false when the object sits this frame out.
    virtual bool beginRender(float tween);
    virtual void endRender() {}

    // A plain object with this one's entity and object settings: the copy of
    // kinds that have no copy of their own (cameras, lights, terrains).
    std::unique_ptr<Entity> plainCopy() const;

    // The world transform used for drawing (tweened when captured).
    const Transform& renderTransform();
    // Empty collisions, no velocity, the sweep starts where the object is.
    void reset();
    // Moves the channels this object emits to where it is now.
    void followSounds();

    std::vector<CollisionRecord> collisions;
    int collisionType = 0;
    int order = 0;
    Vec3 radii{1, 1, 1};
    std::array<float, 6> box{-1, -1, -1, 1, 1, 1};
    int pickGeometry = 0;
    bool obscurer = false;
    float elapsed = 0;
    Vec3 velocity;
    bool captured = false;
    Vec3 capturedPosition, capturedScale{1, 1, 1};
    Quat capturedRotation;
    Transform previousWorld;
    Object* copyTarget = nullptr;
    // Channels EmitSound started from this object (0 marks a free slot); they
    // follow the object at every frame.
    std::vector<std::int32_t> soundChannels;
    // Keys SetAnimKey and the loaders put down before an animator takes them.
    KeySet pendingKeys;
    std::unique_ptr<Animator> animator;

protected:
    void copyObjectFrom(const Object& source);

private:
    Transform tweenLocal_;
    Transform render_;
    bool tweening_ = false;
    bool renderValid_ = false;
};

class Pivot final : public Object {
public:
    std::unique_ptr<Entity> clone() const override;
};

}  // namespace trelm::e3d
