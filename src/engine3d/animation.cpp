/*
 * Plays keyframe animation over a root object and the objects in its subtree. An Animator keeps
 * one column of key sets per sequence, indexed like its entity list. It samples the current
 * sequence at time_ to set each object's local position, scale and rotation. animate starts a
 * sequence, optionally through a transition blended from the current pose. advance then moves time
 * by mode: loop, ping-pong or one-shot. The animator watches its objects, so a destroyed one is
 * dropped from every per-entity vector at the same index.
 */
#include "engine3d/animation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "engine3d/object.hpp"
#include "engine3d/skinning.hpp"

namespace trelm::e3d {

namespace {

// Returned by reference for an entity or sequence out of range, so it must outlive every caller.
const SharedKeys kNoKeys;

// The frame number a time falls in, truncated toward zero; safe for any float.
int frameOf(float t) {
    if (std::isnan(t)) return 0;
    // 2147483520 is the largest float below 2^31, so any t that passes both checks converts to int
    // without overflow.
    if (t >= 2147483520.0f) return std::numeric_limits<int>::max();
    if (t <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

Vec3 lerp(const Vec3& a, const Vec3& b, float f) { return a + (b - a) * f; }

// Keys must not be empty. Between two keys the value is blended; before the
// first and after the last it is held.
template <typename V, typename Blend>
V sample(const std::map<int, V>& keys, float t, Blend blend) {
    // The lookup finds the first key strictly after the truncated frame. With keys at 0 and 10 and
    // t=4.5: frame 4, next is 10, previous is 0, and the blend factor is 0.45.
    const auto next = keys.upper_bound(frameOf(t));
    if (next == keys.end()) return std::prev(next)->second;
    if (next == keys.begin()) return next->second;
    const auto previous = std::prev(next);
    const float a = static_cast<float>(previous->first), b = static_cast<float>(next->first);
    // The divisor is never zero, because distinct map keys make b greater than a.
    return blend(previous->second, next->second, (t - a) / (b - a));
}

Vec3 samplePositions(const std::map<int, Vec3>& keys, float t) { return sample(keys, t, lerp); }
Quat sampleRotations(const std::map<int, Quat>& keys, float t) { return sample(keys, t, slerp); }

// t modulo period into 0 .. period; 0 for an empty period or a time that is no number.
float wrapped(float t, float period) {
    // Written as a negation so that a NaN period also yields 0.
    if (!(period > 0)) return 0;
    float r = std::fmod(t, period);
    // fmod keeps the sign of t: t=-3 with period 10 gives -3, then 7.
    if (r < 0) r += period;
    // An infinite t makes fmod return NaN, which ends as 0.
    return std::isfinite(r) ? r : 0;
}

// The keys of frames first..last renumbered from 0. The ends keep the values
// the source has there even when it has no key at them, so the part plays
// exactly as it did inside the whole.
template <typename V, typename Sampler>
std::map<int, V> keysBetween(const std::map<int, V>& keys, int first, int last, Sampler sampleAt) {
    std::map<int, V> out;
    if (keys.empty()) return out;
    // Keys inside the range are shifted down by first: with first 10 and last 20, a key at 15
    // becomes 5. The difference is computed in 64 bits.
    for (auto it = keys.lower_bound(first); it != keys.end() && it->first <= last; ++it)
        out.emplace(static_cast<int>(std::int64_t{it->first} - first), it->second);
    // try_emplace keeps a real key at either end and only fills a gap there with the value sampled
    // from the whole source.
    out.try_emplace(0, sampleAt(keys, static_cast<float>(first)));
    out.try_emplace(static_cast<int>(std::int64_t{last} - first), sampleAt(keys, static_cast<float>(last)));
    return out;
}

std::vector<Object*> groupOf(Object& root) {
    std::vector<Object*> group;
    // Starts at root and follows nextInSubtree until it returns null, keeping only entities that
    // are Objects.
    for (Entity* e = &root; e; e = e->nextInSubtree(&root))
        if (Object* o = e->asObject()) group.push_back(o);
    return group;
}

}  // namespace

Animator::Animator(Object& root) : Animator(root, groupOf(root)) {}

Animator::Animator(Object& root, std::vector<Object*> entities)
    : root_(&root), entities_(std::move(entities)), transitionFrom_(entities_.size()), transitionTo_(entities_.size()) {
    // Registers with each object. The destructor undoes this for the objects still listed.
    for (Object* o : entities_) watch(*o, *this);
}

Animator::~Animator() {
    for (Object* o : entities_) unwatch(*o, *this);
}

void Animator::objectGone(const Object& object) {
    // Runs backwards so that each erase leaves the indices still to be checked valid, and every
    // occurrence is removed. Every per-entity vector is erased at the same index to keep them
    // aligned.
    for (std::size_t i = entities_.size(); i-- > 0;) {
        if (entities_[i] != &object) continue;
        const auto at = static_cast<std::ptrdiff_t>(i);
        entities_.erase(entities_.begin() + at);
        for (auto& sequence : keys_) sequence.erase(sequence.begin() + at);
        transitionFrom_.erase(transitionFrom_.begin() + at);
        transitionTo_.erase(transitionTo_.begin() + at);
    }
}

// Keeps only entities under root_ that have a copyTarget. kept records their old indices, so key
// columns and transition poses are picked in the same order as the copies.
std::unique_ptr<Animator> Animator::copyFor(Object& rootCopy) const {
    std::vector<Object*> copies;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        Object* e = entities_[i];
        const bool copied = e == root_ || root_->isAncestorOf(e);
        if (copied && e->copyTarget) {
            copies.push_back(e->copyTarget);
            kept.push_back(i);
        }
    }
    std::unique_ptr<Animator> a(new Animator(rootCopy, std::move(copies)));
    a->lengths_ = lengths_;
    for (const auto& sequence : keys_) {
        std::vector<SharedKeys> column;
        for (std::size_t i : kept) column.push_back(sequence[i]);
        a->keys_.push_back(std::move(column));
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        a->transitionFrom_[k] = transitionFrom_[kept[k]];
        a->transitionTo_[k] = transitionTo_[kept[k]];
    }
    a->sequence_ = sequence_;
    a->mode_ = mode_;
    a->length_ = length_;
    a->time_ = time_;
    a->speed_ = speed_;
    a->progress_ = progress_;
    a->rate_ = rate_;
    return a;
}

int Animator::addSequence(int length, std::vector<SharedKeys> keys) {
    // Pads or cuts the column to the entity count, so an entity without keys gets a null entry. A
    // negative length is stored as 0.
    keys.resize(entities_.size());
    lengths_.push_back(std::max(length, 0));
    keys_.push_back(std::move(keys));
    return sequenceCount() - 1;
}

int Animator::extractSequence(int sequence, int firstFrame, int lastFrame) {
    if (sequence < 0 || sequence >= sequenceCount()) return -1;
    // A reversed range collapses to the single frame first. Frames 10..30 make a sequence of
    // length 20 with keys renumbered 0..20.
    lastFrame = std::max(lastFrame, firstFrame);
    std::vector<SharedKeys> part(entities_.size());
    const auto& from = keys_[static_cast<std::size_t>(sequence)];
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        // An entity without keys in the source stays without keys in the part.
        if (!from[i]) continue;
        auto keys = std::make_shared<KeySet>();
        keys->positions = keysBetween(from[i]->positions, firstFrame, lastFrame, samplePositions);
        keys->rotations = keysBetween(from[i]->rotations, firstFrame, lastFrame, sampleRotations);
        keys->scales = keysBetween(from[i]->scales, firstFrame, lastFrame, samplePositions);
        part[i] = std::move(keys);
    }
    const std::int64_t length = std::int64_t{lastFrame} - firstFrame;
    return addSequence(static_cast<int>(std::min<std::int64_t>(length, std::numeric_limits<int>::max())),
                       std::move(part));
}

const SharedKeys& Animator::keys(int entity, int sequence) const {
    if (sequence < 0 || sequence >= sequenceCount()) return kNoKeys;
    const auto& column = keys_[static_cast<std::size_t>(sequence)];
    if (entity < 0 || entity >= static_cast<int>(column.size())) return kNoKeys;
    return column[static_cast<std::size_t>(entity)];
}

Animator::Pose Animator::sampled(std::size_t entity, float time) const {
    Pose p;
    const SharedKeys& k = keys(static_cast<int>(entity), sequence_);
    // With no key set, every has-flag stays as Pose leaves it, and pose() uses the flags to decide
    // which channels to set.
    if (!k) return p;
    // Each flag records whether that channel has keys, so pose() and the transition blend touch
    // only animated channels.
    if ((p.hasPosition = !k->positions.empty())) p.position = samplePositions(k->positions, time);
    if ((p.hasScale = !k->scales.empty())) p.scale = samplePositions(k->scales, time);
    if ((p.hasRotation = !k->rotations.empty())) p.rotation = sampleRotations(k->rotations, time);
    return p;
}

void Animator::pose() {
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        const Pose p = sampled(i, time_);
        Object& e = *entities_[i];
        if (p.hasPosition) e.setLocalPosition(p.position);
        if (p.hasScale) e.setLocalScale(p.scale);
        if (p.hasRotation) e.setLocalRotation(p.rotation);
    }
}

