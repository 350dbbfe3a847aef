// Global arrays (Dim), fixed-size vectors, and the DATA statements that Read
// walks and Restore repositions.
#pragma once

#include <cstdint>

#include "language/object_layout.hpp"

namespace trelm {

class Registrar;

extern "C" {
std::int32_t kxDimArray(ArrayDescriptor* array);
void kxUndimArray(ArrayDescriptor* array);
[[noreturn]] void kxArrayBoundsEx();
void* kxVecAlloc(VectorType* type);
void kxVecFree(void* elements, VectorType* type);
[[noreturn]] void kxVecBoundsEx();
void kxRestore(const DataEntry* entry);
std::int32_t kxReadInt();
float kxReadFloat();
RuntimeString* kxReadStr();
}

void linkArrayRoutines(Registrar& r);
// Language-support creation and destruction: arrays dimensioned in the run
// lose their memory (their descriptors read as not dimensioned) and the DATA
// pointer is forgotten.
void resetArrays();

}  // namespace trelm
