// The functions of the built-in "shell32.dll", and the icons they make.
//
// Types, for the x86-64 C calling convention: HINSTANCE and HICON are
// pointer-sized (uintptr_t); an icon handle holds an id of the runtime's
// handle registry, never an address; UINT is uint32_t; texts are 64-bit
// pointers to NUL-terminated bytes.
#pragma once

#include <cstdint>

#include "platform/compat/icon_image.hpp"

namespace trelm {

extern "C" {
// The icon of an icon file (.ico) or bitmap file (.bmp) at `index` 0, as an
// icon handle; with index 0xFFFFFFFF the number of icons in the file (1, or 0
// when it holds none). 0 when the file cannot be read or decoded. `instance`
// is not used.
std::uintptr_t ExtractIconA(std::uintptr_t instance, const char* file, std::uint32_t index);
}

// The picture of an icon handle from ExtractIconA; null for any other value.
// Icons live until freeAllIcons (the end of a run).
const IconImage* findIcon(std::uintptr_t handle);
void freeAllIcons();

}  // namespace trelm
