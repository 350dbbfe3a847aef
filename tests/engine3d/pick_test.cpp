// Picking, line of sight and mesh intersection.
#include <gtest/gtest.h>

#include "engine3d/scene_fixture.hpp"

namespace trelm::test {
namespace {

using Picks = Scene;

std::int32_t pickSphere(Vec3 at, float radius = 1) {
    const std::int32_t e = CreatePivot();
    PositionEntity(e, at.x, at.y, at.z);
    EntityRadius(e, radius);
    EntityPickMode(e, 1);
    return e;
}

TEST_F(Picks, ALinePicksTheNearestContactWhateverTheOrder) {
    const std::int32_t far = pickSphere({0, 0, 10});
    const std::int32_t nearer = pickSphere({0, 0, 5});
    EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 20), nearer);
    EXPECT_EQ(PickedEntity(), nearer);
    EXPECT_NEAR(PickedTime(), 0.2f, 1e-5);
    EXPECT_TRUE(near({PickedX(), PickedY(), PickedZ()}, {0, 0, 4}));
    EXPECT_TRUE(near({PickedNX(), PickedNY(), PickedNZ()}, {0, 0, -1}));
    HideEntity(nearer);
    EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 20), far);
    // Too short to reach: nothing, time 1, the old point kept.
    EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 5), 0);
    EXPECT_EQ(PickedTime(), 1);
    EXPECT_TRUE(near({PickedX(), PickedY(), PickedZ()}, {0, 0, 9}));
    // A swept sphere touches sooner.
    EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 20, 1), far);
    EXPECT_NEAR(PickedTime(), 0.4f, 1e-5);
    EXPECT_TRUE(near({PickedX(), PickedY(), PickedZ()}, {0, 0, 9}));
}

TEST_F(Picks, PolygonPicksNameTheTriangleAndSpherePicksLeaveIt) {
    const std::int32_t cube = CreateCube();
    EntityPickMode(cube, 2);
    EXPECT_EQ(LinePick(0.5f, 5, 0.5f, 0, -10, 0), cube);
    EXPECT_TRUE(near({PickedX(), PickedY(), PickedZ()}, {0.5f, 1, 0.5f}));
    EXPECT_TRUE(near({PickedNX(), PickedNY(), PickedNZ()}, {0, 1, 0}));
    EXPECT_NEAR(PickedTime(), 0.4f, 1e-5);
    EXPECT_EQ(PickedSurface(), GetSurface(cube, 1));
    EXPECT_EQ(PickedTriangle(), 8);
    // From inside the cube every face is seen from behind.
    EXPECT_EQ(LinePick(0, 0, 0, 0, -10, 0), 0);
    const std::int32_t ball = pickSphere({20, 0, 0});
    EXPECT_EQ(LinePick(20, 5, 0, 0, -10, 0), ball);
    EXPECT_EQ(PickedSurface(), GetSurface(cube, 1));
    EXPECT_EQ(PickedTriangle(), 8);
    // A box pick.
    const std::int32_t crate = CreatePivot();
    PositionEntity(crate, -20, 0, 0);
    EntityPickMode(crate, 3);
    EXPECT_EQ(LinePick(-20, 5, 0.5f, 0, -10, 0), crate);
    EXPECT_NEAR(PickedY(), 1, 1e-5);
}

// Two triangles meeting in a ridge along x at height 10, z = 40, sloping
// down to z = 30 and z = 50; both face up.
std::int32_t ridge() {
    const std::int32_t m = CreateMesh();
    const std::int32_t s = CreateSurface(m);
    AddVertex(s, -10, 10, 40);
    AddVertex(s, 10, 10, 40);
    AddVertex(s, -10, 0, 30);
    AddVertex(s, -10, 0, 50);
    AddTriangle(s, 0, 1, 2);
    AddTriangle(s, 1, 0, 3);
    EntityPickMode(m, 2);
    return m;
}

