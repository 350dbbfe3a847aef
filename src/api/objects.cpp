// The C++ face of typed lists: records are the field slots of runtime objects,
// so everything here converts between a record's address and its header.
#include "trelm/objects.hpp"

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "language/object_layout.hpp"
#include "language/objects.hpp"
#include "language/runtime_string.hpp"
#include "language/string_routines.hpp"
#include "language/arrays.hpp"

namespace trelm::detail {

namespace {

// A record is the fields that follow its ObjectHeader, so the header sits one header-size below
// the record address; null maps to null.
ObjectHeader* headerOf(void* record) {
    return record ? reinterpret_cast<ObjectHeader*>(record) - 1 : nullptr;
}

// The inverse of headerOf: a null or non-alive header yields null, so callers see a deleted object
// as null.
void* recordOf(ObjectHeader* header) { return header && header->alive() ? header->fields : nullptr; }

// Field descriptors need a descriptor for each basic kind; an object field's
// only needs its kind word.
TypeDescriptor g_basic[] = {{0}, {kKindInt}, {kKindFloat}, {kKindString}, {kKindCString}, {kKindObject}};

struct TypeStorage {
    ProgramType* type;
    VectorType* vectors;
};

}  // namespace

// Builds a ProgramType in one calloc block that freeProgramType releases with a single free, so
// fields left unset read 0. kinds and counts need fieldCount entries; elementKinds is read only
// for vector fields, and every kind used indexes g_basic.
void* makeProgramType(const std::int32_t* kinds, const std::int32_t* elementKinds, const std::int32_t* counts,
                      std::size_t fieldCount) {
    // One block: the type record, its field descriptor pointers, then the
    // vector descriptors those may point at.
    const std::size_t bytes = sizeof(ProgramType) + fieldCount * sizeof(void*) + fieldCount * sizeof(VectorType);
    auto* block = static_cast<unsigned char*>(std::calloc(1, bytes));
    if (!block) throw std::bad_alloc();
    auto* type = reinterpret_cast<ProgramType*>(block);
    auto** fields = reinterpret_cast<TypeDescriptor**>(block + sizeof(ProgramType));
    auto* vectors = reinterpret_cast<VectorType*>(block + sizeof(ProgramType) + fieldCount * sizeof(void*));
    type->kind = kKindObject;
    // The used and free list heads start empty, each linked to itself in both directions.
    for (ObjectHeader* s : {&type->used, &type->free}) {
        s->next = s->prev = s;
        s->refCount = -1;
    }
    type->fieldCount = static_cast<std::int32_t>(fieldCount);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (kinds[i] == kKindVector) {
            // A vector field gets its own descriptor in the block's tail; with counts[i] 10 and
            // elementKinds[i] kKindFloat it becomes {kKindVector, 10, &g_basic[kKindFloat]}.
            vectors[i] = {kKindVector, counts[i], &g_basic[elementKinds[i]]};
            fields[i] = reinterpret_cast<TypeDescriptor*>(&vectors[i]);
        } else {
            fields[i] = &g_basic[kinds[i]];
        }
    }
    return type;
}

void freeProgramType(void* type) {
    // forgetProgramType runs first, while the type's memory is still valid.
    forgetProgramType(static_cast<ProgramType*>(type));
    std::free(type);
}

// These wrappers turn record addresses into headers on the way in and headers into records on the
// way out, so a dead result reads as null.
void* objectNew(void* type) { return recordOf(kxObjNew(static_cast<ProgramType*>(type))); }
void objectDelete(void* object) { kxObjDelete(headerOf(object)); }
void objectDeleteEach(void* type) { kxObjDeleteEach(static_cast<ProgramType*>(type)); }
void* objectFirst(void* type) { return recordOf(kxObjFirst(static_cast<ProgramType*>(type))); }
void* objectLast(void* type) { return recordOf(kxObjLast(static_cast<ProgramType*>(type))); }
void* objectAfter(void* object) { return recordOf(kxObjNext(headerOf(object))); }
void* objectBefore(void* object) { return recordOf(kxObjPrev(headerOf(object))); }
void objectInsertBefore(void* object, void* target) { kxObjInsBefore(headerOf(object), headerOf(target)); }
void objectInsertAfter(void* object, void* target) { kxObjInsAfter(headerOf(object), headerOf(target)); }
std::int32_t objectHandle(void* object) { return kxObjToHandle(headerOf(object)); }
void* objectFromHandle(std::int32_t handle, void* type) {
    return recordOf(kxObjFromHandle(handle, static_cast<ProgramType*>(type)));
}
std::string objectText(void* object) { return takeString(kxObjToStr(headerOf(object))); }

// slot holds the header of the object the loop is on; the runtime advances it, and a record is
// returned only when it reports one.
void* eachFirst(void** slot, void* type) {
    auto** held = reinterpret_cast<ObjectHeader**>(slot);
    return kxObjEachFirst(held, static_cast<ProgramType*>(type)) ? recordOf(*held) : nullptr;
}

void* eachNext(void** slot) {
    auto** held = reinterpret_cast<ObjectHeader**>(slot);
    return kxObjEachNext(held) ? recordOf(*held) : nullptr;
}

void eachEnd(void** slot) {
    // Clears the slot through kxObjStore, as referenceStore does, unless it is already empty.
    if (*slot) kxObjStore(reinterpret_cast<ObjectHeader**>(slot), nullptr);
}

// Reference fields hold header pointers, so reading converts the header to its record.
void* referenceRead(void* const* slot) { return recordOf(static_cast<ObjectHeader*>(*slot)); }

void referenceStore(void** slot, void* object) {
    kxObjStore(reinterpret_cast<ObjectHeader**>(slot), headerOf(object));
}

std::string_view stringRead(void* const* slot) { return stringView(static_cast<const RuntimeString*>(*slot)); }

void stringStore(void** slot, std::string_view text) {
    // A fresh runtime string is built from the text and stored through kxStrStore.
    kxStrStore(reinterpret_cast<RuntimeString**>(slot), newString(text));
}

void nullObject() { kxNullObjEx(); }
void vectorIndexOutOfBounds() { kxVecBoundsEx(); }

void badFieldOrder() {
    throw std::logic_error("a record's fields must be listed in declaration order, each once");
}

}  // namespace trelm::detail