void Animator::blendTransition(float progress) {
    // The clamp keeps the blend between the two poses.
    const float f = std::clamp(progress, 0.0f, 1.0f);
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        const Pose& a = transitionFrom_[i];
        const Pose& b = transitionTo_[i];
        Object& e = *entities_[i];
        if (b.hasPosition) e.setLocalPosition(lerp(a.position, b.position, f));
        if (b.hasScale) e.setLocalScale(lerp(a.scale, b.scale, f));
        if (b.hasRotation) e.setLocalRotation(slerp(a.rotation, b.rotation, f));
    }
}

void Animator::animate(int mode, float speed, int sequence, float transition) {
    // The flag is this animator's own; a program's mode never starts a transition.
    mode &= ~kTransitionFlag;
    // Mode 0 with speed 0 stops playback and leaves the objects as they are.
    if (mode == 0 && speed == 0) {
        mode_ = 0;
        return;
    }
    // An invalid sequence leaves all playback state unchanged.
    if (sequence < 0 || sequence >= sequenceCount()) return;
    sequence_ = sequence;
    mode_ = mode;
    speed_ = speed;
    length_ = lengths_[static_cast<std::size_t>(sequence)];
    // A negative speed plays backwards from the end.
    time_ = speed < 0 ? static_cast<float>(length_) : 0.0f;
    if (transition > 0) {
        mode_ |= kTransitionFlag;
        progress_ = 0;
        // rate_ is progress per unit of elapsed time: a transition of 4 gives 0.25, so four units
        // reach 1.
        rate_ = 1 / transition;
        for (std::size_t i = 0; i < entities_.size(); ++i) {
            Pose to = sampled(i, time_);
            // from starts as a copy of to, so its has-flags match the target's. Only the values
            // are then taken from the object's current transform.
            Pose from = to;
            const Object& e = *entities_[i];
            from.position = e.localPosition();
            from.scale = e.localScale();
            from.rotation = e.localRotation();
            transitionFrom_[i] = from;
            transitionTo_[i] = to;
        }
        return;
    }
    // Without a transition the first frame is shown at once. A speed of 0 shows just that frame
    // and stops.
    pose();
    if (speed == 0) mode_ = 0;
}

