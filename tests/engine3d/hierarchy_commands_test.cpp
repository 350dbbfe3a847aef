// The scene tree through the commands: creating, naming, relinking, copying
// and freeing entities, and the errors bad handles raise.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/camera.hpp"
#include "engine3d/light.hpp"
#include "engine3d/object.hpp"
#include "engine3d/scene_fixture.hpp"

namespace trelm {
namespace {

using test::errorOf;
using test::localAngles;
using test::localPosition;
using test::matrixRow;
using test::near;
using test::place;
using test::worldAngles;
using test::worldPosition;
using e3d::Vec3;
using EntityHierarchy = test::Scene;

std::vector<std::int32_t> children(std::int32_t e) {
    std::vector<std::int32_t> list;
    for (std::int32_t i = 1; i <= CountChildren(e); ++i) list.push_back(GetChild(e, i));
    return list;
}

std::vector<std::string> childNames(std::int32_t e) {
    std::vector<std::string> names;
    for (std::int32_t c : children(e)) names.push_back(EntityName(c));
    return names;
}

// Handles come back from GetChild at indices 1 to CountChildren, in the order the children were
// created, and a root reports parent 0.
TEST_F(EntityHierarchy, ChildrenAreCountedAndIndexedFromOneInCreationOrder) {
    const std::int32_t p = CreatePivot();
    const std::int32_t a = CreatePivot(p), b = CreatePivot(p), c = CreatePivot(p);
    EXPECT_EQ(CountChildren(p), 3);
    EXPECT_EQ(children(p), (std::vector<std::int32_t>{a, b, c}));
    EXPECT_EQ(GetParent(b), p);
    EXPECT_EQ(GetParent(p), 0);
    EXPECT_EQ(CountChildren(a), 0);
    // An index of 0, one past the count, a negative number or a far larger one gives handle 0
    // rather than raising an error.
    for (std::int32_t outside : {0, 4, -1, 1000}) EXPECT_EQ(GetChild(p, outside), 0) << outside;
    EXPECT_EQ(GetChild(a, 1), 0);
}

// FindChild tests the starting entity before its children, then searches depth-first, so a's
// subtree is searched before its sibling b and the first "x" found is ax.
TEST_F(EntityHierarchy, FindChildSearchesDepthFirstFromTheEntityItself) {
    const std::int32_t root = namedPivot("root");
    const std::int32_t a = namedPivot("a", root);
    const std::int32_t ax = namedPivot("x", a);
    const std::int32_t b = namedPivot("b", root);
    const std::int32_t bx = namedPivot("x", b);
    struct Case {
        std::int32_t from;
        std::string name;
        std::int32_t found;
    };
    // Only whole names of the same case match: "X", the prefix "roo", the longer "roots" and the
    // empty name each find 0.
    for (const Case& c : std::vector<Case>{{root, "root", root},
                                           {root, "x", ax},  // a's subtree comes before b
                                           {b, "x", bx},
                                           {b, "b", b},
                                           {a, "b", 0},  // not in a's subtree
                                           {root, "X", 0},
                                           {root, "roo", 0},
                                           {root, "roots", 0},
                                           {root, "", 0}})
        EXPECT_EQ(FindChild(c.from, c.name), c.found) << c.name;
}

// A new entity's name is empty, and bytes above 127 are stored and returned unchanged.
TEST_F(EntityHierarchy, NamesAndClasses) {
    const std::int32_t e = CreatePivot();
    EXPECT_EQ(EntityName(e), "");
    NameEntity(e, "Marble \xE9 1");
    EXPECT_EQ(EntityName(e), "Marble \xE9 1");
    EXPECT_EQ(EntityClass(e), "Pivot");
    // The camera and light are inserted straight into world_ with no parent, and handle() gives
    // the number the commands take.
    const std::int32_t camera = world_.insert(std::make_unique<e3d::Camera>(0, 0, 64, 48), nullptr).handle();
    const std::int32_t light = world_.insert(std::make_unique<e3d::Light>(nullptr, 1), nullptr).handle();
    EXPECT_EQ(EntityClass(camera), "Camera");
    EXPECT_EQ(EntityClass(light), "Light");
    // Kinds without a copy of their own copy as plain objects.
    EXPECT_EQ(EntityClass(CopyEntity(camera)), "Pivot");
    EXPECT_EQ(EntityClass(CopyEntity(light)), "Pivot");
}

// EntityOrder stores its value in the object's order field, and a pivot is refused with its own
// message.
TEST_F(EntityHierarchy, EntityOrderIsForModelsAndCameras) {
    const std::int32_t camera = world_.insert(std::make_unique<e3d::Camera>(0, 0, 64, 48), nullptr).handle();
    EntityOrder(camera, -3);
    EXPECT_EQ(world_.find(camera)->asObject()->order, -3);
    EXPECT_EQ(errorOf([] { EntityOrder(CreatePivot(), 1); }), "Entity is not a model or camera");
}

// With the default mode, relinking keeps the world position, the angles and all three matrix rows,
// both under a rotated, half-scaled parent and at the root.
TEST_F(EntityHierarchy, EntityParentGlobalKeepsTheWorldTransform) {
    const std::int32_t from = CreatePivot();
    place(from, {1, 2, 3}, {10, 20, 30}, {2, 2, 2});
    const std::int32_t to = CreatePivot();
    place(to, {-4, 0, 1}, {-50, 100, 5}, {0.5f, 0.5f, 0.5f});
    // The loop makes a fresh child for each target so that each relink starts from the same world
    // transform under from.
    for (std::int32_t newParent : {to, 0, from}) {
        const std::int32_t child = CreatePivot(from);
        place(child, {1, 1, 1}, {15, -40, 60}, {1.5f, 1.5f, 1.5f});
        // For the case of from, the child is first sent to the root, so the next call is a real
        // move back under from and not a relink to its current parent.
        if (newParent == from) EntityParent(child, 0);
        const Vec3 position = worldPosition(child), angles = worldAngles(child);
        // The rows are compared because they carry scale as well as rotation: the child's 1.5
        // combined with from's 2 must still give 3 after the move.
        const Vec3 rows[3] = {matrixRow(child, 0), matrixRow(child, 1), matrixRow(child, 2)};
        EntityParent(child, newParent);
        EXPECT_EQ(GetParent(child), newParent);
        EXPECT_TRUE(near(worldPosition(child), position, 1e-4f)) << newParent;
        EXPECT_TRUE(near(worldAngles(child), angles, 1e-3f)) << newParent;
        for (int row = 0; row < 3; ++row) EXPECT_TRUE(near(matrixRow(child, row), rows[row], 1e-4f)) << newParent;
    }
}

// With 0 as the third argument the local values are kept, so the world transform changes with the
// new parent.
TEST_F(EntityHierarchy, EntityParentLocalKeepsTheLocalValues) {
    const std::int32_t from = CreatePivot();
    place(from, {1, 2, 3}, {10, 20, 30}, {2, 2, 2});
    const std::int32_t to = CreatePivot();
    place(to, {-4, 0, 1}, {-50, 100, 5});
    const std::int32_t child = CreatePivot(from);
    place(child, {1, 1, 1}, {15, -40, 60});
    const Vec3 before = worldPosition(child);
    for (std::int32_t newParent : {to, 0}) {
        EntityParent(child, newParent, 0);
        EXPECT_TRUE(near(localPosition(child), {1, 1, 1}));
        EXPECT_TRUE(near(localAngles(child), {15, -40, 60}, 1e-3f));
    }
    EXPECT_TRUE(near(worldPosition(child), {1, 1, 1}));
    EXPECT_FALSE(near(before, {1, 1, 1}));
    // The collision sweep starts where the entity now is.
    e3d::Object& o = *world_.find(child)->asObject();
    EntityParent(child, to, 0);
    EXPECT_EQ(o.previousWorld, world_.find(child)->worldTransform());
}

// Parenting a to itself, its child or its grandchild raises the same message each time and leaves
// every link unchanged.
TEST_F(EntityHierarchy, EntityParentRefusesTheEntityAndItsDescendants) {
    const std::int32_t a = CreatePivot();
    const std::int32_t b = CreatePivot(a);
    const std::int32_t c = CreatePivot(b);
    for (std::int32_t p : {a, b, c}) EXPECT_EQ(errorOf([&] { EntityParent(a, p); }), "Entity cannot be parented to itself!");
    EXPECT_EQ(GetParent(a), 0);
    EXPECT_EQ(GetParent(b), a);
}

// hierarchyNames lists each root followed by its subtree. A relinked entity takes its subtree with
// it and goes to the end of its new parent's children, or to the end of the roots when the parent
// is 0.
TEST_F(EntityHierarchy, RelinkingAppendsAtTheEndAndKeepsHierarchyOrder) {
    const std::int32_t r1 = namedPivot("r1");
    namedPivot("c1", r1);
    const std::int32_t r2 = namedPivot("r2");
    const std::int32_t r3 = namedPivot("r3");
    const std::int32_t c3 = namedPivot("c3", r3);
    EXPECT_EQ(hierarchyNames(), (std::vector<std::string>{"r1", "c1", "r2", "r3", "c3"}));
    EntityParent(r1, r3);
    EXPECT_EQ(hierarchyNames(), (std::vector<std::string>{"r2", "r3", "c3", "r1", "c1"}));
    EntityParent(c3, 0);
    EXPECT_EQ(hierarchyNames(), (std::vector<std::string>{"r2", "r3", "r1", "c1", "c3"}));
    // The same parent again: nothing moves.
    EntityParent(r1, r3);
    EntityParent(r2, 0);
    EXPECT_EQ(hierarchyNames(), (std::vector<std::string>{"r2", "r3", "r1", "c1", "c3"}));
    EntityParent(r2, c3);
    EXPECT_EQ(hierarchyNames(), (std::vector<std::string>{"r3", "r1", "c1", "c3", "r2"}));
    EXPECT_EQ(childNames(r3), std::vector<std::string>{"r1"});
}

// The copy takes the name, transform and children of the source in order, is shown and enabled
// even though the source and a are hidden, and leaves the source hidden.
TEST_F(EntityHierarchy, CopyEntityCopiesTheSubtreeInOrderAndShowsIt) {
    const std::int32_t p = CreatePivot();
    const std::int32_t source = namedPivot("source");
    place(source, {1, 2, 3}, {10, 20, 30}, {1, 2, 3});
    const std::int32_t a = namedPivot("a", source);
    namedPivot("a1", a);
    namedPivot("b", source);
    namedPivot("c", source);
    HideEntity(source);
    HideEntity(a);

    const std::int32_t copy = CopyEntity(source, p);
    EXPECT_NE(copy, source);
    EXPECT_EQ(GetParent(copy), p);
    EXPECT_EQ(EntityName(copy), "source");
    EXPECT_TRUE(near(localPosition(copy), {1, 2, 3}));
    EXPECT_TRUE(near(localAngles(copy), {10, 20, 30}, 1e-3f));
    // Row 2 is compared because the source has the non-uniform scale {1, 2, 3}, which the local
    // angles alone would not show.
    EXPECT_TRUE(near(matrixRow(copy, 2), matrixRow(source, 2)));
    EXPECT_EQ(childNames(copy), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(childNames(GetChild(copy, 1)), std::vector<std::string>{"a1"});
    EXPECT_NE(GetChild(copy, 1), a);
    for (std::int32_t e : {copy, GetChild(copy, 1)}) {
        EXPECT_TRUE(world_.find(e)->visible);
        EXPECT_TRUE(world_.find(e)->enabled);
    }
    EXPECT_FALSE(world_.find(source)->visible);
    EXPECT_FALSE(world_.find(a)->enabled);
    // The source knows its newest copy.
    EXPECT_EQ(world_.find(source)->asObject()->copyTarget, world_.find(copy));
}

// Copying root under its own child a copies the subtree as it was before the copy, so the copied a
// has no children and the copy does not hold itself.
TEST_F(EntityHierarchy, CopyEntityIntoItsOwnSubtreeCopiesTheSubtreeOnce) {
    const std::int32_t root = namedPivot("root");
    const std::int32_t a = namedPivot("a", root);
    namedPivot("b", root);
    const std::int32_t copy = CopyEntity(root, a);
    EXPECT_EQ(GetParent(copy), a);
    EXPECT_EQ(childNames(copy), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(CountChildren(GetChild(copy, 1)), 0);
    // Order traced: root, then a, then under a the copy (root) with its a and b, and then root's
    // own b.
    EXPECT_EQ(hierarchyNames(), (std::vector<std::string>{"root", "a", "root", "a", "b", "b"}));
}

// Freeing a frees a1 and a2 with it, removes a from p's children, raises an error when done twice,
// and FreeEntity(0) raises nothing.
TEST_F(EntityHierarchy, FreeEntityFreesTheWholeSubtree) {
    const std::int32_t p = CreatePivot();
    const std::int32_t a = CreatePivot(p);
    const std::int32_t a1 = CreatePivot(a);
    const std::int32_t a2 = CreatePivot(a1);
    const std::int32_t b = CreatePivot(p);
    FreeEntity(a);
    for (std::int32_t gone : {a, a1, a2}) EXPECT_EQ(errorOf([&] { EntityX(gone); }), "Entity does not exist");
    EXPECT_EQ(children(p), std::vector<std::int32_t>{b});
    EXPECT_EQ(errorOf([&] { FreeEntity(a); }), "Entity does not exist");
    FreeEntity(0);
    // The handles are not given to the next entities.
    for (int i = 0; i < 4; ++i) EXPECT_NE(CreatePivot(), a);
}

// HideEntity clears both visible and enabled and ShowEntity sets both again. A move made while
// hidden becomes previousWorld on showing, so the sweep starts at {5, 0, 0}.
TEST_F(EntityHierarchy, ShowEntityStartsTheSweepWhereTheEntityIs) {
    const std::int32_t e = CreatePivot();
    HideEntity(e);
    EXPECT_FALSE(world_.find(e)->visible);
    EXPECT_FALSE(world_.find(e)->enabled);
    PositionEntity(e, 5, 0, 0);
    ShowEntity(e);
    EXPECT_TRUE(world_.find(e)->visible);
    EXPECT_TRUE(world_.find(e)->enabled);
    EXPECT_EQ(world_.find(e)->asObject()->previousWorld.pos, (Vec3{5, 0, 0}));
}

// ClearWorld(1, 0, 0) frees every entity, children included, but keeps the brush; ClearWorld(0, 1,
// 1) empties the brushes; with no arguments it frees the entities.
TEST_F(EntityHierarchy, ClearWorldFreesWhatItIsAskedTo) {
    const std::int32_t p = CreatePivot();
    const std::int32_t c = CreatePivot(p);
    CreatePivot();
    world_.brushes.add(std::make_unique<e3d::BrushHandle>());
    ClearWorld(1, 0, 0);
    EXPECT_EQ(world_.firstRoot(), nullptr);
    EXPECT_EQ(errorOf([&] { EntityX(c); }), "Entity does not exist");
    EXPECT_EQ(world_.brushes.size(), 1u);
    ClearWorld(0, 1, 1);
    EXPECT_TRUE(world_.brushes.empty());
    CreatePivot();
    ClearWorld();
    EXPECT_EQ(world_.firstRoot(), nullptr);
}

// Each command reports the handle that failed: a bad target gives "Entity does not exist" and a
// bad parent gives "Parent entity does not exist".
TEST_F(EntityHierarchy, BadHandlesRaiseTheirErrors) {
    const std::int32_t e = CreatePivot();
    const std::int32_t bad = e + 7777;
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases{
        {"EntityX", [&] { EntityX(bad); }, "Entity does not exist"},
        {"PositionEntity", [&] { PositionEntity(bad, 1, 2, 3); }, "Entity does not exist"},
        {"NameEntity", [&] { NameEntity(bad, "n"); }, "Entity does not exist"},
        {"CopyEntity", [&] { CopyEntity(bad); }, "Entity does not exist"},
        {"PointEntity target", [&] { PointEntity(e, bad); }, "Entity does not exist"},
        {"DeltaYaw", [&] { DeltaYaw(bad, e); }, "Entity does not exist"},
        {"DeltaPitch", [&] { DeltaPitch(e, bad); }, "Entity does not exist"},
        {"EntityDistance", [&] { EntityDistance(e, bad); }, "Entity does not exist"},
        {"TFormPoint", [&] { TFormPoint(0, 0, 0, bad, 0); }, "Entity does not exist"},
        {"TFormNormal", [&] { TFormNormal(0, 0, 1, 0, bad); }, "Entity does not exist"},
        {"GetMatElement", [&] { GetMatElement(bad, 0, 0); }, "Entity does not exist"},
        {"CreatePivot", [&] { CreatePivot(bad); }, "Parent entity does not exist"},
        {"CopyEntity parent", [&] { CopyEntity(e, bad); }, "Parent entity does not exist"},
        {"EntityParent", [&] { EntityParent(e, bad); }, "Parent entity does not exist"},
        {"EntityParent self", [&] { EntityParent(e, e); }, "Entity cannot be parented to itself!"},
        {"EntityOrder", [&] { EntityOrder(e, 1); }, "Entity is not a model or camera"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.message) << c.what;
    // None of the failing EntityParent calls attached e to anything.
    EXPECT_EQ(world_.find(e)->parent(), nullptr);
}

// Without the fixture there is no world, and each command raises the mode error, except
// FreeEntity(0), which gives an empty error message.
TEST(EntityCommandsWithoutAWorld, NeedA3DGraphicsMode) {
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [] { CreatePivot(); }, [] { EntityX(1); }, [] { TFormPoint(0, 0, 0, 0, 0); }, [] { ClearWorld(); }})
        EXPECT_EQ(test::errorOf(call), "3D Graphics mode not set");
    EXPECT_EQ(test::errorOf([] { FreeEntity(0); }), "");
}

}  // namespace
}  // namespace trelm
