/*
 * Runtime side of global arrays, fixed-size vectors and DATA reading. kxDimArray turns each
 * descriptor's bounds into running element counts, allocates tracked memory and records the
 * descriptor. kxUndimArray releases the elements' strings and objects before freeing that memory.
 * The Read routines take entries from the DATA pointer that kxRestore sets, converting between
 * int, float and text as the caller asks. resetArrays only forgets the descriptors and the
 * pointer; the tracked memory itself is freed afterwards by the library's teardown.
 */
#include "language/arrays.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_set>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/numbers.hpp"
#include "language/objects.hpp"
#include "language/runtime_string.hpp"
#include "language/tracked_memory.hpp"

namespace trelm {

namespace {

// Descriptors dimensioned during the run, so their memory can be taken back
// when it ends even if the program never undimensions them.
std::unordered_set<ArrayDescriptor*>& dimensioned() {
    static std::unordered_set<ArrayDescriptor*> set;
    return set;
}

// Next DATA entry to read; it stays null until kxRestore runs, so a Read before any Restore raises
// "Out of data".
const DataEntry* g_dataPointer = nullptr;

std::int64_t elementCount(ArrayDescriptor* array) {
    // After kxDimArray the last extent is the product of all sizes, which is the total count:
    // bounds 3 and 4 become extents 4 and 20, so there are 20 elements.
    return array->dimensions > 0 ? array->extents()[array->dimensions - 1] : 0;
}

// The entry under the DATA pointer, which then moves on.
const DataEntry& nextEntry() {
    const DataEntry* entry = g_dataPointer;
    if (!entry || entry->kind == kDataEnd) raiseRuntimeError("Out of data");
    if (entry->kind != kDataInt && entry->kind != kDataFloat && entry->kind != kDataText)
        raiseRuntimeError("Bad data type");
    ++g_dataPointer;
    return *entry;
}

}  // namespace

extern "C" {

std::int32_t kxDimArray(ArrayDescriptor* array) {
    // Bounds become sizes (a bound below -1 is an empty dimension), then
    // running products; an array too large for 32-bit indices cannot exist.
    std::int32_t* extents = array->extents();
    std::int64_t product = 1;
    for (std::int32_t i = 0; i < array->dimensions; ++i) {
        const std::int64_t size = std::max<std::int64_t>(std::int64_t{extents[i]} + 1, 0);
        product *= size;
        // Checking after every factor keeps the 64-bit product from overflowing, since each factor
        // is at most 2^31 and the previous product at most INT32_MAX.
        if (product > INT32_MAX) throw std::bad_alloc();
    }
    product = 1;
    // Second pass: extents[i] becomes the product of sizes 0..i, which is what elementCount reads
    // back.
    for (std::int32_t i = 0; i < array->dimensions; ++i) {
        product *= std::max<std::int64_t>(std::int64_t{extents[i]} + 1, 0);
        extents[i] = static_cast<std::int32_t>(product);
    }
    array->data = allocateTracked(static_cast<std::size_t>(product) * elementSize(array->kind));
    dimensioned().insert(array);
    return 0;
}

void kxUndimArray(ArrayDescriptor* array) {
    // A descriptor never dimensioned, or already undimensioned, is left alone.
    if (!array->data) return;
    releaseElements(array->data, array->kind, elementCount(array));
    freeTracked(array->data);
    array->data = nullptr;
    dimensioned().erase(array);
}

void kxArrayBoundsEx() { raiseRuntimeError("Array index out of bounds"); }

void* kxVecAlloc(VectorType* type) {
    // A negative count is treated as zero elements.
    const std::int64_t count = type->count < 0 ? 0 : type->count;
    return allocateTracked(static_cast<std::size_t>(count) * elementSize(type->element->kind));
}

void kxVecFree(void* elements, VectorType* type) {
    if (!elements) return;
    releaseElements(elements, type->element->kind, type->count);
    freeTracked(elements);
}

void kxVecBoundsEx() { raiseRuntimeError("Trelm array index out of bounds"); }

void kxRestore(const DataEntry* entry) { g_dataPointer = entry; }

std::int32_t kxReadInt() {
    const DataEntry& e = nextEntry();
    switch (e.kind) {
        case kDataInt: return e.i;
        // Truncates toward zero, so 2.7 reads as 2 and -2.7 as -2; NaN or an out-of-range value
        // gives the smallest int.
        case kDataFloat: return truncateToInt(e.f);
        default: return textToInt(e.text ? e.text : "");
    }
}

float kxReadFloat() {
    const DataEntry& e = nextEntry();
    switch (e.kind) {
        case kDataInt: return static_cast<float>(e.i);
        case kDataFloat: return e.f;
        default: return textToFloat(e.text ? e.text : "");
    }
}

RuntimeString* kxReadStr() {
    const DataEntry& e = nextEntry();
    switch (e.kind) {
        case kDataInt: return newString(intToText(e.i));
        case kDataFloat: return newString(floatToText(e.f));
        default: return newString(e.text ? e.text : "");
    }
}

}  // extern "C"

void linkArrayRoutines(Registrar& r) {
    TRELM_ROUTINE(r, "_kxDimArray", kxDimArray);
    TRELM_ROUTINE(r, "_kxUndimArray", kxUndimArray);
    TRELM_ROUTINE(r, "_kxArrayBoundsEx", kxArrayBoundsEx);
    TRELM_ROUTINE(r, "_kxVecAlloc", kxVecAlloc);
    TRELM_ROUTINE(r, "_kxVecFree", kxVecFree);
    TRELM_ROUTINE(r, "_kxVecBoundsEx", kxVecBoundsEx);
    TRELM_ROUTINE(r, "_kxRestore", kxRestore);
    TRELM_ROUTINE(r, "_kxReadInt", kxReadInt);
    TRELM_ROUTINE(r, "_kxReadFloat", kxReadFloat);
    TRELM_ROUTINE(r, "_kxReadStr", kxReadStr);
}

void resetArrays() {
    // Only the pointers are cleared; the tracked memory goes with freeAllTracked, which the
    // library's teardown calls right after this.
    for (ArrayDescriptor* array : dimensioned()) array->data = nullptr;
    dimensioned().clear();
    g_dataPointer = nullptr;
}

}  // namespace trelm
