/*
 * Implements kxBank, a zero-filled byte buffer whose capacity stays a multiple of 16 and only ever
 * grows.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "commands/banks.hpp"
#include "core/runtime_error.hpp"

namespace trelm {

namespace {

// For example, 17 becomes 32, 16 stays 16 and 0 stays 0.
std::size_t roundUpTo16(std::size_t n) { return (n + 15) & ~static_cast<std::size_t>(15); }

std::unique_ptr<std::uint8_t[]> allocate(std::size_t capacity) {
    // Allocates at least one byte, so a zero-size bank still has a real pointer.
    auto* memory = new (std::nothrow) std::uint8_t[std::max<std::size_t>(capacity, 1)];
    if (!memory) raiseRuntimeError("Out of memory");
    return std::unique_ptr<std::uint8_t[]>(memory);
}

}  // namespace

kxBank::kxBank(std::int32_t size)
    : size_(std::max(size, 0)), capacity_(roundUpTo16(static_cast<std::size_t>(size_))) {
    data_ = allocate(capacity_);
    // Only size bytes are zeroed; resize zeroes the rest as they come into use.
    std::memset(data_.get(), 0, static_cast<std::size_t>(size_));
}

void kxBank::resize(std::int32_t size) {
    const auto n = static_cast<std::size_t>(std::max(size, 0));
    const auto old = static_cast<std::size_t>(size_);
    if (n > old) {
        if (n > capacity_) {
            // For example, capacity 32 growing to 40 takes max(48, 40) = 48, while growing to 100
            // takes 112.
            const std::size_t capacity = roundUpTo16(std::max(capacity_ * 3 / 2, n));
            std::unique_ptr<std::uint8_t[]> data = allocate(capacity);
            std::memcpy(data.get(), data_.get(), old);
            data_ = std::move(data);
            capacity_ = capacity;
        }
        // Bytes left behind by an earlier shrink are zeroed again here.
        std::memset(data_.get() + old, 0, n - old);
    }
    size_ = static_cast<std::int32_t>(n);
}

}  // namespace trelm
