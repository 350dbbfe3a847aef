// The animation commands: playing, posing, keying and building sequences, and
// the playback queries.
#include <cstdint>
#include <memory>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/object.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

namespace {

// Resolves the handle through objectFor, then raises the given runtime error when that object
// holds no animator. Playback commands therefore stop rather than act on nothing.
Animator& animatorFor(std::int32_t entity, const char* missing) {
    Object& o = objectFor(entity);
    if (!o.animator) raiseRuntimeError(missing);
    return *o.animator;
}

// Null when the object has no animator. The query commands below turn that into -1 or 0 rather
// than raising an error.
Animator* animatorOf(std::int32_t entity) { return objectFor(entity).animator.get(); }

}  // namespace

extern "C" {

void cmd_Animate(std::int32_t entity, std::int32_t mode, float speed, std::int32_t sequence, float transition) {
    animatorFor(entity, "Entity has no animation").animate(mode, speed, sequence, transition);
}

void cmd_SetAnimTime(std::int32_t entity, float time, std::int32_t animSeq) {
    animatorFor(entity, "Entity has not animation").setTime(time, animSeq);
}

void cmd_SetAnimKey(std::int32_t entity, std::int32_t frame, std::int32_t posKey, std::int32_t rotKey,
                    std::int32_t scaleKey) {
    Object& o = objectFor(entity);
    // Each nonzero flag stores the entity's current local position, rotation or scale as a pending
    // key at `frame`. A second call for the same frame overwrites the earlier key. Pending keys
    // stay unused until AddAnimSeq turns them into a sequence.
    if (posKey) o.pendingKeys.positions[frame] = o.localPosition();
    if (rotKey) o.pendingKeys.rotations[frame] = o.localRotation();
    if (scaleKey) o.pendingKeys.scales[frame] = o.localScale();
}

std::int32_t cmd_AddAnimSeq(std::int32_t entity, std::int32_t length) {
    Object& o = objectFor(entity);
    // An entity with no animator gets one rooted at itself. That fixes its group to itself and its
    // descendants as they stand at this call, so children attached later are not animated by it.
    if (!o.animator) o.animator = std::make_unique<Animator>(o);
    // The returned number is the new sequence's index, counted from 0 in the order sequences were
    // added.
    return o.animator->addPendingSequence(length);
}

std::int32_t cmd_ExtractAnimSeq(std::int32_t entity, std::int32_t firstFrame, std::int32_t lastFrame,
                                std::int32_t animSeq) {
    Animator* a = animatorOf(entity);
    return a ? a->extractSequence(animSeq, firstFrame, lastFrame) : -1;
}

std::int32_t cmd_AnimSeq(std::int32_t entity) {
    Animator* a = animatorOf(entity);
    return a ? a->sequence() : -1;
}

float cmd_AnimTime(std::int32_t entity) {
    Animator* a = animatorOf(entity);
    return a ? a->time() : -1.0f;
}

std::int32_t cmd_AnimLength(std::int32_t entity) {
    Animator* a = animatorOf(entity);
    return a ? a->length() : -1;
}

std::int32_t cmd_Animating(std::int32_t entity) {
    Animator* a = animatorOf(entity);
    // Any nonzero mode counts as playing, including a running transition, whose mode carries
    // kTransitionFlag.
    return a && a->mode() != 0 ? 1 : 0;
}

}  // extern "C"

// Each signature names the command and its parameters with their defaults. A leading % or # gives
// an integer or float result, matching the return types of the functions bound here; commands
// without one return nothing.
void linkAnimationCommands(Registrar& r) {
    TRELM_COMMAND(r, "Animate%entity%mode=1#speed=1%sequence=0#transition=0", cmd_Animate);
    TRELM_COMMAND(r, "SetAnimTime%entity#time%anim_seq=0", cmd_SetAnimTime);
    TRELM_COMMAND(r, "SetAnimKey%entity%frame%pos_key=1%rot_key=1%scale_key=1", cmd_SetAnimKey);
    TRELM_COMMAND(r, "%AddAnimSeq%entity%length", cmd_AddAnimSeq);
    TRELM_COMMAND(r, "%ExtractAnimSeq%entity%first_frame%last_frame%anim_seq=0", cmd_ExtractAnimSeq);
    TRELM_COMMAND(r, "%AnimSeq%entity", cmd_AnimSeq);
    TRELM_COMMAND(r, "#AnimTime%entity", cmd_AnimTime);
    TRELM_COMMAND(r, "%AnimLength%entity", cmd_AnimLength);
    TRELM_COMMAND(r, "%Animating%entity", cmd_Animating);
}

}  // namespace trelm::e3d
