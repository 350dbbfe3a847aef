// Meshes, surfaces, brushes and the primitive builders, on a world without a
// device: geometry, layouts, merging, normals, lighting and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine3d/brush.hpp"
#include "engine3d/world.hpp"
#include "runtime_error_of.hpp"
#include "trelm/commands.hpp"

namespace trelm {
namespace {

// Each test gets a fresh fixture object from gtest, so world_ is new every time. SetUp makes it
// the active world so that free commands such as CreateCube and GetSurface act on it. TearDown
// clears the active pointer before world_ is destroyed with the fixture.
class Meshes : public testing::Test {
protected:
    void SetUp() override { e3d::World::setActive(&world_); }
    void TearDown() override { e3d::World::setActive(nullptr); }
    e3d::World world_{nullptr, nullptr};
};

// One expected primitive: a label for SCOPED_TRACE, a factory that returns the new mesh handle,
// and, for each surface in order, its expected vertex and triangle counts.
struct Layout {
    const char* name;
    std::int32_t (*make)();
    std::vector<std::pair<int, int>> surfaces;  // vertices, triangles
};

TEST_F(Meshes, PrimitivesHaveTheirLayoutsAndFaceOutward) {
    // The cube's 24 vertices and 12 triangles are four corners and two triangles for each of six
    // faces, the layout the normals test below copies face by face.
    const Layout layouts[] = {
        {"cube", [] { return CreateCube(); }, {{24, 12}}},
        {"sphere 8", [] { return CreateSphere(8); }, {{151, 224}}},
        {"sphere 2", [] { return CreateSphere(2); }, {{13, 8}}},
        {"open cylinder", [] { return CreateCylinder(8, 0); }, {{18, 16}}},
        {"solid cylinder", [] { return CreateCylinder(8, 1); }, {{18, 16}, {16, 12}}},
        {"solid cone 3", [] { return CreateCone(3, 1); }, {{7, 3}, {3, 1}}},
        {"open cone", [] { return CreateCone(8, 0); }, {{17, 8}}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::int32_t mesh = l.make();
        // This is ASSERT rather than EXPECT, so a wrong surface count ends this layout before
        // GetSurface is asked for an index it would reject.
        ASSERT_EQ(CountSurfaces(mesh), static_cast<int>(l.surfaces.size()));
        for (std::size_t i = 0; i < l.surfaces.size(); ++i) {
            // Surface numbers start at 1; GetSurface(mesh, 0) is an error.
            const std::int32_t s = GetSurface(mesh, static_cast<int>(i) + 1);
            EXPECT_EQ(CountVertices(s), l.surfaces[i].first);
            EXPECT_EQ(CountTriangles(s), l.surfaces[i].second);
            // Every front side (the right-hand cross product of its edges) points away from the centre.
            for (int t = 0; t < CountTriangles(s); ++t) {
                float p[3][3];
                for (int k = 0; k < 3; ++k) {
                    const int v = TriangleVertex(s, t, k);
                    p[k][0] = VertexX(s, v);
                    p[k][1] = VertexY(s, v);
                    p[k][2] = VertexZ(s, v);
                }
                // With a and b the edges from corner 0, n = a × b is the front normal. c is three
                // times the centroid, which leaves the sign of n·c unchanged. n·c > 0 means the
                // front side points away from the origin, so the origin serves as the centre for
                // every primitive. For the cube's face 0 at z = -1, c has z = -3, so n must point
                // toward -z.
                const float a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
                const float b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
                const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
                const float c[3] = {p[0][0] + p[1][0] + p[2][0], p[0][1] + p[1][1] + p[2][1], p[0][2] + p[1][2] + p[2][2]};
                EXPECT_GT(n[0] * c[0] + n[1] * c[1] + n[2] * c[2], 0) << "triangle " << t;
            }
        }
    }
}

TEST_F(Meshes, SphereRingsAndCubeFacesSitWhereProgramsExpectThem) {
    const std::int32_t sphere = GetSurface(CreateSphere(8), 1);
    // Vertex 16 lies 22.5 degrees from +y toward +z, since 0.9238795 and 0.3826834 are the cosine
    // and sine of 22.5 degrees. Its V of 0.125 is that angle over 180.
    EXPECT_NEAR(VertexX(sphere, 16), 0, 1e-6);
    EXPECT_NEAR(VertexY(sphere, 16), 0.9238795f, 1e-5);
    EXPECT_NEAR(VertexZ(sphere, 16), 0.3826834f, 1e-5);
    EXPECT_FLOAT_EQ(VertexU(sphere, 16), 0);
    EXPECT_FLOAT_EQ(VertexV(sphere, 16), 0.125f);
    EXPECT_FLOAT_EQ(VertexU(sphere, 0), 1.0f / 32);
    const std::int32_t cube = GetSurface(CreateCube(), 1);
    // Face 0 faces -z with its texture upright from the front.
    EXPECT_FLOAT_EQ(VertexNZ(cube, 0), -1);
    EXPECT_FLOAT_EQ(VertexX(cube, 0), -1);
    EXPECT_FLOAT_EQ(VertexY(cube, 0), 1);
    // The third argument picks the coordinate set: 1 is the second set, and 2 is out of range, as
    // the errors test shows.
    EXPECT_FLOAT_EQ(VertexU(cube, 2, 1), 1);
    EXPECT_FLOAT_EQ(VertexV(cube, 2, 1), 1);
    // Primitives start fully opaque.
    EXPECT_EQ(VertexAlpha(cube, 0), 1);
}

TEST_F(Meshes, PrimitiveAndIndexErrors) {
    // test::errorOf runs the call and gives the error text it raised, or an empty string when the
    // call succeeds. For spheres, 1 and 101 fail while 2 succeeds; a cylinder rejects 2.
    EXPECT_EQ(test::errorOf([] { CreateSphere(1); }), "Illegal number of segments");
    EXPECT_EQ(test::errorOf([] { CreateSphere(101); }), "Illegal number of segments");
    EXPECT_EQ(test::errorOf([] { CreateCylinder(2); }), "Illegal number of segments");
    EXPECT_EQ(test::errorOf([] { CreateCone(101); }), "Illegal number of segments");
    EXPECT_EQ(test::errorOf([] { CreateSphere(2); }), "");
    const std::int32_t mesh = CreateCube();
    EXPECT_EQ(test::errorOf([&] { GetSurface(mesh, 0); }), "Surface Index out of range");
    EXPECT_EQ(test::errorOf([&] { GetSurface(mesh, 2); }), "Surface Index out of range");
    const std::int32_t s = GetSurface(mesh, 1);
    // The cube surface has 24 vertices, so valid indices run from 0 to 23. -1 and 24 fail the same
    // way, and VertexCoords checks the index like the readers do.
    EXPECT_EQ(test::errorOf([&] { VertexX(s, 24); }), "Vertex index out of range");
    EXPECT_EQ(test::errorOf([&] { VertexX(s, -1); }), "Vertex index out of range");
    EXPECT_EQ(test::errorOf([&] { VertexCoords(s, 99, 0, 0, 0); }), "Vertex index out of range");
    EXPECT_EQ(test::errorOf([&] { VertexU(s, 0, 2); }), "Texture coordinate set out of range");
    // With 12 triangles, the last valid index is 11.
    EXPECT_EQ(test::errorOf([&] { TriangleVertex(s, 12, 0); }), "Triangle index out of range");
    // A mesh handle is not a surface handle, so surface commands reject it.
    EXPECT_EQ(test::errorOf([&] { CountVertices(mesh); }), "Surface does not exist");
    EXPECT_EQ(test::errorOf([&] { CountSurfaces(CreatePivot()); }), "Entity is not a mesh");
    EXPECT_EQ(test::errorOf([&] { AddMesh(mesh, mesh); }), "A mesh cannot be added to itself");
    EXPECT_EQ(test::errorOf([&] { PaintMesh(mesh, 12345); }), "Brush does not exist");
    EXPECT_EQ(test::errorOf([&] { EntityColor(CreatePivot(), 1, 1, 1); }), "Entity is not a model");
    // Freeing the mesh also invalidates the handle of its surface, so s no longer resolves
    // afterwards.
    FreeEntity(mesh);
    EXPECT_EQ(test::errorOf([&] { CountVertices(s); }), "Surface does not exist");
}

TEST_F(Meshes, VertexColoursClampAndPack) {
    const std::int32_t s = CreateSurface(CreateMesh());
    AddVertex(s, 0, 0, 0);
    // Each channel is clamped to 0..255 and its fraction dropped: 300 gives 255, -5 gives 0 and
    // 128.7 gives 128. Alpha 2 clamps to 1.
    VertexColor(s, 0, 300, -5, 128.7f, 2);
    EXPECT_EQ(VertexRed(s, 0), 255);
    EXPECT_EQ(VertexGreen(s, 0), 0);
    EXPECT_EQ(VertexBlue(s, 0), 128);
    EXPECT_EQ(VertexAlpha(s, 0), 1);
    // AddVertex without a w leaves w at 1.
    EXPECT_FLOAT_EQ(VertexW(s, 0), 1);
}

// Both source surfaces use the default brush, so AddMesh folds them into one surface. The second
// surface's triangle (0,1,2) is renumbered past the first surface's three vertices to (3,4,5).
// CopyMesh merges the same way.
TEST_F(Meshes, AddMeshMergesSurfacesWithEqualBrushes) {
    const std::int32_t source = CreateMesh();
    for (int k = 0; k < 2; ++k) {
        const std::int32_t s = CreateSurface(source);
        AddVertex(s, static_cast<float>(k), 0, 0);
        AddVertex(s, static_cast<float>(k), 1, 0);
        AddVertex(s, static_cast<float>(k), 0, 1);
        AddTriangle(s, 0, 1, 2);
    }
    const std::int32_t dest = CreateMesh();
    AddMesh(source, dest);
    ASSERT_EQ(CountSurfaces(dest), 1);
    const std::int32_t merged = GetSurface(dest, 1);
    EXPECT_EQ(CountVertices(merged), 6);
    EXPECT_EQ(CountTriangles(merged), 2);
    EXPECT_EQ(TriangleVertex(merged, 1, 0), 3);
    EXPECT_EQ(TriangleVertex(merged, 1, 2), 5);
    EXPECT_EQ(CountSurfaces(CopyMesh(source)), 1);

    // A different brush keeps its own surface.
    const std::int32_t red = CreateBrush(255, 0, 0);
    // Painting only the second source surface makes its brush differ from the first's. The merge
    // then keeps them apart, and FindSurface finds the red one second.
    PaintSurface(GetSurface(source, 2), red);
    const std::int32_t dest2 = CreateMesh();
    AddMesh(source, dest2);
    EXPECT_EQ(CountSurfaces(dest2), 2);
    EXPECT_EQ(FindSurface(dest2, red), GetSurface(dest2, 2));
}

TEST_F(Meshes, AddMeshStartsANewSurfaceRatherThanPassTheIndexRange) {
    // 40,000 vertices at x = 0, 1, 2, ...; triangle t joins 3t, 3t+1, 3t+2.
    const std::int32_t source = CreateMesh();
    const std::int32_t s = CreateSurface(source);
    // 39,999 is a multiple of three, giving 13,333 whole triangles. Two copies would need 79,998
    // vertices, beyond the 65,536 a surface may hold.
    constexpr int kVertices = 39999;
    for (int i = 0; i < kVertices; ++i) AddVertex(s, static_cast<float>(i), 0, 0);
    for (int t = 0; t < kVertices / 3; ++t) AddTriangle(s, 3 * t, 3 * t + 1, 3 * t + 2);
    const std::int32_t dest = CreateMesh();
    AddMesh(source, dest);
    AddMesh(source, dest);  // 80,000 in one surface would wrap the second copy's indices
    EXPECT_EQ(CountSurfaces(dest), 2);
    // Each part holds whole copies, so triangle t traces back to source triangle t mod 13,333,
    // whose corners sit at x = 3t, 3t+1 and 3t+2 in that order. An index that wrapped would read a
    // vertex at another x.
    for (int k = 1; k <= CountSurfaces(dest); ++k) {
        const std::int32_t part = GetSurface(dest, k);
        EXPECT_LE(CountVertices(part), 65536);
        for (int t = 0; t < CountTriangles(part); ++t)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(VertexX(part, TriangleVertex(part, t, c)), static_cast<float>(3 * (t % (kVertices / 3)) + c))
                    << "surface " << k << " triangle " << t;
    }
    // A third copy fits neither: a third surface. Something small still joins the first.
    AddMesh(source, dest);
    // Another 39,999 fits neither surface: each already holds 39,999, and 79,998 passes 65,536.
    EXPECT_EQ(CountSurfaces(dest), 3);
    AddMesh(CreateCube(), dest);
    EXPECT_EQ(CountSurfaces(dest), 3);
    // The cube's 24 vertices fit beside the first copy, since 39,999 + 24 = 40,023. So the cube
    // joins surface 1 rather than starting a fourth.
    EXPECT_EQ(CountVertices(GetSurface(dest, 1)), kVertices + 24);
}

TEST_F(Meshes, CopiesShareGeometryAndCopyMeshDoesNot) {
    // CopyEntity gives a new entity over the same surface handles; CopyMesh gives new surfaces.
    const std::int32_t cube = CreateCube();
    const std::int32_t copy = CopyEntity(cube);
    EXPECT_EQ(GetSurface(copy, 1), GetSurface(cube, 1));
    EXPECT_EQ(EntityClass(copy), "Mesh");
    const std::int32_t separate = CopyMesh(cube);
    EXPECT_NE(GetSurface(separate, 1), GetSurface(cube, 1));
    // Moving vertex 0 of the original shows through the copy but not through the separate mesh,
    // whose vertex 0 keeps the cube's x of -1.
    VertexCoords(GetSurface(cube, 1), 0, 5, 5, 5);
    EXPECT_EQ(VertexX(GetSurface(copy, 1), 0), 5);
    EXPECT_EQ(VertexX(GetSurface(separate, 1), 0), -1);
    // The shared geometry outlives the entity that created it while the copy still uses it.
    FreeEntity(cube);
    EXPECT_EQ(VertexX(GetSurface(copy, 1), 0), 5);
}

TEST_F(Meshes, UpdateNormalsSmoothsVerticesAtOnePositionWithinASurface) {
    // One surface per face: surfaces do not share normals, so they stay flat.
    const std::int32_t faces = CreateMesh();
    const std::int32_t cube = CreateCube();
    // Surface f + 1 gets cube vertices 4f to 4f + 3, which form face f of the cube, as a
    // two-triangle quad.
    for (int f = 0; f < 6; ++f) {
        const std::int32_t s = CreateSurface(faces);
        const std::int32_t from = GetSurface(cube, 1);
        for (int c = 0; c < 4; ++c)
            AddVertex(s, VertexX(from, 4 * f + c), VertexY(from, 4 * f + c), VertexZ(from, 4 * f + c));
        AddTriangle(s, 0, 1, 2);
        AddTriangle(s, 0, 2, 3);
    }
    UpdateNormals(faces);
    // Surface 1 holds face 0, which faces -z; surface 2 holds face 1, which faces +x.
    EXPECT_FLOAT_EQ(VertexNZ(GetSurface(faces, 1), 0), -1);
    EXPECT_FLOAT_EQ(VertexNX(GetSurface(faces, 2), 0), 1);

    // One surface with corners at shared positions: each corner gets the
    // normalised sum of the triangles that touch it, once per triangle.
    const std::int32_t shared = CreateMesh();
    const std::int32_t t = CreateSurface(shared);
    // Bits 0, 1 and 2 of i choose -1 or 1 for x, y and z. So corner 7 is (1, 1, 1) and corner 0 is
    // (-1, -1, -1).
    for (int i = 0; i < 8; ++i) AddVertex(t, (i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f);
    // Quads turned so that corner 7 is in one triangle of each of its faces.
    const int quads[6][4] = {{2, 3, 1, 0}, {3, 7, 5, 1}, {6, 4, 5, 7}, {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    for (const auto& q : quads) {
        AddTriangle(t, q[0], q[1], q[2]);
        AddTriangle(t, q[0], q[2], q[3]);
    }
    UpdateNormals(shared);
    // Corner 7 lies on the quads at x = 1, z = 1 and y = 1, in one triangle of each. Summing
    // (1,0,0) + (0,1,0) + (0,0,1) and normalising gives 1/√3 on every axis.
    const float k = 1 / std::sqrt(3.0f);
    EXPECT_NEAR(VertexNX(t, 7), k, 1e-5);
    EXPECT_NEAR(VertexNY(t, 7), k, 1e-5);
    EXPECT_NEAR(VertexNZ(t, 7), k, 1e-5);
    // Nothing changed since: normals set by hand stay.
    VertexNormal(t, 7, 0, 1, 0);
    UpdateNormals(shared);
    EXPECT_EQ(VertexNY(t, 7), 1);
    // A moved vertex counts as a change.
    VertexCoords(t, 7, 1, 1, 1);
    UpdateNormals(shared);
    EXPECT_NEAR(VertexNY(t, 7), k, 1e-5);
}

TEST_F(Meshes, LightMeshAddsColourAndSetsAlpha) {
    const std::int32_t mesh = CreateMesh();
    const std::int32_t s = CreateSurface(mesh);
    AddVertex(s, 0, 0, 0);
    AddVertex(s, 0, 0, 0);
    // Vertex 0 keeps its default colour, which the expected values show as white: adding red
    // leaves red at its 255 ceiling and green at 255. Vertex 1 is black with alpha 0.2 and a
    // normal of length 5 along +z. After lighting it reads pure red, and its alpha returns to 1.
    VertexColor(s, 1, 0, 0, 0, 0.2f);
    VertexNormal(s, 1, 0, 0, 5);
    LightMesh(mesh, 255, 0, 0);
    EXPECT_EQ(VertexRed(s, 0), 255);
    EXPECT_EQ(VertexGreen(s, 0), 255);
    EXPECT_EQ(VertexAlpha(s, 0), 1);
    EXPECT_EQ(VertexRed(s, 1), 255);
    EXPECT_EQ(VertexGreen(s, 1), 0);
    EXPECT_EQ(VertexAlpha(s, 1), 1);
    // A point light two units in front with range 1 adds half its colour.
    VertexColor(s, 1, 0, 0, 0);
    // The light sits at (0, 0, 2), on the side the vertex normal points to. Half of 255 is 127.5,
    // which is stored as 127.
    LightMesh(mesh, 0, 255, 0, 1, 0, 0, 2);
    EXPECT_EQ(VertexGreen(s, 1), 127);
    // Behind the surface it adds nothing.
    VertexColor(s, 1, 0, 0, 0);
    // At (0, 0, -2), the light is behind the +z normal.
    LightMesh(mesh, 0, 255, 0, 1, 0, 0, -2);
    EXPECT_EQ(VertexGreen(s, 1), 0);
}

TEST_F(Meshes, GeometryTransformsMoveVerticesAndNormals) {
    const std::int32_t cube = CreateCube();
    const std::int32_t s = GetSurface(cube, 1);
    // The cube spans -1 to 1 on each axis, so its width is 2, and scaling x by 2 makes it 4.
    EXPECT_FLOAT_EQ(MeshWidth(cube), 2);
    ScaleMesh(cube, 2, 1, 1);
    EXPECT_FLOAT_EQ(MeshWidth(cube), 4);
    EXPECT_FLOAT_EQ(VertexNX(s, 4), 1);  // the cofactor keeps the +x face pointing +x
    // A yaw of 90 turns the 4-unit x extent into the depth.
    RotateMesh(cube, 0, 90, 0);
    EXPECT_NEAR(MeshDepth(cube), 4, 1e-5);
    EXPECT_NEAR(VertexNZ(s, 4), 1, 1e-5);  // a left yaw turns +x toward +z
    PositionMesh(cube, 10, 0, 0);
    // After the rotation these two vertices have x values summing to 0, so the move by 10 shows up
    // as 20.
    EXPECT_NEAR(VertexX(s, 0) + VertexX(s, 6), 20, 1e-4);

    const std::int32_t fit = CreateCube();
    // Without the uniform flag, each axis is scaled to fill its own size of the box.
    FitMesh(fit, 0, 0, 0, 2, 4, 6);
    EXPECT_FLOAT_EQ(MeshHeight(fit), 4);
    EXPECT_FLOAT_EQ(MeshDepth(fit), 6);
    const std::int32_t uniform = CreateCube();
    // With the uniform flag, the smallest size, 2, scales every axis, and the cube is centred in
    // the 2×4×6 box. y then runs from 1 to 3 and z from 2 to 4, so vertex 0, a top corner of the
    // -z face, lands at y = 3 and z = 2.
    FitMesh(uniform, 0, 0, 0, 2, 4, 6, 1);
    EXPECT_FLOAT_EQ(MeshHeight(uniform), 2);
    const std::int32_t u = GetSurface(uniform, 1);
    EXPECT_FLOAT_EQ(VertexY(u, 0), 3);  // centred: y from 1 to 3
    EXPECT_FLOAT_EQ(VertexZ(u, 0), 2);

    const std::int32_t flip = CreateCube();
    const std::int32_t f = GetSurface(flip, 1);
    FlipMesh(flip);
    // After flipping, the second and third corners of triangle 0 read 2 and 1, and normals are
    // negated, so face 0's -z becomes +z.
    EXPECT_EQ(TriangleVertex(f, 0, 1), 2);
    EXPECT_EQ(TriangleVertex(f, 0, 2), 1);
    EXPECT_FLOAT_EQ(VertexNZ(f, 0), 1);
}

// An empty mesh reports a width of -2e7, not 0.
TEST_F(Meshes, EmptyMeshHasAnEmptyBox) { EXPECT_FLOAT_EQ(MeshWidth(CreateMesh()), -2e7f); }

TEST(Brushes, DerivedBlendFollowsAlphaBlendAndFx) {
    struct Case {
        float alpha;
        int blend, fx, derived;
    };
    // Reading the cases: blends 0 and 1 derive 1 when alpha is below 1 or fx is 32, and 0
    // otherwise; blends 2 and 3 pass through unchanged.
    const Case cases[] = {{1, 0, 0, 0}, {0.5f, 0, 0, 1}, {1, 0, 32, 1}, {1, 3, 0, 3}, {1, 2, 0, 2}, {1, 1, 0, 0},
                          {0.5f, 1, 0, 1}};
    for (const Case& c : cases) {
        e3d::Brush b;
        b.setAlpha(c.alpha);
        b.setBlend(c.blend);
        b.setFx(c.fx);
        EXPECT_EQ(b.derivedBlend(), c.derived) << c.alpha << " " << c.blend << " " << c.fx;
    }
    // Alpha crossing 1 re-derives.
    e3d::Brush b;
    // A default brush derives 0. The derivation follows alpha in both directions, not only on the
    // first drop below 1.
    EXPECT_EQ(b.derivedBlend(), 0);
    b.setAlpha(0.25f);
    EXPECT_EQ(b.derivedBlend(), 1);
    b.setAlpha(1);
    EXPECT_EQ(b.derivedBlend(), 0);
}

TEST(Brushes, CopyOnWriteAndCombination) {
    e3d::Brush a;
    a.setColor(1, 0.5f, 0.25f);
    // Copying shares the data until one side writes. The write to b detaches it, which leaves a's
    // shininess at 0.
    e3d::Brush b = a;
    EXPECT_TRUE(b.sharedWith(a));
    EXPECT_TRUE(a == b);
    b.setShininess(0.5f);
    EXPECT_FALSE(b.sharedWith(a));
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.data().state.shininess, 0);

    e3d::Brush entity;
    entity.setColor(0.5f, 0.5f, 1);
    entity.setAlpha(0.5f);
    entity.setBlend(3);
    entity.setFx(1);
    // The combined colour and alpha match the channel products of the two brushes (red 1 × 0.5,
    // blue 0.25 × 1, alpha 1 × 0.5). The shininess of 0.5 is b's, while blend 3 and fx 1 come from
    // the entity brush.
    const e3d::Brush c = e3d::Brush::combine(b, entity);
    EXPECT_FLOAT_EQ(c.data().state.red, 0.5f);
    EXPECT_FLOAT_EQ(c.data().state.blue, 0.25f);
    EXPECT_FLOAT_EQ(c.data().state.alpha, 0.5f);
    EXPECT_FLOAT_EQ(c.data().state.shininess, 0.5f);
    EXPECT_EQ(c.derivedBlend(), 3);
    EXPECT_EQ(c.data().state.fx, 1);
}

}  // namespace
}  // namespace trelm
