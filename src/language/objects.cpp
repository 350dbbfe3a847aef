// Objects live in blocks of 512 per type that are never returned during a run:
// creating and deleting particles or messages costs no system allocation
// once a type's pool is warm.
#include "language/objects.hpp"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/object_stats.hpp"
#include "language/runtime_string.hpp"
#include "language/tracked_memory.hpp"

namespace trelm {

namespace {

// Every pool block holds this many objects of one type, all linked onto its free list at once.
constexpr std::size_t kBlockObjects = 512;
// Nesting deeper than this in object text prints "...." instead of recursing.
constexpr int kMaxTextDepth = 8;

struct ObjectTables {
    // Every pool block allocated in the run; only resetObjects frees them.
    std::vector<void*> blocks;
    std::unordered_set<ProgramType*> types;  // types that own blocks
    // byHandle and handleOf map both ways between handles and alive objects; kxObjDelete removes
    // an object from both.
    std::unordered_map<std::int32_t, ObjectHeader*> byHandle;
    std::unordered_map<ObjectHeader*, std::int32_t> handleOf;
    // Last handle given out; handles start at 1, so 0 can mean no object.
    std::int32_t handleCounter = 0;
    // Recursion state of the object text being built; textRoot is the outermost object of the
    // current kxObjToStr.
    int textDepth = 0;
    ObjectHeader* textRoot = nullptr;
};

ObjectTables& tables() {
    static ObjectTables t;
    return t;
}

// A sentinel is its own neighbour in an empty list, and its null type is what stops aliveAfter and
// aliveBefore at the list end.
void makeEmpty(ObjectHeader& sentinel) {
    sentinel.fields = nullptr;
    sentinel.next = &sentinel;
    sentinel.prev = &sentinel;
    sentinel.type = nullptr;
    sentinel.refCount = -1;
}

// A descriptor whose lists were never set up (zeroed memory) gets empty ones.
void ensureLists(ProgramType* type) {
    if (!type->used.next) makeEmpty(type->used);
    if (!type->free.next) makeEmpty(type->free);
}

// Leaves o's own next and prev stale; callers relink it at once.
void unlink(ObjectHeader* o) {
    o->prev->next = o->next;
    o->next->prev = o->prev;
}

// Puts o just before target; when target is a sentinel, that is the end of its list.
void linkBefore(ObjectHeader* target, ObjectHeader* o) {
    o->next = target;
    o->prev = target->prev;
    target->prev->next = o;
    target->prev = o;
}

void linkAfter(ObjectHeader* target, ObjectHeader* o) { linkBefore(target->next, o); }

std::size_t objectBytes(const ProgramType* type) {
    return sizeof(ObjectHeader) + sizeof(FieldSlot) * static_cast<std::size_t>(type->fieldCount);
}

// Block memory is zeroed, so each new header reads as dead (fields null) with a null type until
// kxObjNew takes it. The size check keeps 512 times the object size from wrapping. For example, a
// type of 3 fields takes 40 + 24 = 64 bytes, so 32768 bytes per block.
void growPool(ProgramType* type) {
    if (type->fieldCount < 0) throw std::bad_alloc();
    const std::size_t bytes = objectBytes(type);
    if (bytes > SIZE_MAX / kBlockObjects) throw std::bad_alloc();
    void* block = ::operator new(kBlockObjects * bytes);
    std::memset(block, 0, kBlockObjects * bytes);
    ObjectTables& t = tables();
    t.blocks.push_back(block);
    t.types.insert(type);
    auto* base = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < kBlockObjects; ++i)
        linkBefore(&type->free, reinterpret_cast<ObjectHeader*>(base + i * bytes));
}

// At zero references the object goes to the back of its type's free list, while kxObjNew takes
// from the front, so the longest-freed header is reused first. The unreleased count covers objects
// not yet back in a pool.
void dropReference(ObjectHeader* o) {
    if (--o->refCount != 0) return;
    unlink(o);
    linkBefore(&o->type->free, o);
    --objectStats().unreleased;
}

void releaseVector(void* elements, const VectorType* vector) {
    releaseElements(elements, vector->element->kind, vector->count);
    freeTracked(elements);
}

// Each slot is cleared before its reference is dropped, so the dead object never points at a
// string, object or vector it no longer holds; int and float slots are left as they are.
void releaseFields(ObjectHeader* o) {
    const ProgramType* type = o->type;
    TypeDescriptor* const* fieldTypes = type->fieldTypes();
    FieldSlot* slots = o->slots();
    for (std::int32_t i = 0; i < type->fieldCount; ++i) {
        FieldSlot& slot = slots[i];
        switch (fieldTypes[i]->kind) {
            case kKindString:
                releaseString(slot.s);
                slot.s = nullptr;
                break;
            case kKindObject:
                if (ObjectHeader* held = slot.o) {
                    slot.o = nullptr;
                    dropReference(held);
                }
                break;
            case kKindVector:
                if (void* elements = slot.vector) {
                    slot.vector = nullptr;
                    releaseVector(elements, reinterpret_cast<const VectorType*>(fieldTypes[i]));
                }
                break;
            default:
                break;
        }
    }
}

// The first alive object after / before `o` in its list, or null at the sentinel.
ObjectHeader* aliveAfter(ObjectHeader* o) {
    // Dead objects still held by a reference stay linked in the used list and are skipped here.
    for (ObjectHeader* p = o->next; p->type; p = p->next)
        if (p->alive()) return p;
    return nullptr;
}

ObjectHeader* aliveBefore(ObjectHeader* o) {
    for (ObjectHeader* p = o->prev; p->type; p = p->prev)
        if (p->alive()) return p;
    return nullptr;
}

// Stores `found` in a counted loop variable.
std::int32_t storeCounted(ObjectHeader** variable, ObjectHeader* found) {
    // The loop variable keeps a reference, so the object it names stays linked even after
    // deletion; 1 or 0 tells the loop whether to go on.
    kxObjStore(variable, found);
    return found ? 1 : 0;
}

void appendObjectText(std::string& out, ObjectHeader* o);

void appendFieldText(std::string& out, const TypeDescriptor* type, const FieldSlot& slot) {
    switch (type->kind) {
        case kKindInt:
            out += intToText(slot.i);
            break;
        case kKindFloat:
            out += floatToText(slot.f);
            break;
        case kKindString:
            out += '"';
            out += stringView(slot.s);
            out += '"';
            break;
        case kKindObject:
            appendObjectText(out, slot.o);
            break;
        default:
            out += "???";
            break;
    }
}

// A null or deleted object prints [NULL], and a reference back to the outermost object prints
// [ROOT], so a cycle through it ends there. For example, an object with int 5 and string "a"
// prints [5,"a"].
void appendObjectText(std::string& out, ObjectHeader* o) {
    ObjectTables& t = tables();
    if (!o || !o->alive()) {
        out += "[NULL]";
        return;
    }
    if (o == t.textRoot) {
        out += "[ROOT]";
        return;
    }
    if (t.textDepth == kMaxTextDepth) {
        out += "....";
        return;
    }
    // Restores depth and root on every exit, including one by exception from a nested call, so the
    // next kxObjToStr starts from depth 0 and no root.
    struct Level {
        ObjectTables& t;
        ObjectHeader* savedRoot;
        ~Level() {
            --t.textDepth;
            t.textRoot = savedRoot;
        }
    } level{t, t.textRoot};
    ++t.textDepth;
    // Only the outermost call sets the root; nested calls keep it.
    if (!t.textRoot) t.textRoot = o;
    out += '[';
    const ProgramType* type = o->type;
    for (std::int32_t i = 0; i < type->fieldCount; ++i) {
        if (i) out += ',';
        appendFieldText(out, type->fieldTypes()[i], o->slots()[i]);
    }
    out += ']';
}

// The basic descriptors compiled code points its fields and vectors at.
TypeDescriptor g_intType{kKindInt};
TypeDescriptor g_floatType{kKindFloat};
TypeDescriptor g_stringType{kKindString};
TypeDescriptor g_cstringType{kKindCString};

}  // namespace

