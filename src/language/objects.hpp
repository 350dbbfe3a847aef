// Objects of program types: creation from per-type pools, deletion with
// reference-counted release, the lists compiled code walks, handles and the
// object text. Layouts are in object_layout.hpp.
#pragma once

#include <cstdint>

#include "language/object_layout.hpp"

namespace trelm {

class Registrar;

extern "C" {
ObjectHeader* kxObjNew(ProgramType* type);
void kxObjDelete(ObjectHeader* object);
void kxObjDeleteEach(ProgramType* type);
void kxObjRelease(ObjectHeader* object);
void kxObjStore(ObjectHeader** slot, ObjectHeader* object);
std::int32_t kxObjCompare(ObjectHeader* a, ObjectHeader* b);
ObjectHeader* kxObjNext(ObjectHeader* object);
ObjectHeader* kxObjPrev(ObjectHeader* object);
ObjectHeader* kxObjFirst(ProgramType* type);
ObjectHeader* kxObjLast(ProgramType* type);
ObjectHeader* kxObjInsBefore(ObjectHeader* object, ObjectHeader* target);
ObjectHeader* kxObjInsAfter(ObjectHeader* object, ObjectHeader* target);
std::int32_t kxObjEachFirst(ObjectHeader** variable, ProgramType* type);
std::int32_t kxObjEachNext(ObjectHeader** variable);
std::int32_t kxObjEachFirst2(ObjectHeader** slot, ProgramType* type);
std::int32_t kxObjEachNext2(ObjectHeader** slot);
RuntimeString* kxObjToStr(ObjectHeader* object);
std::int32_t kxObjToHandle(ObjectHeader* object);
ObjectHeader* kxObjFromHandle(std::int32_t handle, ProgramType* type);
[[noreturn]] void kxNullObjEx();
}

// Drops one reference from each non-null object or string element of
// `count` elements of the kind, for arrays and vectors.
void releaseElements(void* elements, std::int32_t kind, std::int64_t count);

// Registers the routines and the basic descriptors.
void linkObjectRoutines(Registrar& r);

// Language-support creation and destruction: every pool and table is
// emptied, and the lists of every type used in the run are made empty again,
// so a type descriptor may outlive the run (a C++ program's static one).
void resetObjects();

// A type descriptor that is about to be freed (a C++ program's type going out
// of scope) is no longer touched by the reset; its objects' memory still goes
// with the pools.
void forgetProgramType(ProgramType* type);

}  // namespace trelm
