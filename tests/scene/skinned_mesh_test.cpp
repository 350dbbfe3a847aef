// Skinned meshes drawn through the whole path: a tube bound to two bones bends
// where its upper bone turns, a copy bends by its own bones although it shares
// the geometry, and culling follows where the bones put the vertices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine3d/animation.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

constexpr int kSides = 16, kRings = 9;

// A tube of radius 0.5 along +y from 0 to 4, bound to `lower` (up to y = 2),
// `upper` (from y = 2) and both halves alike on the middle ring.
int boundTube(int lower, int upper) {
    const int mesh = CreateMesh();
    const int s = CreateSurface(mesh);
    e3d::Surface& surface = e3d::surfaceFor(s);
    for (int r = 0; r < kRings; ++r)
        for (int k = 0; k < kSides; ++k) {
            const float a = static_cast<float>(k) * 6.2831853f / kSides;
            const int v = AddVertex(s, 0.5f * std::cos(a), 0.5f * static_cast<float>(r), 0.5f * std::sin(a));
            VertexNormal(s, v, std::cos(a), 0, std::sin(a));
            e3d::Vertex& vertex = surface.editVertex(v);
            if (r < kRings / 2) vertex.bones = {1, 255, 255, 255};
            else if (r > kRings / 2) vertex.bones = {2, 255, 255, 255};
            else vertex.bones = {1, 2, 255, 255};
            vertex.weights = {r == kRings / 2 ? 0.5f : 1.0f, r == kRings / 2 ? 0.5f : 0.0f, 0, 0};
        }
    for (int r = 0; r + 1 < kRings; ++r)
        for (int k = 0; k < kSides; ++k) {
            const int a = r * kSides + k, b = r * kSides + (k + 1) % kSides;
            AddTriangle(s, a, a + kSides, b);
            AddTriangle(s, b, a + kSides, b + kSides);
        }
    EntityParent(lower, mesh, 0);
    EntityParent(upper, lower, 0);
    PositionEntity(upper, 0, 2, 0);
    e3d::makeSkinned(e3d::meshFor(mesh), {&e3d::objectFor(mesh), &e3d::objectFor(lower), &e3d::objectFor(upper)}, 0);
    return mesh;
}

TEST(SkinnedMesh, BonesBendTheTubeAndEachCopyBendsByItsOwn) {
    const bool ran = test::withScene(256, 128, [] {
        const int camera = CreateCamera();
        PositionEntity(camera, 0, 0, -6);
        CameraClsColor(camera, 30, 30, 50);
        const int light = CreateLight();
        RotateEntity(light, 30, -40, 0);
        AmbientLight(60, 60, 60);

        const int lower = CreatePivot();
        const int upper = CreatePivot();
        NameEntity(upper, "upper");
        const int tube = boundTube(lower, upper);
        EntityColor(tube, 230, 170, 90);
        PositionEntity(tube, -2.5f, -2.2f, 0);
        const int copy = CopyEntity(tube);
        PositionEntity(copy, 2.5f, -2.2f, 0);
        EntityColor(copy, 110, 190, 230);
        TurnEntity(upper, 0, 0, -60);                    // the original leans right ...
        TurnEntity(FindChild(copy, "upper"), 0, 0, 45);  // ... the copy left, less
        TurnEntity(FindChild(copy, "upper"), 30, 0, 0);  // and toward the camera
        // Blended, the original is drawn after its copy has put its own bend
        // into the geometry both share.
        EntityAlpha(tube, 0.75f);
        RenderWorld();
        EXPECT_GT(TrisRendered(), 0);
        EXPECT_EQ(test::compareWithReference("skinned_tube", test::renderedFrame(), 10, 0.01), "");

        // Culling goes by where the bones are: the tube entity far out of view
        // with its lower bone brought back is drawn; looking away, nothing is.
        HideEntity(copy);
        PositionEntity(tube, -40, -2.2f, 0);
        PositionEntity(lower, 37.5f, 0, 0);
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 2 * kSides * (kRings - 1));
        TurnEntity(camera, 0, 180, 0);
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 0);

        // A freed bone leaves its vertices as they were bound to the mesh.
        TurnEntity(camera, 0, 180, 0);
        ShowEntity(copy);
        FreeEntity(FindChild(copy, "upper"));
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 2 * 2 * kSides * (kRings - 1));
    });
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace trelm
