/*
 * Checks program objects through their kx functions. Each program type heads two circular lists
 * with sentinel headers, used for live objects in creation order and free for unused blocks;
 * kxObjNew takes a block from free, appends it to used and gives it one reference. kxObjStore adds
 * and drops references, and kxObjDelete unlinks an object and frees its fields, but its block goes
 * back to the free list only when the last reference goes. objectStats counts active objects,
 * those still listed, and unreleased ones, those whose blocks have not returned to the free list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/language_test_support.hpp"
#include "language/object_stats.hpp"
#include "language/objects.hpp"
#include "language/runtime_string.hpp"

namespace trelm {
namespace {

using test::TestType;

// Field descriptors shared by every test, whose TestType layouts point at them.
TypeDescriptor intType{kKindInt};
TypeDescriptor floatType{kKindFloat};
TypeDescriptor stringType{kKindString};
TypeDescriptor objectType{kKindObject};

std::string textOf(ObjectHeader* o) { return takeString(kxObjToStr(o)); }

// Follows the used list from kxObjFirst until kxObjNext gives null; walkBack goes the same way
// from kxObjLast.
std::vector<ObjectHeader*> walk(ProgramType* type) {
    std::vector<ObjectHeader*> out;
    for (ObjectHeader* o = kxObjFirst(type); o; o = kxObjNext(o)) out.push_back(o);
    return out;
}

std::vector<ObjectHeader*> walkBack(ProgramType* type) {
    std::vector<ObjectHeader*> out;
    for (ObjectHeader* o = kxObjLast(type); o; o = kxObjPrev(o)) out.push_back(o);
    return out;
}

class Objects : public test::LanguageSupport {};

TEST_F(Objects, ListsKeepCreationOrderAndMoveObjects) {
    TestType t({&intType});
    ObjectHeader* a = kxObjNew(t);
    ObjectHeader* b = kxObjNew(t);
    ObjectHeader* c = kxObjNew(t);
    EXPECT_EQ(walk(t), (std::vector{a, b, c}));
    // kxObjInsBefore moves c in front of a and returns c; kxObjInsAfter(c, b) then puts c back
    // after b.
    EXPECT_EQ(kxObjInsBefore(c, a), c);
    EXPECT_EQ(walk(t), (std::vector{c, a, b}));
    EXPECT_EQ(walkBack(t), (std::vector{b, a, c}));
    kxObjInsAfter(c, b);
    EXPECT_EQ(walk(t), (std::vector{a, b, c}));
    kxObjInsAfter(a, a);  // the same object: nothing moves
    EXPECT_EQ(walk(t), (std::vector{a, b, c}));
    // A new object's fields pointer points at its own slots, and it starts with one reference.
    EXPECT_EQ(a->fields, a->slots());
    EXPECT_EQ(a->refCount, 1);
    EXPECT_EQ(objectStats().active, 3);
    EXPECT_EQ(objectStats().unreleased, 3);
}

TEST_F(Objects, DeletedObjectStaysUntilItsLastReferenceGoes) {
    TestType t({&intType, &stringType});
    ObjectHeader* held = nullptr;
    ObjectHeader* o = kxObjNew(t);
    ObjectHeader* other = kxObjNew(t);
    o->slots()[1].s = newString("text");
    const int strings = liveStringCount();
    // Storing into held adds the second reference.
    kxObjStore(&held, o);
    EXPECT_EQ(o->refCount, 2);

    kxObjDelete(o);
    EXPECT_EQ(liveStringCount(), strings - 1);  // its string went with it
    EXPECT_EQ(walk(t), (std::vector{other}));
    // A deleted object compares equal to null even while held, and a live one compares unequal to
    // null.
    EXPECT_EQ(kxObjCompare(held, nullptr), 0);
    EXPECT_EQ(kxObjCompare(other, nullptr), 1);
    EXPECT_EQ(kxObjCompare(other, other), 0);
    EXPECT_EQ(objectStats().active, 1);
    // One active object, other, but two unreleased, since held still keeps o's block.
    EXPECT_EQ(objectStats().unreleased, 2);
    kxObjDelete(o);  // deleting twice changes nothing
    EXPECT_EQ(objectStats().active, 1);

    kxObjStore(&held, nullptr);
    EXPECT_EQ(objectStats().unreleased, 1);
    // The released block is reused by the next creation of the type only
    // after the blocks that were free before it.
    EXPECT_EQ(t.get()->free.prev, o);
}

TEST_F(Objects, HandlesAreSerialAndNeverReused) {
    TestType t({&intType});
    TestType u({&intType});
    ObjectHeader* a = kxObjNew(t);
    ObjectHeader* b = kxObjNew(t);
    EXPECT_EQ(kxObjToHandle(nullptr), 0);
    // Handles are numbered from 1 when first asked for: b is asked first and gets 1, a gets 2, and
    // asking again returns the same number.
    EXPECT_EQ(kxObjToHandle(b), 1);
    EXPECT_EQ(kxObjToHandle(a), 2);
    EXPECT_EQ(kxObjToHandle(b), 1);
    EXPECT_EQ(kxObjFromHandle(1, t), b);
    EXPECT_EQ(kxObjFromHandle(1, u), nullptr);  // right handle, other type
    EXPECT_EQ(kxObjFromHandle(7, t), nullptr);

    kxObjDelete(b);
    EXPECT_EQ(kxObjFromHandle(1, t), nullptr);
    ObjectHeader* held = nullptr;
    kxObjStore(&held, a);
    kxObjDelete(a);
    EXPECT_EQ(kxObjToHandle(held), 0);  // a deleted object has no handle
    kxObjStore(&held, nullptr);
    // Handles 1 and 2 are gone, yet the next object gets 3.
    EXPECT_EQ(kxObjToHandle(kxObjNew(t)), 3);
}

TEST_F(Objects, TextShowsFieldsRootNullAndDepthCut) {
    TestType t({&intType, &floatType, &stringType, &objectType});
    ObjectHeader* o = kxObjNew(t);
    o->slots()[0].i = 3;
    o->slots()[1].f = 1.5f;
    o->slots()[2].s = newString("hi");
    // Fields print in order: the int, the float, the quoted string and a null object as [NULL].
    EXPECT_EQ(textOf(o), "[3,1.5,\"hi\",[NULL]]");
    EXPECT_EQ(textOf(nullptr), "[NULL]");

    // An object reached again from its own field prints as [ROOT] instead of recursing.
    kxObjStore(&o->slots()[3].o, o);  // a field pointing back at the object
    EXPECT_EQ(textOf(o), "[3,1.5,\"hi\",[ROOT]]");
    kxObjStore(&o->slots()[3].o, nullptr);

    // A chain of ten objects, each holding the next.
    TestType chain({&objectType});
    std::vector<ObjectHeader*> links;
    for (int i = 0; i < 10; ++i) links.push_back(kxObjNew(chain));
    for (int i = 0; i < 9; ++i) kxObjStore(&links[i]->slots()[0].o, links[i + 1]);
    // Eight opening brackets: the text goes only eight objects deep and shows the cut as "....".
    std::string expected = "[[[[[[[[....]]]]]]]]";
    EXPECT_EQ(textOf(links[0]), expected);
    // After a cut the depth is back to zero: the same text again.
    EXPECT_EQ(textOf(links[0]), expected);
    // The last link's field is null, giving its brackets around [NULL].
    EXPECT_EQ(textOf(links[9]), "[[NULL]]");
}

TEST_F(Objects, VectorFieldsAreZeroedAndReleaseTheirStrings) {
    VectorType strings{kKindVector, 4, &stringType};
    VectorType ints{kKindVector, 3, &intType};
    TestType t({reinterpret_cast<TypeDescriptor*>(&strings), reinterpret_cast<TypeDescriptor*>(&ints)});
    ObjectHeader* o = kxObjNew(t);
    auto** elements = static_cast<RuntimeString**>(o->slots()[0].vector);
    auto* numbers = static_cast<std::int32_t*>(o->slots()[1].vector);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(elements[i], nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(numbers[i], 0);
    EXPECT_EQ(textOf(o), "[???,???]");
    const int before = liveStringCount();
    elements[1] = newString("a");
    elements[3] = newString("b");
    // Deleting the object releases the strings held in its vector.
    kxObjDelete(o);
    EXPECT_EQ(liveStringCount(), before);
}

TEST_F(Objects, EachLoopsHoldTheirObjectSoDeletingItIsSafe) {
    TestType t({&intType});
    for (int i = 0; i < 5; ++i) kxObjNew(t)->slots()[0].i = i;
    std::vector<int> seen;
    ObjectHeader* var = nullptr;
    // The counted loop stores each object into var with its own reference, hence the count of 2,
    // so deleting it in the body still lets the walk go on; var ends null. Deleting 0, 2 and 4
    // leaves 2 active, and those three are released once the loop drops them.
    for (int more = kxObjEachFirst(&var, t); more; more = kxObjEachNext(&var)) {
        seen.push_back(var->slots()[0].i);
        EXPECT_EQ(var->refCount, 2);
        if (var->slots()[0].i % 2 == 0) kxObjDelete(var);
    }
    EXPECT_EQ(var, nullptr);
    EXPECT_EQ(seen, (std::vector{0, 1, 2, 3, 4}));
    EXPECT_EQ(objectStats().active, 2);
    EXPECT_EQ(objectStats().unreleased, 2);

    // The uncounted loop leaves reference counts alone.
    ObjectHeader* slot = nullptr;
    int count = 0;
    // The uncounted loop visits the two survivors holding only their own reference.
    for (int more = kxObjEachFirst2(&slot, t); more; more = kxObjEachNext2(&slot)) {
        EXPECT_EQ(slot->refCount, 1);
        ++count;
    }
    EXPECT_EQ(count, 2);
}

TEST_F(Objects, DeleteEachLeavesReferencedObjectsUnreleased) {
    TestType t({&intType});
    TestType other({&intType});
    ObjectHeader* held = nullptr;
    kxObjNew(t);
    kxObjStore(&held, kxObjNew(t));
    kxObjNew(t);
    kxObjNew(other);
    // Every object of t is deleted; the held one stays unreleased and the other type's object
    // stays active, giving 1 active and 2 unreleased.
    kxObjDeleteEach(t);
    EXPECT_EQ(kxObjFirst(t), nullptr);
    EXPECT_EQ(objectStats().active, 1);  // only the other type's
    EXPECT_EQ(objectStats().unreleased, 2);
    kxObjStore(&held, nullptr);
    EXPECT_EQ(objectStats().unreleased, 1);
}

TEST_F(Objects, PoolsGrowByBlocksAndReuseReleasedObjects) {
    TestType t({&intType, &intType});
    std::vector<ObjectHeader*> made;
    for (int i = 0; i < 600; ++i) made.push_back(kxObjNew(t));
    // 600 objects take two blocks of 512: 424 are still free.
    int free = 0;
    // Counts the free list by going from the sentinel's next round to the sentinel itself.
    for (ObjectHeader* p = t.get()->free.next; p != &t.get()->free; p = p->next) ++free;
    EXPECT_EQ(free, 1024 - 600);
    // Nothing else holds these objects, so each delete returns its block and all 1024 are free
    // again.
    for (ObjectHeader* o : made) kxObjDelete(o);
    free = 0;
    for (ObjectHeader* p = t.get()->free.next; p != &t.get()->free; p = p->next) ++free;
    EXPECT_EQ(free, 1024);
    EXPECT_EQ(objectStats().unreleased, 0);
}

TEST_F(Objects, NullObjectRaises) {
    EXPECT_EQ(test::errorOf([] { kxNullObjEx(); }), "Object does not exist");
}

TEST_F(Objects, ResetEmptiesTheListsOfEveryTypeUsed) {
    TestType t({&stringType});
    kxObjNew(t)->slots()[0].s = newString("kept by the object");
    // restart empties both lists of a type in use and releases strings held in fields, and the
    // next object's handle is 1 again.
    restart();
    EXPECT_EQ(kxObjFirst(t), nullptr);
    EXPECT_EQ(t.get()->free.next, &t.get()->free);
    EXPECT_EQ(objectStats().active, 0);
    EXPECT_EQ(liveStringCount(), 0);
    EXPECT_EQ(kxObjToHandle(kxObjNew(t)), 1);
}

}  // namespace
}  // namespace trelm
