/*
 * Both copiers clamp to the caller's size and end with a NUL inside it; copyProfileList first
 * measures the whole list to choose between a complete copy and the cut form.
 */
#include "platform/compat/profile_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace trelm {

std::uint32_t copyProfileValue(std::string_view value, char* buffer, std::uint32_t size) {
    if (!buffer || size == 0) return 0;
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    if (n) std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

std::uint32_t copyProfileList(std::span<const std::string_view> names, char* buffer, std::uint32_t size) {
    if (!buffer || size == 0) return 0;
    std::uint64_t total = 0;  // every name with its NUL
    for (std::string_view name : names) total += name.size() + 1;
    // Example: names "ab" and "c" with size 5 total 5 bytes, which with the closing NUL needs 6,
    // so room is 3: "ab" and its NUL fill it, "c" is dropped, two NULs follow and the result is 3.
    const bool fits = total + 1 <= size;
    // Without room for everything, two bytes stay for the closing NULs.
    const std::size_t room = fits ? static_cast<std::size_t>(total) : (size >= 2 ? size - 2u : 0u);

    std::size_t at = 0;
    for (std::string_view name : names) {
        if (at == room) break;
        const std::size_t n = std::min(name.size(), room - at);
        if (n) std::memcpy(buffer + at, name.data(), n);
        at += n;
        if (at < room) buffer[at++] = '\0';
    }
    buffer[at] = '\0';
    // An empty list also gets two NULs when size is at least 2.
    if ((!fits || total == 0) && at + 1 < size) buffer[at + 1] = '\0';
    return static_cast<std::uint32_t>(at);
}

}  // namespace trelm
