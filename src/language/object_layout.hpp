// The records compiled code and the runtime share: type descriptors, object
// headers, array descriptors, vector descriptors and DATA entries. Compiled
// code reads and writes them directly, so their layout is an interface, field
// for field. Words that hold a pointer are pointer-sized; the order of fields
// is fixed; every other word is 32 bits. A field slot of an object is one
// pointer-sized word whatever it holds (ints and floats in its low 4 bytes), so
// field i lies at fields + 8 × i. Array and vector elements are 4 bytes for
// ints and floats and pointer-sized for strings and objects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trelm {

struct RuntimeString;

// Kind words of descriptors, fields and elements.
enum ValueKind : std::int32_t {
    kKindInt = 1,
    kKindFloat = 2,
    kKindString = 3,
    kKindCString = 4,
    kKindObject = 5,
    kKindVector = 6,
};

// Bytes an array or vector element of the kind takes.
constexpr std::size_t elementSize(std::int32_t kind) {
    return (kind == kKindString || kind == kKindObject) ? sizeof(void*) : 4;
}

// A basic descriptor is this one word; the others begin with it.
struct TypeDescriptor {
    std::int32_t kind;
};

struct ProgramType;

// One field slot.
union FieldSlot {
    std::int32_t i;
    float f;
    RuntimeString* s;
    struct ObjectHeader* o;
    void* vector;
};
static_assert(sizeof(FieldSlot) == 8);

// Header of an object; its field slots follow it directly. A sentinel (type 0,
// count -1) heads each list of a type.
struct ObjectHeader {
    FieldSlot* fields;  // the slots right after this header while alive; 0 once deleted
    ObjectHeader* next;
    ObjectHeader* prev;
    ProgramType* type;
    std::int32_t refCount;
    std::int32_t reserved;  // keeps the slots pointer-aligned

    FieldSlot* slots() { return reinterpret_cast<FieldSlot*>(this + 1); }
    bool alive() const { return fields != nullptr; }
};
static_assert(sizeof(ObjectHeader) == 40);

// A program type: kind 5, its used and free lists, and the descriptors of its
// fields, which follow the record directly (fieldCount pointers).
struct ProgramType {
    std::int32_t kind;
    std::int32_t reserved;
    ObjectHeader used;
    ObjectHeader free;
    std::int32_t fieldCount;
    std::int32_t reserved2;

    TypeDescriptor* const* fieldTypes() const { return reinterpret_cast<TypeDescriptor* const*>(this + 1); }
};
static_assert(sizeof(ProgramType) == 96);

// A fixed-size vector: kind 6, its element count, the element's descriptor.
struct VectorType {
    std::int32_t kind;
    std::int32_t count;
    TypeDescriptor* element;
};
static_assert(sizeof(VectorType) == 16);

// A global array: element memory (null until dimensioned), element kind,
// dimension count, then one extent word per dimension.
struct ArrayDescriptor {
    void* data;
    std::int32_t kind;
    std::int32_t dimensions;

    std::int32_t* extents() { return reinterpret_cast<std::int32_t*>(this + 1); }
};
static_assert(sizeof(ArrayDescriptor) == 16);

// Kinds of DATA entries.
enum DataKind : std::int32_t { kDataEnd = 0, kDataInt = 1, kDataFloat = 2, kDataText = 4 };

// One DATA entry; the table ends with an entry of kind 0.
struct DataEntry {
    std::int32_t kind;
    std::int32_t reserved;
    union {
        std::int32_t i;
        float f;
        const char* text;
    };
};
static_assert(sizeof(DataEntry) == 16);

}  // namespace trelm