// Each slot is nulled before its reference goes, so the array never holds a pointer it no longer
// counts; int and float elements need nothing.
void releaseElements(void* elements, std::int32_t kind, std::int64_t count) {
    if (!elements) return;
    if (kind == kKindString) {
        auto** strings = static_cast<RuntimeString**>(elements);
        for (std::int64_t i = 0; i < count; ++i) {
            releaseString(strings[i]);
            strings[i] = nullptr;
        }
    } else if (kind == kKindObject) {
        auto** objects = static_cast<ObjectHeader**>(elements);
        for (std::int64_t i = 0; i < count; ++i) {
            if (ObjectHeader* o = objects[i]) {
                objects[i] = nullptr;
                dropReference(o);
            }
        }
    }
}

extern "C" {

ObjectHeader* kxObjNew(ProgramType* type) {
    ensureLists(type);
    // An empty free list costs one block of 512 new objects.
    if (type->free.next == &type->free) growPool(type);
    ObjectHeader* o = type->free.next;
    // Vector memory first, so a failed allocation leaves the pool as it was.
    TypeDescriptor* const* fieldTypes = type->fieldTypes();
    FieldSlot* slots = o->slots();
    // Zeroing first means a vector slot not reached before a failure is null when the cleanup loop
    // frees it.
    std::memset(slots, 0, sizeof(FieldSlot) * static_cast<std::size_t>(type->fieldCount));
    try {
        for (std::int32_t i = 0; i < type->fieldCount; ++i) {
            if (fieldTypes[i]->kind != kKindVector) continue;
            const auto* vector = reinterpret_cast<const VectorType*>(fieldTypes[i]);
            const std::int64_t count = vector->count < 0 ? 0 : vector->count;
            slots[i].vector = allocateTracked(static_cast<std::size_t>(count) * elementSize(vector->element->kind));
        }
    } catch (...) {
        for (std::int32_t i = 0; i < type->fieldCount; ++i)
            if (fieldTypes[i]->kind == kKindVector) freeTracked(slots[i].vector);
        std::memset(slots, 0, sizeof(FieldSlot) * static_cast<std::size_t>(type->fieldCount));
        throw;
    }
    // Moved to the end of the used list, so the list walks in creation order unless relinked.
    unlink(o);
    o->type = type;
    o->refCount = 1;
    o->fields = slots;
    linkBefore(&type->used, o);
    ++objectStats().active;
    ++objectStats().unreleased;
    return o;
}

// The object becomes dead (fields null) but stays in the used list until its last reference goes.
// The creation reference drops here, and variables that still hold the object keep it linked.
void kxObjDelete(ObjectHeader* o) {
    if (!o || !o->alive()) return;
    releaseFields(o);
    ObjectTables& t = tables();
    if (auto it = t.handleOf.find(o); it != t.handleOf.end()) {
        t.byHandle.erase(it->second);
        t.handleOf.erase(it);
    }
    o->fields = nullptr;
    --objectStats().active;
    dropReference(o);
}

void kxObjDeleteEach(ProgramType* type) {
    ensureLists(type);
    // Keep a reference to the current object so the walk can go on from it
    // even when deleting it releases its memory.
    ObjectHeader* current = nullptr;
    for (std::int32_t more = kxObjEachFirst(&current, type); more; more = kxObjEachNext(&current))
        kxObjDelete(current);
}

void kxObjRelease(ObjectHeader* o) {
    if (o) dropReference(o);
}

// The new object is counted before the old one is dropped, so storing the object a slot already
// holds never lets its count reach zero.
void kxObjStore(ObjectHeader** slot, ObjectHeader* o) {
    if (o) ++o->refCount;
    ObjectHeader* old = *slot;
    *slot = o;
    if (old) dropReference(old);
}

// Dead objects have null fields, so a deleted object compares equal to null; 0 means same and 1
// means different.
std::int32_t kxObjCompare(ObjectHeader* a, ObjectHeader* b) {
    const FieldSlot* fa = a ? a->fields : nullptr;
    const FieldSlot* fb = b ? b->fields : nullptr;
    return fa == fb ? 0 : 1;
}

ObjectHeader* kxObjNext(ObjectHeader* o) { return aliveAfter(o); }

ObjectHeader* kxObjPrev(ObjectHeader* o) { return aliveBefore(o); }

ObjectHeader* kxObjFirst(ProgramType* type) {
    ensureLists(type);
    return aliveAfter(&type->used);
}

ObjectHeader* kxObjLast(ProgramType* type) {
    ensureLists(type);
    return aliveBefore(&type->used);
}

ObjectHeader* kxObjInsBefore(ObjectHeader* o, ObjectHeader* target) {
    // Inserting an object next to itself does nothing; otherwise o is unlinked from where it is
    // and relinked beside target.
    if (o == target) return o;
    unlink(o);
    linkBefore(target, o);
    return o;
}

ObjectHeader* kxObjInsAfter(ObjectHeader* o, ObjectHeader* target) {
    if (o == target) return o;
    unlink(o);
    linkAfter(target, o);
    return o;
}

std::int32_t kxObjEachFirst(ObjectHeader** variable, ProgramType* type) {
    return storeCounted(variable, kxObjFirst(type));
}

std::int32_t kxObjEachNext(ObjectHeader** variable) { return storeCounted(variable, aliveAfter(*variable)); }

// Unlike kxObjEachFirst, these store without touching reference counts, so the slot holds no
// reference.
std::int32_t kxObjEachFirst2(ObjectHeader** slot, ProgramType* type) {
    *slot = kxObjFirst(type);
    return *slot ? 1 : 0;
}

std::int32_t kxObjEachNext2(ObjectHeader** slot) {
    *slot = aliveAfter(*slot);
    return *slot ? 1 : 0;
}

RuntimeString* kxObjToStr(ObjectHeader* o) {
    std::string text;
    appendObjectText(text, o);
    return newString(text);
}

// Handles are handed out lazily, one per object for its life; null or dead objects give 0.
std::int32_t kxObjToHandle(ObjectHeader* o) {
    if (!o || !o->alive()) return 0;
    ObjectTables& t = tables();
    if (auto it = t.handleOf.find(o); it != t.handleOf.end()) return it->second;
    const std::int32_t handle = ++t.handleCounter;
    t.byHandle.emplace(handle, o);
    t.handleOf.emplace(o, handle);
    return handle;
}

// A handle of a deleted object, or one belonging to another type, gives null.
ObjectHeader* kxObjFromHandle(std::int32_t handle, ProgramType* type) {
    ObjectTables& t = tables();
    auto it = t.byHandle.find(handle);
    if (it == t.byHandle.end() || it->second->type != type) return nullptr;
    return it->second;
}

void kxNullObjEx() { raiseRuntimeError("Object does not exist"); }

}  // extern "C"

