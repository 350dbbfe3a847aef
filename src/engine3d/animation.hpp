// Keyframe animation: key sets (position, rotation and scale keys by frame)
// and the Animator that a group's root entity holds, with its sequences and
// playback state. UpdateWorld advances it through the root's `animate`.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine3d/math3d.hpp"
#include "engine3d/object_watch.hpp"

namespace trelm::e3d {

class Entity;
class Object;
class Mesh;

struct KeySet {
    std::map<int, Vec3> positions;
    std::map<int, Quat> rotations;
    std::map<int, Vec3> scales;
    bool empty() const { return positions.empty() && rotations.empty() && scales.empty(); }
};

// Shared by reference, copied on write (sequences made from the same keys share them).
using SharedKeys = std::shared_ptr<const KeySet>;

// The mode bit of a running transition between two poses.
inline constexpr int kTransitionFlag = 0x8000;

class Animator final : private ObjectWatcher {
public:
    // The group is the root and its descendants in hierarchy order, fixed now.
    explicit Animator(Object& root);
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    // A copy for CopyEntity: the same sequences and playback state, whose
    // entities are the copies (each source Object's copyTarget); entities
    // moved out of the root's subtree since were not copied and are left out.
    std::unique_ptr<Animator> copyFor(Object& rootCopy) const;

    // The root first; an entity freed since is no longer listed.
    const std::vector<Object*>& entities() const { return entities_; }
    Object& root() const { return *root_; }
    int sequenceCount() const { return static_cast<int>(lengths_.size()); }
    int sequenceLength(int sequence) const { return lengths_[static_cast<std::size_t>(sequence)]; }
    // Appends a sequence; `keys` has one set per animated entity (missing ones are empty).
    // A negative length counts as 0. Returns the new sequence's number.
    int addSequence(int length, std::vector<SharedKeys> keys);
    // AddAnimSeq: a sequence of the animated entities' pending keys, which are emptied.
    int addPendingSequence(int length);
    // ExtractAnimSeq: -1 when `sequence` does not exist.
    int extractSequence(int sequence, int firstFrame, int lastFrame);

    void animate(int mode, float speed, int sequence, float transition);
    void setTime(float time, int sequence);
    void advance(float elapsed);
    void pose();

    int sequence() const { return sequence_; }
    float time() const { return time_; }
    int length() const { return length_; }
    int mode() const { return mode_; }
    float speed() const { return speed_; }
    // Null (no keys) outside the ranges.
    const SharedKeys& keys(int entity, int sequence) const;

private:
    struct Pose {
        Vec3 position, scale{1, 1, 1};
        Quat rotation;
        bool hasPosition = false, hasScale = false, hasRotation = false;
    };

    Animator(Object& root, std::vector<Object*> entities);
    void objectGone(const Object& object) override;
    // The current sequence sampled at `time` for entity i.
    Pose sampled(std::size_t entity, float time) const;
    void blendTransition(float progress);

    Object* root_;
    std::vector<Object*> entities_;
    std::vector<int> lengths_;
    std::vector<std::vector<SharedKeys>> keys_;  // [sequence][entity]
    std::vector<Pose> transitionFrom_, transitionTo_;
    int sequence_ = 0, mode_ = 0, length_ = 0;
    float time_ = 0, speed_ = 0, progress_ = 0, rate_ = 0;
};

// CopyEntity, once the whole subtree under `copiedRoot` is copied: the copy of
// `source` gets its own animator and skin, referring to the copies.
void copyAnimation(Object& source, Object& copy, const Entity& copiedRoot);

// What the loaders use. A keyframe animator of `length` frames for a loaded
// hierarchy: each entity's pending keys become its keys of sequence 0.
void giveKeyframeAnimator(Object& root, int length);
// A skinned mesh: `bones` (the mesh itself first, then the bone pivots in the
// order read) in their bind pose now; the mesh's vertices already carry their
// bone indices and weights. The mesh gets an animator of `length` frames as
// giveKeyframeAnimator does.
void makeSkinned(Mesh& mesh, std::vector<Object*> bones, int length);

}  // namespace trelm::e3d
