/*
 * Hands out process-wide handle ids from one atomic counter.
 */
#include "core/handles.hpp"

#include <atomic>

namespace trelm {

std::int32_t nextHandleId() {
    static std::atomic<std::uint32_t> counter{0};
    for (;;) {
        std::uint32_t id = (counter.fetch_add(1, std::memory_order_relaxed) + 1) & 0x7fffffffu;
        // When the masked sum comes to 0, as after 0x7fffffff, the loop draws again and returns 1.
        if (id != 0) return static_cast<std::int32_t>(id);
    }
}

}  // namespace trelm
