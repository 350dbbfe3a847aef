#include "engine3d/object_watch.hpp"

#include <unordered_map>
#include <vector>

namespace trelm::e3d {

namespace {

using Watchers = std::unordered_multimap<const Object*, ObjectWatcher*>;

// Never destroyed: a world torn down at exit still reports its objects here.
Watchers& watchers() {
    static Watchers* map = new Watchers;
    return *map;
}

}  // namespace

void watch(const Object& object, ObjectWatcher& watcher) { watchers().emplace(&object, &watcher); }

void unwatch(const Object& object, ObjectWatcher& watcher) {
    auto [first, last] = watchers().equal_range(&object);
    for (auto it = first; it != last; ++it)
        if (it->second == &watcher) {
            watchers().erase(it);
            return;
        }
}

void objectDestroyed(const Object& object) {
    Watchers& map = watchers();
    auto [first, last] = map.equal_range(&object);
    if (first == last) return;
    // Taken out first: a watcher may unwatch while it forgets.
    std::vector<ObjectWatcher*> told;
    for (auto it = first; it != last; ++it) told.push_back(it->second);
    map.erase(first, last);
    for (ObjectWatcher* w : told) w->objectGone(object);
}

}  // namespace trelm::e3d
