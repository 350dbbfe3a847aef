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
    HandleRegistry() = default;
    HandleRegistry(const HandleRegistry&) = delete;
    HandleRegistry& operator=(const HandleRegistry&) = delete;
    // A registry moved from is empty and remembers nothing.
    HandleRegistry(HandleRegistry&& other) noexcept : objects_(std::move(other.objects_)) {
        other.objects_.clear();
        other.forgetLast();
    }
    HandleRegistry& operator=(HandleRegistry&& other) noexcept {
        objects_ = std::move(other.objects_);
        other.objects_.clear();
        other.forgetLast();
        forgetLast();
        return *this;
    }

    std::int32_t add(Holder object) {
        std::int32_t id = nextHandleId();
        while (objects_.count(id)) id = nextHandleId();
        objects_.emplace(id, std::move(object));
        return id;
    }

    // The last id found is remembered: pixel and bank loops ask for one
    // handle thousands of times in a row.
    T* find(std::int32_t id) const {
        if (id == lastId_ && id != 0) return last_;
        auto it = objects_.find(id);
        if (it == objects_.end()) return nullptr;
        lastId_ = id;
        last_ = detail::rawPointer(it->second);
        return last_;
    }

    // Unregisters and hands back the object (null for an unknown id).
    Holder remove(std::int32_t id) {
        auto it = objects_.find(id);
        if (it == objects_.end()) return nullptr;
        forgetLast();
        Holder object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

    void clear() {
        forgetLast();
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
    void forgetLast() {
        lastId_ = 0;
        last_ = nullptr;
    }

    std::unordered_map<std::int32_t, Holder> objects_;
    mutable std::int32_t lastId_ = 0;
    mutable T* last_ = nullptr;
};

}  // namespace trelm
