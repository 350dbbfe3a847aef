// UpdateWorld's collisions: the three methods, stop and both slides, records
// for both parties, the update order, and the collision tree against a
// brute-force test of every triangle.
#include <gtest/gtest.h>

#include <random>

#include "engine3d/collision_tree.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/scene_fixture.hpp"

namespace trelm::test {
namespace {

using Collisions3D = Scene;

// A flat square of side 2·half at height y, facing up (front side up).
std::int32_t floorMesh(float half, float y = 0) {
    const std::int32_t mesh = CreateMesh();
    const std::int32_t s = CreateSurface(mesh);
    AddVertex(s, -half, y, -half);
    AddVertex(s, -half, y, half);
    AddVertex(s, half, y, half);
    AddVertex(s, half, y, -half);
    AddTriangle(s, 0, 1, 2);
    AddTriangle(s, 0, 2, 3);
    return mesh;
}

std::int32_t mover(Vec3 at, float radius = 1) {
    const std::int32_t e = CreatePivot();
    PositionEntity(e, at.x, at.y, at.z);
    EntityRadius(e, radius);
    EntityType(e, 1);
    return e;
}

TEST_F(Collisions3D, SpheresStopAtContactAndBothPartiesGetARecord) {
    const std::int32_t target = CreatePivot();
    EntityType(target, 2);
    const std::int32_t m = mover({-5, 0, 0});
    Collisions(1, 2, 1, 1);
    Collisions(1, 2, 3, 2);  // the first rule for a pair stays
    UpdateWorld();
    PositionEntity(m, 5, 0, 0);
    UpdateWorld();
    EXPECT_TRUE(near(worldPosition(m), {-2.001f, 0, 0}));
    ASSERT_EQ(CountCollisions(m), 1);
    EXPECT_EQ(CollisionEntity(m, 1), target);
    EXPECT_TRUE(near({CollisionNX(m, 1), CollisionNY(m, 1), CollisionNZ(m, 1)}, {-1, 0, 0}));
    EXPECT_TRUE(near({CollisionX(m, 1), CollisionY(m, 1), CollisionZ(m, 1)}, {-1, 0, 0}));
    EXPECT_NEAR(CollisionTime(m, 1), 0.3f, 1e-5);
    EXPECT_EQ(CollisionTriangle(m, 1), 65535);
    EXPECT_EQ(CollisionSurface(m, 1), 0);
    EXPECT_EQ(EntityCollided(m, 2), target);
    EXPECT_EQ(EntityCollided(m, 3), 0);
    // The target was processed before the mover, so it keeps the mover's record.
    ASSERT_EQ(CountCollisions(target), 1);
    EXPECT_EQ(CollisionEntity(target, 1), m);
    EXPECT_EQ(errorOf([&] { CollisionX(m, 2); }), "Collision index out of range");
    EXPECT_EQ(errorOf([&] { CollisionX(m, 0); }), "Collision index out of range");
}

TEST_F(Collisions3D, APlaneStopsOrSlidesAsTheResponseSays) {
    struct Case {
        int response;
        Vec3 to, end;
    };
    const Case cases[] = {{1, {3, -5, 0}, {1.1997f, 1.001f, 0}}, {2, {3, -5, 0}, {3, 1.001f, 0}},
                          {1, {0, -5, 0}, {0, 1.001f, 0}},       {2, {0, -5, 0}, {0, 1.001f, 0}},
                          {3, {3, -5, 0}, {3, 1.001f, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        ClearWorld();
        ClearCollisions();
        const std::int32_t ground = floorMesh(100);
        EntityType(ground, 2);
        const std::int32_t m = mover({0, 5, 0});
        Collisions(1, 2, 2, c.response);
        UpdateWorld();
        PositionEntity(m, c.to.x, c.to.y, c.to.z);
        UpdateWorld();
        EXPECT_TRUE(near(worldPosition(m), c.end));
        ASSERT_EQ(CountCollisions(m), 1);
        if (c.to.x == 3) {
            EXPECT_TRUE(near({CollisionX(m, 1), CollisionY(m, 1), CollisionZ(m, 1)}, {1.2f, 0, 0}));
            EXPECT_NEAR(CollisionTime(m, 1), 0.4f, 1e-5);
        }
        EXPECT_TRUE(near({CollisionNX(m, 1), CollisionNY(m, 1), CollisionNZ(m, 1)}, {0, 1, 0}));
        EXPECT_EQ(CollisionSurface(m, 1), GetSurface(ground, 1));
        EXPECT_LE(CollisionTriangle(m, 1), 1);
    }
}

TEST_F(Collisions3D, ASlopeHoldsWhatFallsOnItOnlyWithTheLimitedSlide) {
    for (int response : {2, 3}) {
        ClearWorld();
        ClearCollisions();
        const std::int32_t slope = floorMesh(50);
        RotateEntity(slope, 0, 0, 45);  // +x goes up
        EntityType(slope, 2);
        const std::int32_t m = mover({0, 5, 0});
        Collisions(1, 2, 2, response);
        UpdateWorld();
        PositionEntity(m, 0, -5, 0);
        UpdateWorld();
        if (response == 3) {
            EXPECT_NEAR(EntityX(m), 0, 1e-3);  // no sideways part to slide with
        } else {
            EXPECT_LT(EntityX(m), -1);  // down the slope
        }
        EXPECT_GT(EntityY(m), -5);
    }
}

TEST_F(Collisions3D, FastMoversDoNotTunnelAndCornersHold) {
    // A thin wall facing -x.
    const std::int32_t wall = floorMesh(10);
    RotateEntity(wall, 0, 0, 90);  // up turns to -x
    EntityType(wall, 2);
    const std::int32_t m = mover({-50, 0, 0}, 0.5f);
    Collisions(1, 2, 2, 2);
    UpdateWorld();
    PositionEntity(m, 500, 0, 0);
    UpdateWorld();
    EXPECT_NEAR(EntityX(m), -0.501f, 1e-4);

    // An ellipsoid pushed into a corner of floor and wall stays out of both.
    const std::int32_t ground = floorMesh(10, -2);
    EntityType(ground, 2);
    const std::int32_t e = mover({-5, 0, 0});
    EntityRadius(e, 1, 2);
    UpdateWorld();
    PositionEntity(e, 5, -10, 0);
    UpdateWorld();
    EXPECT_NEAR(EntityX(e), -1.001f, 1e-3);
    EXPECT_NEAR(EntityY(e), 0.001f, 2e-3);
    EXPECT_GE(CountCollisions(e), 2);
}

TEST_F(Collisions3D, BoxesHitBoxesAndTypesCollideWithEachOtherNotThemselves) {
    const std::int32_t crate = CreatePivot();
    EntityBox(crate, 1, 1, 1, -2, -2, -2);  // negative sizes swap the ends
    EntityType(crate, 2);
    TurnEntity(crate, 0, 45, 0);
    const std::int32_t m = mover({-5, 0, 0}, 0.5f);
    Collisions(1, 2, 3, 1);
    UpdateWorld();
    PositionEntity(m, 5, 0, 0);
    UpdateWorld();
    EXPECT_NEAR(EntityX(m), -std::sqrt(2.0f) - 0.501f, 1e-3);
    EXPECT_EQ(CollisionTriangle(m, 1), 65535);

    ClearWorld();
    const std::int32_t b = mover({0, 0, 0});
    const std::int32_t a = mover({-5, 0, 0});
    const std::int32_t c = mover({20, 0, 0});
    Collisions(1, 1, 1, 1);
    UpdateWorld();
    PositionEntity(a, 5, 0, 0);
    PositionEntity(c, 30, 0, 0);  // moves, but not into anything
    UpdateWorld();
    EXPECT_NEAR(EntityX(a), -2.001f, 1e-4);
    EXPECT_EQ(CountCollisions(b), 1);  // b went first, so a's record stays with it
    EXPECT_EQ(CountCollisions(c), 0);
    EXPECT_EQ(EntityX(c), 30);
    // Not moving, nothing recorded, even when touched.
    UpdateWorld();
    EXPECT_EQ(CountCollisions(a), 0);
    EXPECT_EQ(CountCollisions(b), 0);
}

TEST_F(Collisions3D, ASphereTargetIsWhereItsOwnMoveEndedWithItsOwnRadius) {
    const std::int32_t b = mover({0, 0, 0}, 3);
    const std::int32_t a = mover({-5, 0, 0});
    Collisions(1, 1, 1, 1);
    UpdateWorld();
    // b goes first and leaves: a passes where b was.
    PositionEntity(b, 10, 0, 0);
    PositionEntity(a, 5, 0, 0);
    UpdateWorld();
    EXPECT_EQ(EntityX(b), 10);
    EXPECT_EQ(EntityX(a), 5);
    EXPECT_EQ(CountCollisions(a), 0);
    PositionEntity(a, 20, 0, 0);
    UpdateWorld();
    EXPECT_NEAR(EntityX(a), 10 - 4 - 0.001f, 1e-4);
    EXPECT_EQ(CollisionEntity(a, 1), b);

    // An ellipsoid's sweep squeezes the target's height with its own.
    ClearWorld();
    const std::int32_t target = mover({0, -4, 0});
    const std::int32_t e = mover({0, 10, 0});
    EntityRadius(e, 1, 2);
    UpdateWorld();
    PositionEntity(e, 0, -10, 0);
    UpdateWorld();
    EXPECT_NEAR(EntityY(e), 0.002f, 1e-4);
    EXPECT_EQ(CollisionEntity(e, 1), target);
}

TEST_F(Collisions3D, BackFacesTinyMovesRadiiAndTypes) {
    const std::int32_t ground = floorMesh(10);
    EntityType(ground, 2);
    const std::int32_t m = mover({0, -5, 0});
    Collisions(1, 2, 2, 1);
    UpdateWorld();
    PositionEntity(m, 0, 5, 0);  // from below: through the back
    UpdateWorld();
    EXPECT_EQ(EntityY(m), 5);
    EXPECT_EQ(CountCollisions(m), 0);

    PositionEntity(m, 0, 5 + 5e-7f, 0);
    UpdateWorld();
    EXPECT_EQ(EntityY(m), 5);  // a move below 1e-6 is undone

    EntityRadius(m, 2);
    EXPECT_EQ(errorOf([&] { EntityType(m, 1000); }), "EntityType ID must be in the range 0...999");
    EXPECT_EQ(errorOf([&] { EntityType(m, -1); }), "EntityType ID must be in the range 0...999");
    const std::int32_t parent = CreatePivot();
    const std::int32_t child = CreatePivot(parent);
    EntityType(parent, 7, 1);
    EXPECT_EQ(GetEntityType(child), 7);
}

// The first contact of every triangle of the tree tested in turn.
e3d::CollisionInfo everyTriangle(const e3d::CollisionTree& tree, const e3d::SweepLine& line,
                                 const e3d::Transform& world) {
    e3d::CollisionInfo info;
    const auto& p = tree.positions();
    for (const auto& t : tree.triangles())
        if (e3d::sweepTriangle(line, world.apply(p[static_cast<std::size_t>(t.v[0])]),
                               world.apply(p[static_cast<std::size_t>(t.v[1])]),
                               world.apply(p[static_cast<std::size_t>(t.v[2])]), info))
            info.triangle = t.index;
    return info;
}

// A mesh of `count` small triangles scattered over the cube of `coord`,
// each within 1/`spread` of that range of its centre.
std::int32_t scatteredTriangles(std::mt19937& rng, std::uniform_real_distribution<float>& coord, int count, float spread) {
    const std::int32_t mesh = CreateMesh();
    const std::int32_t s = CreateSurface(mesh);
    for (int i = 0; i < count; ++i) {
        const Vec3 c{coord(rng), coord(rng), coord(rng)};
        for (int k = 0; k < 3; ++k)
            AddVertex(s, c.x + coord(rng) / spread, c.y + coord(rng) / spread, c.z + coord(rng) / spread);
        AddTriangle(s, 3 * i, 3 * i + 1, 3 * i + 2);
    }
    return mesh;
}

// The tree gives the same first contact as every triangle tested in turn.
TEST_F(Collisions3D, TheTreeFindsWhatEveryTriangleWouldFind) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-10, 10);
    const std::int32_t mesh = scatteredTriangles(rng, coord, 600, 5);
    TurnEntity(mesh, 10, 20, 30);
    ScaleEntity(mesh, 1, 1.5f, 1);
    e3d::Mesh& m = e3d::meshFor(mesh);
    const e3d::Transform world = m.worldTransform();
    const e3d::CollisionTree& tree = m.data().collisionTree();
    int hits = 0;
    float visited = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const e3d::Vec3 from{coord(rng), coord(rng), coord(rng)};
        const float reach = trial % 3 ? 0.4f : 1.0f;  // mostly short sweeps, some across the scene
        const e3d::SweepLine line{from, e3d::Vec3{coord(rng), coord(rng), coord(rng)} * reach, trial % 2 ? 0.0f : 0.5f};
        e3d::CollisionInfo fast;
        float tested = 0;
        tree.sweep(line, world, fast, tested);
        const e3d::CollisionInfo slow = everyTriangle(tree, line, world);
        EXPECT_EQ(fast.time, slow.time) << trial;
        EXPECT_EQ(fast.triangle, slow.triangle) << trial;
        hits += fast.time < 1;
        visited += tested;
    }
    EXPECT_GT(hits, 30);
    EXPECT_LT(visited / 300, 300) << "the tree visits mostly the leaves near the path";
}

// One tree under several transforms (copies of a mesh, ellipsoids of
// different shapes), each asked for in runs or taking turns: every sweep
// sees the triangles where its own transform puts them.
TEST_F(Collisions3D, ATreeSweptUnderTransformsTakingTurnsFindsWhatEachPuts) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-10, 10);
    const std::int32_t mesh = scatteredTriangles(rng, coord, 300, 4);
    const e3d::CollisionTree& tree = e3d::meshFor(mesh).data().collisionTree();
    const e3d::Transform worlds[] = {
        {},
        e3d::makeTransform(e3d::quatFromEuler(0.3f, 1.1f, -0.2f), {1, 0.5f, 1.2f}, {2, -1, 3}),
        e3d::makeTransform(e3d::quatFromEuler(-0.7f, 0.4f, 0.9f), {0.8f, 1, 1}, {-3, 2, 0}),
    };
    int hits = 0;
    for (int trial = 0; trial < 600; ++trial) {
        // Turns first, then runs of two, then runs of five.
        const int which = trial < 200 ? trial % 3 : trial < 400 ? trial / 2 % 3 : trial / 5 % 3;
        const e3d::Transform& world = worlds[which];
        const e3d::Vec3 from{coord(rng), coord(rng), coord(rng)};
        const e3d::SweepLine line{from, e3d::Vec3{coord(rng), coord(rng), coord(rng)} * 0.5f, trial % 2 ? 0.0f : 0.5f};
        e3d::CollisionInfo fast;
        float tested = 0;
        tree.sweep(line, world, fast, tested);
        const e3d::CollisionInfo slow = everyTriangle(tree, line, world);
        EXPECT_EQ(fast.time, slow.time) << trial;
        EXPECT_EQ(fast.triangle, slow.triangle) << trial;
        EXPECT_TRUE(fast.normal == slow.normal) << trial;
        hits += fast.time < 1;
    }
    EXPECT_GT(hits, 60);
}

