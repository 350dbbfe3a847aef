// The ring of sound channel handles that PlaySound hands out. A handle is
// reused once the sound it stood for has gone silent, so a program that plays
// thousands of short sounds keeps a bounded set of channel objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trelm {

class ChannelRing {
public:
    explicit ChannelRing(std::size_t size = 4096) : slots_(size) {}

    // The slot for a new play: from the cursor on, the first that is empty
    // (0) or whose channel `playing` says is silent; the cursor moves past it.
    // When every slot is busy the ring doubles and the first new slot is used.
    template <class Playing>
    std::int32_t& take(Playing&& playing) {
        const std::size_t size = slots_.size();
        for (std::size_t n = 0; n < size; ++n) {
            const std::size_t i = (cursor_ + n) % size;
            if (slots_[i] == 0 || !playing(slots_[i])) {
                cursor_ = (i + 1) % size;
                return slots_[i];
            }
        }
        slots_.resize(size * 2);
        cursor_ = size + 1;
        return slots_[size];
    }

    std::size_t size() const { return slots_.size(); }

private:
    std::vector<std::int32_t> slots_;
    std::size_t cursor_ = 0;
};

}  // namespace trelm
