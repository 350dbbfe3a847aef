/*
 * Gives every world object its shared pass behaviour. capture records the local position, scale
 * and rotation as the start of tweening. beginRender turns them into a tweened local transform for
 * any tween other than 1, and first moves the object's sound channels to where it is.
 * renderTransform composes that local transform with the object parents' render transforms on
 * demand and caches the result until the next beginRender. The destructor tells the object's
 * watchers that it is gone.
 */
#include "engine3d/object.hpp"

#include "platform/audio/audio_library.hpp"
#include "platform/audio/audio_system.hpp"

namespace trelm::e3d {

Object::Object() = default;
// Animators and skins that list this object forget it.
Object::~Object() { objectDestroyed(*this); }

bool Object::collide(const SweepLine&, CollisionInfo&, const Transform&) { return false; }

void Object::capture() {
    capturedPosition = localPosition();
    capturedScale = localScale();
    capturedRotation = localRotation();
    captured = true;
}

void Object::animate(float elapsed) {
    if (animator) animator->advance(elapsed);
}

bool Object::beginRender(float tween) {
    if (!soundChannels.empty()) followSounds();
    // Drops last frame's cached render transform so renderTransform recomputes it.
    renderValid_ = false;
    tweening_ = captured && tween != 1;
    if (tweening_) {
        const Vec3 p = capturedPosition + (localPosition() - capturedPosition) * tween;
        const Vec3 s = capturedScale + (localScale() - capturedScale) * tween;
        // Position and scale are interpolated in a straight line and rotation by slerp; a tween of
        // 0.25 lands a quarter of the way from the captured state.
        tweenLocal_ = makeTransform(slerp(capturedRotation, localRotation(), tween), s, p);
    }
    return true;
}

const Transform& Object::renderTransform() {
    if (!tweening_) return worldTransform();
    if (!renderValid_) {
        // Each object parent caches its own result, so a chain of objects composes each level once
        // per frame.
        Object* parentObject = parent() ? parent()->asObject() : nullptr;
        render_ = parentObject ? compose(parentObject->renderTransform(), tweenLocal_) : tweenLocal_;
        renderValid_ = true;
    }
    return render_;
}

void Object::followSounds() {
    AudioSystem* audio = openAudioSystem();
    const Vec3 p = worldPosition();
    for (std::int32_t& channel : soundChannels) {
        // A channel that is no longer found, or any channel when there is no audio system, is set
        // to 0 and so marks a free slot.
        AudioChannel* c = audio && channel ? audio->findChannel(channel) : nullptr;
        if (c) c->set3D({p.x, p.y, p.z}, {velocity.x, velocity.y, velocity.z});
        else channel = 0;
    }
}

void Object::reset() {
    collisions.clear();
    velocity = {};
    // previousWorld is the start of the next sweep, so it is moved to the current place.
    previousWorld = worldTransform();
}

void Object::copyObjectFrom(const Object& source) {
    copyEntityFrom(source);
    collisionType = source.collisionType;
    order = source.order;
    radii = source.radii;
    box = source.box;
    pickGeometry = source.pickGeometry;
    obscurer = source.obscurer;
}

// The copy is always a Pivot, whatever kind this object is.
std::unique_ptr<Entity> Object::plainCopy() const {
    auto copy = std::make_unique<Pivot>();
    copy->copyObjectFrom(*this);
    return copy;
}

std::unique_ptr<Entity> Pivot::clone() const { return plainCopy(); }

}  // namespace trelm::e3d
