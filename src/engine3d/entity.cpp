/*
 * Keeps entities in a tree of parent, first-child and next-sibling links, and caches each entity's
 * local and world transforms behind dirty flags. Setters change the local pose and mark the entity
 * and its descendants dirty. localTransform and worldTransform rebuild lazily, with the world
 * transform composing the parent's world transform first, and the world-space setters convert into
 * the parent's frame before calling the local ones.
 */
#include "engine3d/entity.hpp"

namespace trelm::e3d {

Entity* Entity::nextInSubtree(const Entity* root) const {
    if (firstChild_) return firstChild_;
    // Climbs until some ancestor below root has a sibling, so root's own siblings are never
    // reached. With root R over A (child A1) and B, A1 is followed by B, and B by nothing.
    for (const Entity* e = this; e && e != root; e = e->parent_)
        if (e->next_) return e->next_;
    return nullptr;
}

Entity* Entity::nextAfterSubtree() const {
    for (const Entity* e = this; e; e = e->parent_)
        if (e->next_) return e->next_;
    return nullptr;
}

bool Entity::isAncestorOf(const Entity* other) const {
    // Starts at other's parent, so no entity is its own ancestor, and a null other gives false.
    for (const Entity* e = other ? other->parent_ : nullptr; e; e = e->parent_)
        if (e == this) return true;
    return false;
}

void Entity::markDirty() {
    // Only this entity's local transform changes; its descendants need just their world transforms
    // rebuilt.
    dirty_ |= kLocalDirty | kWorldDirty;
    // A descendant already marked has its own subtree marked too.
    for (Entity* d = firstChild_; d;) {
        if (!(d->dirty_ & kWorldDirty)) {
            d->dirty_ |= kWorldDirty;
            if (d->firstChild_) {
                d = d->firstChild_;
                continue;
            }
        }
        // Next sibling, climbing while none, stopping at this entity.
        while (d && d != this && !d->next_) d = d->parent_;
        d = (d && d != this) ? d->next_ : nullptr;
    }
}

void Entity::setLocalPosition(const Vec3& p) {
    position_ = p;
    markDirty();
}

void Entity::setLocalRotation(const Quat& q) {
    rotation_ = normalized(q);
    markDirty();
}

void Entity::setLocalScale(const Vec3& s) {
    scale_ = s;
    markDirty();
}

void Entity::setLocalTransform(const Transform& t) {
    position_ = t.pos;
    Mat3 rows = t.m;
    for (int i = 0; i < 3; ++i) {
        const float l = length(rows.row[static_cast<std::size_t>(i)]);
        scale_[i] = l;
        // Each row's length becomes the scale and the row is normalized, so row (0,0,3) gives
        // scale 3 and (0,0,1); a zero row leaves scale 0 and is passed on as is.
        if (l > 0) rows.row[static_cast<std::size_t>(i)] = rows.row[static_cast<std::size_t>(i)] / l;
    }
    rotation_ = normalized(quatFromMat(rows));
    markDirty();
}

const Transform& Entity::localTransform() {
    if (dirty_ & kLocalDirty) {
        local_ = makeTransform(rotation_, scale_, position_);
        dirty_ &= ~kLocalDirty;
    }
    return local_;
}

const Transform& Entity::worldTransform() {
    if (!(dirty_ & kWorldDirty)) return world_;
    const Transform& local = localTransform();
    // A dirty parent has its world transform rebuilt and cached first.
    world_ = parent_ ? compose(parent_->worldTransform(), local) : local;
    dirty_ &= ~kWorldDirty;
    return world_;
}

// The left factor turns first (in the inner frame), as the matrices compose:
// world = local, then the parent's world.
Quat Entity::worldRotation() const { return parent_ ? rotation_ * parent_->worldRotation() : rotation_; }

// Multiplies scales component by component up the chain, without regard to rotation.
Vec3 Entity::worldScale() const { return parent_ ? mulComponents(parent_->worldScale(), scale_) : scale_; }

void Entity::setWorldPosition(const Vec3& p) {
    if (!parent_) return setLocalPosition(p);
    const Transform& pw = parent_->worldTransform();
    setLocalPosition(inverse(pw.m).apply(p - pw.pos));
}

void Entity::setWorldRotation(const Quat& q) {
    setLocalRotation(parent_ ? q * inverse(normalized(parent_->worldRotation())) : q);
}

void Entity::setWorldScale(const Vec3& s) {
    if (!parent_) return setLocalScale(s);
    const Vec3 ps = parent_->worldScale();
    setLocalScale({s.x / ps.x, s.y / ps.y, s.z / ps.z});
}

void Entity::setWorldTransform(const Transform& t) {
    setLocalTransform(parent_ ? compose(inverse(parent_->worldTransform()), t) : t);
}

void Entity::copyEntityFrom(const Entity& source) {
    name = source.name;
    visible = source.visible;
    enabled = source.enabled;
    position_ = source.position_;
    rotation_ = source.rotation_;
    scale_ = source.scale_;
    // Parent and children links are not copied; both flags are set so the caches rebuild from the
    // copied pose.
    dirty_ = kLocalDirty | kWorldDirty;
}

}  // namespace trelm::e3d