void Animator::setTime(float time, int sequence) {
    if (sequence < 0 || sequence >= sequenceCount()) return;
    sequence_ = sequence;
    mode_ = 0;
    length_ = lengths_[static_cast<std::size_t>(sequence)];
    // Stops playback and shows the wrapped time: with length 10, a time of 23 shows 3. With length
    // 0, time is 0.
    time_ = wrapped(time, static_cast<float>(length_));
    pose();
}

void Animator::advance(float elapsed) {
    if (mode_ == 0) return;
    if (mode_ & kTransitionFlag) {
        const float step = elapsed * rate_;
        // A NaN step, such as an infinite elapsed time times a zero rate, leaves progress
        // unchanged.
        if (!std::isnan(step)) progress_ += step;
        if (progress_ < 1) {
            blendTransition(progress_);
            return;
        }
        // With the transition done, playback goes on in this same call with the full elapsed time.
        // If there is nothing left to play, the objects snap to the sequence pose and stop.
        mode_ &= ~kTransitionFlag;
        if (mode_ == 0 || speed_ == 0) {
            mode_ = 0;
            pose();
            return;
        }
    }
    // A step that is no number (a NaN speed or elapsed time) stands still.
    const float step = elapsed * speed_;
    if (!std::isnan(step)) time_ += step;
    // time_ can still become NaN, for example infinity plus minus infinity, so it restarts at 0.
    if (std::isnan(time_)) time_ = 0;
    const float length = static_cast<float>(length_);
    switch (mode_) {
    case 1:
        // Mode 1 loops over the length.
        time_ = wrapped(time_, length);
        break;
    case 2:
        // Mode 2 ping-pongs by wrapping over twice the length and reflecting the second half: with
        // length 10, time 13 becomes 7 and the speed reverses. Once time falls below 0, it wraps
        // into the second half and reverses again.
        time_ = wrapped(time_, 2 * length);
        if (time_ >= length) {
            time_ = length - (time_ - length);
            speed_ = -speed_;
        }
        break;
    case 3:
        // Mode 3 plays once, clamping at whichever end it reaches and stopping.
        if (time_ < 0) {
            time_ = 0;
            mode_ = 0;
        } else if (time_ >= length) {
            time_ = length;
            mode_ = 0;
        }
        break;
    // Any other mode moves time without wrapping or clamping.
    default:
        break;
    }
    pose();
}

int Animator::addPendingSequence(int length) {
    std::vector<SharedKeys> keys;
    for (Object* o : entities_) {
        // Each object's pending keys move into a new key set, or become a null entry when it has
        // none. They are then reset so a later sequence does not take them again.
        keys.push_back(o->pendingKeys.empty() ? nullptr : std::make_shared<const KeySet>(std::move(o->pendingKeys)));
        o->pendingKeys = {};
    }
    return addSequence(length, std::move(keys));
}

void giveKeyframeAnimator(Object& root, int length) {
    // Replaces any existing animator. The new one turns the subtree's pending keys into its
    // sequence 0.
    root.animator = std::make_unique<Animator>(root);
    root.animator->addPendingSequence(length);
}

void copyAnimation(Object& source, Object& copy, const Entity& copiedRoot) {
    // The copy gets an animator only when the source has one. copySkin runs in both cases.
    if (source.animator) copy.animator = source.animator->copyFor(copy);
    copySkin(source, copy, copiedRoot);
}

}  // namespace trelm::e3d
