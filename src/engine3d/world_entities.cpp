// The scene tree's bookkeeping: insertion, relinking, freeing and copying.
#include <unordered_map>
#include <vector>

#include "engine3d/object.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

void World::link(Entity& e, Entity* parent) {
    e.parent_ = parent;
    Entity*& head = parent ? parent->firstChild_ : rootHead_;
    Entity*& tail = parent ? parent->lastChild_ : rootTail_;
    e.previous_ = tail;
    e.next_ = nullptr;
    if (tail) tail->next_ = &e;
    else head = &e;
    tail = &e;
}

void World::unlink(Entity& e) {
    Entity*& head = e.parent_ ? e.parent_->firstChild_ : rootHead_;
    Entity*& tail = e.parent_ ? e.parent_->lastChild_ : rootTail_;
    if (e.previous_) e.previous_->next_ = e.next_;
    else head = e.next_;
    if (e.next_) e.next_->previous_ = e.previous_;
    else tail = e.previous_;
    e.next_ = e.previous_ = e.parent_ = nullptr;
}

void World::insertEntity(std::unique_ptr<Entity> entity, Entity* parent) {
    Entity& e = *entity;
    e.handle_ = entities_.add(std::move(entity));
    link(e, parent);
    e.markDirty();
    for (Entity* d = &e; d; d = d->nextInSubtree(&e)) {
        d->visible = true;
        d->enabled = true;
        if (Object* o = d->asObject()) o->reset();
    }
}

void World::setParent(Entity& e, Entity* parent) {
    unlink(e);
    link(e, parent);
    e.markDirty();
}

Entity* World::nextInHierarchy(const Entity* e) const { return e->nextInSubtree(nullptr); }

void World::free(Entity& root) {
    // Children before their parent, so each unlinks from a parent that still exists.
    std::vector<Entity*> order;
    for (Entity* d = &root; d; d = d->nextInSubtree(&root)) order.push_back(d);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Entity* e = *it;
        if (e->asListener() && listener == e->asListener()) listener = nullptr;
        unlink(*e);
        entities_.remove(e->handle_);
    }
}

Entity& World::copy(const Entity& source, Entity* parent) {
    // The source subtree is listed before anything is inserted: `parent` may lie
    // inside it, and the copy must not be copied again.
    std::vector<const Entity*> sources;
    for (const Entity* d = &source; d; d = d->nextInSubtree(&source)) sources.push_back(d);
    std::unordered_map<const Entity*, Entity*> copyOf;
    for (const Entity* s : sources) {
        // Pre-order: each copy's parent exists already, and children keep their order.
        Entity& copy = insert(s->clone(), s == &source ? parent : copyOf.at(s->parent()));
        copyOf.emplace(s, &copy);
        if (Object* target = const_cast<Entity*>(s)->asObject()) target->copyTarget = copy.asObject();
    }
    // Animators and skins refer to copies, which all exist only now.
    for (const Entity* s : sources) {
        Object* from = const_cast<Entity*>(s)->asObject();
        Object* to = copyOf.at(s)->asObject();
        if (from && to) copyAnimation(*from, *to, source);
    }
    return *copyOf.at(&source);
}

}  // namespace trelm::e3d