TEST_F(Picks, ALineThroughASharedEdgeOrVertexHitsTheSurface) {
    // The ridge's shared edge from above, at places along it and from
    // origins of several heights, then with the ridge moved and turned.
    const std::int32_t roof = ridge();
    const auto alongRidge = [&](const char* name) {
        for (float x : {-7.3f, -1.0f, 0.0f, 0.1f, 3.7f, 9.0f})
            for (float from : {100.0f, 37.3f, 1000.0f})
                EXPECT_EQ(LinePick(x, from, 40, 0, -2 * from, 0), roof) << name << " x " << x << " from " << from;
    };
    alongRidge("in place");
    EXPECT_NEAR(PickedY(), 10, 1e-3f);
    PositionEntity(roof, 0.3f, -2.7f, 0);
    RotateEntity(roof, 0, 0, 0);
    ScaleEntity(roof, 1, 1.3f, 1);
    // The edge is now at y 10.3, z 40 (x moves along it only).
    alongRidge("moved and stretched");
    HideEntity(roof);

    // A terrain's grid: every vertex and every edge midpoint, straight down.
    const std::int32_t ground = CreateTerrain(16);
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) ModifyTerrain(ground, x, z, static_cast<float>((x * 7 + z * 13) % 5) / 5);
    ScaleEntity(ground, 4, 30, 4);
    PositionEntity(ground, -32, 0, -32);
    TurnEntity(ground, 0, 30, 0);  // its grid at an angle to the world axes
    EntityPickMode(ground, 2);
    int missed = 0, picks = 0;
    for (int z = 2; z <= 26; ++z)
        for (int x = 2; x <= 26; ++x) {
            TFormPoint(static_cast<float>(x) / 2, 0, static_cast<float>(z) / 2, ground, 0);
            const float wx = TFormedX(), wz = TFormedZ();
            ++picks;
            if (LinePick(wx, 100, wz, 0, -200, 0) != ground) {
                ++missed;
                ADD_FAILURE() << "terrain missed at grid " << x / 2.0f << ", " << z / 2.0f;
            }
        }
    EXPECT_EQ(missed, 0) << "of " << picks;

    // The same grid as a mesh of two triangles a cell, shared corners.
    const std::int32_t grid = CreateMesh();
    const std::int32_t s = CreateSurface(grid);
    for (int z = 0; z <= 8; ++z)
        for (int x = 0; x <= 8; ++x) AddVertex(s, static_cast<float>(x), static_cast<float>((x * 3 + z * 5) % 4) / 3, static_cast<float>(z));
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x) {
            const int a = z * 9 + x, b = a + 1, c = a + 9, d = a + 10;
            AddTriangle(s, c, d, b);
            AddTriangle(s, c, b, a);
        }
    EntityPickMode(grid, 2);
    PositionEntity(grid, 100.1f, 0, -3.3f);
    TurnEntity(grid, 0, 90, 0);
    for (int z = 1; z < 16; ++z)
        for (int x = 1; x < 16; ++x) {
            // Grid point (x/2, z/2) of the mesh, in the world.
            TFormPoint(static_cast<float>(x) / 2, 0, static_cast<float>(z) / 2, grid, 0);
            EXPECT_EQ(LinePick(TFormedX(), 50, TFormedZ(), 0, -100, 0), grid) << x / 2.0f << ", " << z / 2.0f;
        }
}

TEST_F(Picks, EntityAndCameraPicksCastTheirOwnLines) {
    const std::int32_t target = pickSphere({0, 0, 15});
    const std::int32_t eye = CreatePivot();
    EXPECT_EQ(EntityPick(eye, 10), 0);
    ScaleEntity(eye, 2, 2, 2);
    EXPECT_EQ(EntityPick(eye, 10), target);  // the scaled axis reaches twice as far
    const std::int32_t camera = CreateCamera();
    CameraViewport(camera, 0, 0, 640, 480);
    EXPECT_EQ(CameraPick(camera, 320, 240), target);
    EXPECT_NEAR(PickedTime(), 14.0f / 1000, 1e-5);
    // Turned away and back, and toward a point at the right edge of the view.
    TurnEntity(camera, 0, 90, 0);
    EXPECT_EQ(CameraPick(camera, 320, 240), 0);
    const std::int32_t left = pickSphere({-15, 0, 0});
    EXPECT_EQ(CameraPick(camera, 320, 240), left);
    RotateEntity(camera, 0, 0, 0);
    const std::int32_t right = pickSphere({10, 0, 10});
    EXPECT_EQ(CameraPick(camera, 640, 240), right);
}

TEST_F(Picks, OnlyObscurersBlockTheLineOfSight) {
    const std::int32_t a = CreatePivot();
    const std::int32_t b = CreatePivot();
    PositionEntity(b, 0, 0, 10);
    EXPECT_EQ(EntityVisible(a, b), 1);
    const std::int32_t wall = pickSphere({0, 0, 5});
    EntityPickMode(wall, 1, 0);
    EXPECT_EQ(EntityVisible(a, b), 1);
    EntityPickMode(wall, 1, 1);
    EXPECT_EQ(EntityVisible(a, b), 0);
    HideEntity(wall);
    EXPECT_EQ(EntityVisible(a, b), 1);
    // The ends themselves never obscure.
    EntityPickMode(a, 1);
    EntityPickMode(b, 1);
    EXPECT_EQ(EntityVisible(a, b), 1);
}

TEST_F(Picks, MeshesIntersectWhenTheirTrianglesCross) {
    const std::int32_t a = CreateCube();
    const std::int32_t b = CreateCube();
    PositionEntity(b, 1, 0.5f, 0.5f);
    EXPECT_EQ(MeshesIntersect(a, b), 1);
    PositionEntity(b, 3, 0, 0);
    EXPECT_EQ(MeshesIntersect(a, b), 0);
    PositionEntity(b, 0, 0, 0);
    ScaleEntity(b, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(MeshesIntersect(a, b), 0);  // inside, no triangles cross
    // Two overlapping flat squares in one plane.
    auto square = [](float x) {
        const std::int32_t m = CreateMesh();
        const std::int32_t s = CreateSurface(m);
        AddVertex(s, x - 1, 1, 0);
        AddVertex(s, x + 1, 1, 0);
        AddVertex(s, x + 1, -1, 0);
        AddTriangle(s, 0, 1, 2);
        return m;
    };
    EXPECT_EQ(MeshesIntersect(square(0), square(0.5f)), 0);
    EXPECT_EQ(errorOf([&] { MeshesIntersect(a, CreatePivot()); }), "Entity is not a mesh");
}

}  // namespace
}  // namespace trelm::test
