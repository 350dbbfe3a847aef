// Animators and skins point at the objects of their group, which live in the
// world's registry. An object that is destroyed tells whoever watches it, so
// none of them is left pointing at a freed entity.
#pragma once

namespace trelm::e3d {

class Object;

class ObjectWatcher {
public:
    // `object` is being destroyed: drop every reference to it.
    virtual void objectGone(const Object& object) = 0;

protected:
    ObjectWatcher() = default;
    ~ObjectWatcher() = default;
    ObjectWatcher(const ObjectWatcher&) = default;
    ObjectWatcher& operator=(const ObjectWatcher&) = default;
};

// One registration per call; `unwatch` takes one back.
void watch(const Object& object, ObjectWatcher& watcher);
void unwatch(const Object& object, ObjectWatcher& watcher);
// From the object's destructor.
void objectDestroyed(const Object& object);

}  // namespace trelm::e3d
