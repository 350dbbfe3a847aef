// How the profile-string functions hand text to the caller's buffer. Nothing
// is ever written at or past `size` bytes; a null buffer or a size of 0 gets
// nothing and the result 0.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace trelm {

// The value cut to size - 1 bytes and NUL-terminated; the number of bytes
// copied before the NUL.
std::uint32_t copyProfileValue(std::string_view value, char* buffer, std::uint32_t size);

// Each name followed by a NUL, then one more NUL. When that does not fit, the
// list is cut to size - 2 bytes (the last name that fits partly is cut) and
// followed by two NULs, and the result is size - 2; otherwise the result is
// the length of the list without its final NUL.
std::uint32_t copyProfileList(std::span<const std::string_view> names, char* buffer, std::uint32_t size);

}  // namespace trelm
