// Planes as collision and pick targets, the listener rules and the kinds'
// copies, on a world without a device.
#include <gtest/gtest.h>

#include "engine3d/scene_fixture.hpp"

namespace trelm::test {
namespace {

using SpecialKinds = Scene;

TEST_F(SpecialKinds, APlaneStopsAndSlidesWhatFallsOnIt) {
    for (int response : {1, 2}) {
        // Each response is run on an emptied world with no collision rules, so the second pass
        // sees none of the first pass's entities or pairs.
        ClearWorld();
        ClearCollisions();
        const std::int32_t plane = CreatePlane();
        EntityType(plane, 2);
        const std::int32_t m = CreatePivot();
        PositionEntity(m, 0, 5, 0);
        EntityType(m, 1);
        Collisions(1, 2, 2, response);
        // This first update fixes the start at y 5, so the move to (3, -5, 0) is swept from there.
        UpdateWorld();
        PositionEntity(m, 3, -5, 0);
        UpdateWorld();
        // The contact comes when the centre is one unit above the plane, 4 of the 10 units down:
        // time 0.4, x 3 × 0.4 = 1.2. Response 1 stops near there; response 2 slides on to x 3.
        EXPECT_TRUE(near(worldPosition(m), response == 1 ? Vec3{1.1997f, 1.001f, 0} : Vec3{3, 1.001f, 0}));
        ASSERT_EQ(CountCollisions(m), 1);
        EXPECT_TRUE(near({CollisionX(m, 1), CollisionY(m, 1), CollisionZ(m, 1)}, {1.2f, 0, 0}));
        EXPECT_NEAR(CollisionTime(m, 1), 0.4f, 1e-5);
        // The components are listed y first, so this asks for the normal (0, 1, 0).
        EXPECT_TRUE(near({CollisionNY(m, 1), CollisionNX(m, 1), CollisionNZ(m, 1)}, {1, 0, 0}));
        // An ellipsoid rests on it, its y radius above it.
        EntityRadius(m, 1, 2);
        PositionEntity(m, 3, 10, 0);
        // The reset keeps the jump to y 10 from being swept as a move through the plane.
        ResetEntity(m);
        PositionEntity(m, 3, -20, 0);
        UpdateWorld();
        EXPECT_NEAR(EntityY(m), 2.002f, 2e-3);
    }
}

TEST_F(SpecialKinds, APlaneIsPickedFromAboveOnlyAndTiltsWithItsEntity) {
    const std::int32_t plane = CreatePlane();
    EntityPickMode(plane, 2);
    TurnEntity(plane, 0, 0, 30);
    EXPECT_EQ(LinePick(0, 10, 0, 0, -20, 0), plane);
    // A 30 degree roll turns the up normal to (-sin 30, cos 30, 0).
    EXPECT_TRUE(near({PickedNX(), PickedNY(), PickedNZ()}, {-0.5f, 0.8660254f, 0}));
    EXPECT_EQ(LinePick(0, -10, 0, 0, 20, 0), 0);
}

TEST_F(SpecialKinds, OneListenerAtATimeAndCopiesKeepTheirKinds) {
    const std::int32_t l = CreateListener(0);
    EXPECT_EQ(EntityClass(l), "Listener");
    EXPECT_EQ(errorOf([] { CreateListener(0); }), "Listener already created");
    const std::int32_t copy = CopyEntity(l);
    EXPECT_EQ(EntityClass(copy), "Listener");
    FreeEntity(copy);
    // Freeing the copy leaves the original listener in place.
    EXPECT_EQ(errorOf([] { CreateListener(0); }), "Listener already created");  // the copy was not the one
    FreeEntity(l);
    EXPECT_NE(CreateListener(0), 0);
    EXPECT_EQ(EntityClass(CopyEntity(CreateMirror())), "Mirror");
    EXPECT_EQ(EntityClass(CopyEntity(CreatePlane())), "Plane");
    EXPECT_EQ(EntityClass(CopyEntity(CreateSprite())), "Sprite");
    ClearWorld();
    // ClearWorld removed the listener as well.
    EXPECT_EQ(errorOf([] { EmitSound(1, CreatePivot()); }), "No Listener created");
}

}  // namespace
}  // namespace trelm::test
