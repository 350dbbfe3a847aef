// The one handle registry. Commands take and return 32-bit ints, so objects are
// never handed out as pointers: each registry gives non-zero ids that are unique
// across every kind within a run and are not reused soon after a free.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace trelm {

// The next id of the process-wide sequence: 1 .. 2^31-1, then round again.
std::int32_t nextHandleId();

namespace detail {
template <typename T>
T* rawPointer(const std::unique_ptr<T>& p) { return p.get(); }
template <typename T>
T* rawPointer(T* p) { return p; }
}  // namespace detail

// Owns its objects by default; with `Holder` = T* it only indexes objects that
// live elsewhere (surfaces, which their mesh owns).
template <typename T, typename Holder = std::unique_ptr<T>>
class HandleRegistry {
public:
    std::int32_t add(Holder object) {
        std::int32_t id = nextHandleId();
        while (objects_.count(id)) id = nextHandleId();
        objects_.emplace(id, std::move(object));
        return id;
    }

    T* find(std::int32_t id) const {
        auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : detail::rawPointer(it->second);
    }

    // Unregisters and hands back the object (null for an unknown id).
    Holder remove(std::int32_t id) {
        auto it = objects_.find(id);
        if (it == objects_.end()) return nullptr;
        Holder object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

    void clear() {
        // Destroy outside the map so an object's destructor may look at the registry.
        auto doomed = std::move(objects_);
        objects_.clear();
        doomed.clear();
    }

    std::size_t size() const { return objects_.size(); }
    bool empty() const { return objects_.empty(); }

    template <typename F>
    void forEach(F&& f) const {
        for (const auto& [id, object] : objects_) f(id, *object);
    }

private:
    std::unordered_map<std::int32_t, Holder> objects_;
};

}  // namespace trelm
