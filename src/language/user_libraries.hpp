// User libraries: the import table compiled code carries (functions of other
// libraries bound once at start-up), and the text conversions for calling them.
//
// Import table layout (no alignment): for each library its file name (NUL-
// terminated), then for each function its exported name (NUL-terminated) and
// the pointer-sized address of the slot that receives the function's address,
// then one 0 byte; after the last library one more 0 byte.
#pragma once

#include <cstdint>

#include "core/command_library.hpp"

namespace trelm {

struct RuntimeString;

extern "C" {
void kxLoadLibs(const char* table);
const char* kxStrToCStr(RuntimeString* s);
RuntimeString* kxCStrToStr(const char* text);
}

// Group 13: binds nothing at creation; its destruction unloads what the
// import tables loaded, the last loaded first.
extern const CommandLibrary userLibrariesLibrary;

}  // namespace trelm
