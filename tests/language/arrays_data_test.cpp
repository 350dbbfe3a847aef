/*
 * Checks dimensioned arrays, fixed-size vectors and DATA reading, each test inside a freshly
 * created language support that restart destroys and recreates. An array is an ArrayDescriptor
 * followed in memory by its extents: kxDimArray turns the declared bounds into running element
 * counts and allocates zeroed storage, and kxUndimArray frees that storage together with the
 * strings and objects held in it. kxVecAlloc and kxVecFree do the same for a vector of fixed size.
 * A DATA table is a run of DataEntry ended by a kDataEnd entry; kxRestore sets the read position
 * and each kxRead call converts the next entry to the kind it asks for.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "language/arrays.hpp"
#include "language/language_test_support.hpp"
#include "language/objects.hpp"
#include "language/object_stats.hpp"
#include "language/runtime_string.hpp"

namespace trelm {
namespace {

// An array descriptor with room for its extents, as compiled code lays it out.
template <int N>
struct Array {
    // The extents must follow d directly, because kxDimArray rewrites them in place through the
    // descriptor, and N must match the dimension count the descriptor declares.
    ArrayDescriptor d;
    std::int32_t extents[N];
};

class Arrays : public test::LanguageSupport {};

TEST_F(Arrays, DimTurnsBoundsIntoRunningProductsOfZeroedElements) {
    // A bound of 10 gives 11 elements, 0 to 10, and that count replaces the bound in the extent.
    Array<1> one{{nullptr, kKindInt, 1}, {10}};
    kxDimArray(&one.d);
    EXPECT_EQ(one.extents[0], 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(static_cast<std::int32_t*>(one.d.data)[i], 0);

    // Extents become running products: bounds 2 and 3 give 3 elements in the first dimension, then
    // 3 * 4 = 12 in all.
    Array<2> two{{nullptr, kKindFloat, 2}, {2, 3}};
    kxDimArray(&two.d);
    EXPECT_EQ(two.extents[0], 3);
    EXPECT_EQ(two.extents[1], 12);
    static_cast<float*>(two.d.data)[11] = 1.0f;  // the last element exists

    // A bound of -1 gives 0 elements, and undimensioning that empty array still leaves data null.
    Array<1> empty{{nullptr, kKindInt, 1}, {-1}};
    kxDimArray(&empty.d);
    EXPECT_EQ(empty.extents[0], 0);
    kxUndimArray(&empty.d);
    EXPECT_EQ(empty.d.data, nullptr);

    // Bounds of 2^20 each ask for about 2^40 elements, which cannot be allocated: the
    // std::bad_alloc reaches the caller and data stays null.
    Array<2> huge{{nullptr, kKindInt, 2}, {1 << 20, 1 << 20}};
    EXPECT_THROW(kxDimArray(&huge.d), std::bad_alloc);
    EXPECT_EQ(huge.d.data, nullptr);
}

TEST_F(Arrays, UndimReleasesStringsAndObjects) {
    Array<1> never{{nullptr, kKindString, 1}, {4}};
    kxUndimArray(&never.d);  // never dimensioned: nothing happens
    EXPECT_EQ(never.extents[0], 4);

    Array<1> strings{{nullptr, kKindString, 1}, {4}};
    kxDimArray(&strings.d);
    auto** s = static_cast<RuntimeString**>(strings.d.data);
    const int before = liveStringCount();
    // A bound of 4 gives 5 slots, so index 4 is the last; undimensioning releases both strings and
    // the live count returns to its earlier value.
    s[0] = newString("a");
    s[4] = newString("b");
    kxUndimArray(&strings.d);
    EXPECT_EQ(liveStringCount(), before);
    EXPECT_EQ(strings.d.data, nullptr);

    TypeDescriptor intType{kKindInt};
    test::TestType t({&intType});
    Array<1> objects{{nullptr, kKindObject, 1}, {2}};
    kxDimArray(&objects.d);
    ObjectHeader* o = kxObjNew(t);
    // The array slot takes a second reference, so the delete leaves the object unreleased until
    // undimensioning drops that reference.
    kxObjStore(&static_cast<ObjectHeader**>(objects.d.data)[1], o);
    kxObjDelete(o);
    EXPECT_EQ(objectStats().unreleased, 1);
    kxUndimArray(&objects.d);
    EXPECT_EQ(objectStats().unreleased, 0);
}

TEST_F(Arrays, VectorsAreZeroedAndReleaseTheirElements) {
    TypeDescriptor stringType{kKindString};
    VectorType v{kKindVector, 3, &stringType};
    // The vector holds v's 3 elements of its element type, zeroed so that string slots start null;
    // kxVecFree releases the string stored at index 2.
    auto** elements = static_cast<RuntimeString**>(kxVecAlloc(&v));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(elements[i], nullptr);
    const int before = liveStringCount();
    elements[2] = newString("x");
    kxVecFree(elements, &v);
    EXPECT_EQ(liveStringCount(), before);
}

TEST_F(Arrays, LeftoversAreFreedWhenTheRunEnds) {
    Array<1> kept{{nullptr, kKindString, 1}, {3}};
    kxDimArray(&kept.d);
    static_cast<RuntimeString**>(kept.d.data)[0] = newString("global");
    // restart frees an array left dimensioned, nulls its data pointer and releases its strings, so
    // no live string remains.
    restart();
    EXPECT_EQ(kept.d.data, nullptr);
    EXPECT_EQ(liveStringCount(), 0);
}

TEST_F(Arrays, BoundsErrorsAreRuntimeErrors) {
    // Each raise comes back as the message of a runtime error, and the two bounds checks carry
    // different messages.
    EXPECT_EQ(test::errorOf([] { kxArrayBoundsEx(); }), "Array index out of bounds");
    EXPECT_EQ(test::errorOf([] { kxVecBoundsEx(); }), "Trelm array index out of bounds");
}

class Data : public test::LanguageSupport {
protected:
    // entry is overloaded by argument type, so entry(7), entry(2.9f) and entry("12abc") build the
    // int, float and text kinds.
    static DataEntry entry(std::int32_t i) { return {kDataInt, 0, {.i = i}}; }
    static DataEntry entry(float f) {
        DataEntry e{kDataFloat, 0, {}};
        e.f = f;
        return e;
    }
    static DataEntry entry(const char* text) {
        DataEntry e{kDataText, 0, {}};
        e.text = text;
        return e;
    }
    static DataEntry end() { return {kDataEnd, 0, {}}; }
};

TEST_F(Data, ReadsConvertEveryKindToTheAskedOne) {
    // The reads below take this table in order: floats truncate toward zero (2.9 to 2, -2.9 to
    // -2), "12abc" reads as 12 or 12.0, and -3 and 1e9 turn into the texts "-3" and "1.e+009".
    const DataEntry table[] = {entry(7), entry(2.9f), entry(-2.9f), entry("12abc"),
                               entry(7), entry(2.5f), entry("12abc"),
                               entry(-3), entry(1e9f), entry("text"), end()};
    kxRestore(table);
    EXPECT_EQ(kxReadInt(), 7);
    EXPECT_EQ(kxReadInt(), 2);
    EXPECT_EQ(kxReadInt(), -2);
    EXPECT_EQ(kxReadInt(), 12);
    EXPECT_EQ(kxReadFloat(), 7.0f);
    EXPECT_EQ(kxReadFloat(), 2.5f);
    EXPECT_EQ(kxReadFloat(), 12.0f);
    EXPECT_EQ(takeString(kxReadStr()), "-3");
    EXPECT_EQ(takeString(kxReadStr()), "1.e+009");
    EXPECT_EQ(takeString(kxReadStr()), "text");
}

TEST_F(Data, OutOfDataStaysUntilRestored) {
    const DataEntry table[] = {entry(1), entry(2), end()};
    kxRestore(table);
    EXPECT_EQ(kxReadInt(), 1);
    EXPECT_EQ(kxReadInt(), 2);
    // Once the end entry is reached, reads of every kind raise this error until kxRestore moves
    // the position back into the table; restoring at &table[1] resumes at the second entry.
    EXPECT_EQ(test::errorOf([] { kxReadInt(); }), "Out of data");
    EXPECT_EQ(test::errorOf([] { kxReadStr(); }), "Out of data");
    kxRestore(&table[1]);  // a label on the second entry
    EXPECT_EQ(kxReadInt(), 2);

    // The same error comes twice, so a read never moves past an entry whose kind it rejects;
    // moving on would have reached the end entry and given Out of data.
    DataEntry bad[] = {{3, 0, {.i = 0}}, end()};
    kxRestore(bad);
    EXPECT_EQ(test::errorOf([] { kxReadFloat(); }), "Bad data type");
    EXPECT_EQ(test::errorOf([] { kxReadFloat(); }), "Bad data type");

    restart();  // a new run has no DATA pointer until it restores one
    EXPECT_EQ(test::errorOf([] { kxReadInt(); }), "Out of data");
}

}  // namespace
}  // namespace trelm