// The sieve that spares the sphere test for far targets never passes over
// one the test would hit: near misses, grazes and spheres behind the start.
TEST(SphereSieve, PassesEverySphereTheSweepTouches) {
    const e3d::SweepLine along{{0, 0, 0}, {10, 0, 0}, 1};
    struct Case {
        e3d::Vec3 centre;
        float radius;
        bool passes;
    };
    const Case cases[] = {
        {{5, 0, 0}, 1, true},    {{5, 1.9f, 0}, 1, true},  {{5, 2.1f, 0}, 1, false},
        {{-50, 0, 0}, 1, true},  {{500, 0, 3}, 1, false},  {{5, 0, 0}, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e3d::SphereSieve(along).mayHit(c.centre, c.radius), c.passes) << c.centre.x << " " << c.centre.y;
    }
    const e3d::SweepLine still{{0, 0, 0}, {0, 0, 0}, 1};
    EXPECT_FALSE(e3d::SphereSieve(still).mayHit({0, 0, 0}, 1));

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1, 1);
    int hits = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const float radius = 1 + unit(rng) * 0.5f;
        const e3d::Vec3 dir = e3d::Vec3{unit(rng), unit(rng), unit(rng)} * 5.0f;
        // The centre at about the reach from the line, anywhere along it.
        const e3d::Vec3 side = e3d::normalized(e3d::cross(dir, {unit(rng), unit(rng), unit(rng)}));
        const float reach = 0.5f + radius;
        const e3d::Vec3 origin{unit(rng) * 3, unit(rng) * 3, unit(rng) * 3};
        const e3d::Vec3 centre = origin + dir * (unit(rng) * 2) + side * (reach * (1 + unit(rng) * 1e-3f));
        const e3d::SweepLine line{origin, dir, 0.5f};
        e3d::CollisionInfo info;
        if (!e3d::sweepSphere(line, centre, radius, info)) continue;
        ++hits;
        EXPECT_TRUE(e3d::SphereSieve(line).mayHit(centre, radius)) << trial;
    }
    EXPECT_GT(hits, 100);
}

}  // namespace
}  // namespace trelm::test
