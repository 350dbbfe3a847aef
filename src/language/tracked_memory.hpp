// Element memory of arrays and vectors. Compiled code frees what it allocates,
// but a run that ends early (End, a runtime error inside a function) leaves
// locals behind; the language support frees whatever is left when it is
// destroyed, so nothing outlives the run.
#pragma once

#include <cstddef>

namespace trelm {

// Zeroed memory of `bytes` bytes, pointer-aligned; never null (throws bad_alloc).
void* allocateTracked(std::size_t bytes);
// Frees memory from allocateTracked; null is ignored.
void freeTracked(void* memory);
// Frees everything still allocated.
void freeAllTracked();
// Blocks still allocated.
std::size_t trackedCount();

}  // namespace trelm