void linkObjectRoutines(Registrar& r) {
    // Compiled code finds the basic descriptors by these names as data, not as routines.
    r.data("_kxIntType", &g_intType);
    r.data("_kxFltType", &g_floatType);
    r.data("_kxStrType", &g_stringType);
    r.data("_kxCStrType", &g_cstringType);
    TRELM_ROUTINE(r, "_kxObjNew", kxObjNew);
    TRELM_ROUTINE(r, "_kxObjDelete", kxObjDelete);
    TRELM_ROUTINE(r, "_kxObjDeleteEach", kxObjDeleteEach);
    TRELM_ROUTINE(r, "_kxObjRelease", kxObjRelease);
    TRELM_ROUTINE(r, "_kxObjStore", kxObjStore);
    TRELM_ROUTINE(r, "_kxObjCompare", kxObjCompare);
    TRELM_ROUTINE(r, "_kxObjNext", kxObjNext);
    TRELM_ROUTINE(r, "_kxObjPrev", kxObjPrev);
    TRELM_ROUTINE(r, "_kxObjFirst", kxObjFirst);
    TRELM_ROUTINE(r, "_kxObjLast", kxObjLast);
    TRELM_ROUTINE(r, "_kxObjInsBefore", kxObjInsBefore);
    TRELM_ROUTINE(r, "_kxObjInsAfter", kxObjInsAfter);
    TRELM_ROUTINE(r, "_kxObjEachFirst", kxObjEachFirst);
    TRELM_ROUTINE(r, "_kxObjEachNext", kxObjEachNext);
    TRELM_ROUTINE(r, "_kxObjEachFirst2", kxObjEachFirst2);
    TRELM_ROUTINE(r, "_kxObjEachNext2", kxObjEachNext2);
    TRELM_ROUTINE(r, "_kxObjToStr", kxObjToStr);
    TRELM_ROUTINE(r, "_kxObjToHandle", kxObjToHandle);
    TRELM_ROUTINE(r, "_kxObjFromHandle", kxObjFromHandle);
    TRELM_ROUTINE(r, "_kxNullObjEx", kxNullObjEx);
}

// This only stops resetObjects from writing into the descriptor; its blocks stay in the block
// list.
void forgetProgramType(ProgramType* type) { tables().types.erase(type); }

// Sentinels are reset before the blocks are freed, since their lists point into those blocks;
// types whose descriptor was forgotten are not touched. Counters and handles start again from
// zero.
void resetObjects() {
    ObjectTables& t = tables();
    for (ProgramType* type : t.types) {
        makeEmpty(type->used);
        makeEmpty(type->free);
    }
    for (void* block : t.blocks) ::operator delete(block);
    t.blocks.clear();
    t.types.clear();
    t.byHandle.clear();
    t.handleOf.clear();
    t.handleCounter = 0;
    t.textDepth = 0;
    t.textRoot = nullptr;
    objectStats() = {};
}

}  // namespace trelm
