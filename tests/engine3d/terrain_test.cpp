// Terrains without a device: sizes and heights, the variance tree, the
// tessellation (checked on its triangle list), collisions and picks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "engine3d/frustum.hpp"
#include "engine3d/scene_fixture.hpp"
#include "engine3d/terrain.hpp"

namespace trelm::test {
namespace {

class Terrains : public Scene {
protected:
    e3d::Terrain& terrain(std::int32_t handle) { return *world_.find(handle)->asModel()->asTerrain(); }

    // Rolling hills with some roughness: every node of the tree has an error.
    std::int32_t hills(int n, bool realtime = false) {
        const std::int32_t t = CreateTerrain(n);
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) ModifyTerrain(t, x, z, hillHeight(x, z), realtime);
        return t;
    }
    static float hillHeight(int x, int z) {
        const float rough = static_cast<float>((x * 7919 + z * 104729) % 17) / 170;
        return 0.45f + 0.3f * std::sin(static_cast<float>(x) * 0.31f) * std::cos(static_cast<float>(z) * 0.23f) + rough;
    }
};

// ---- sizes, handles and heights ----------------------------------------------------

TEST_F(Terrains, OnlyPowersOfTwoUpToTheLargestGridMakeATerrain) {
    const struct {
        std::int32_t size;
        const char* error;
    } cases[] = {{1, ""},   {2, ""},   {128, ""}, {100, "Illegal terrain size"}, {0, "Illegal terrain size"},
                 {-4, "Illegal terrain size"}, {8192, "Illegal terrain size"}, {1 << 30, "Illegal terrain size"},
                 {INT32_MIN, "Illegal terrain size"}};
    for (const auto& c : cases) {
        std::int32_t t = 0;
        EXPECT_EQ(errorOf([&] { t = CreateTerrain(c.size); }), c.error) << c.size;
        if (*c.error == 0) {
            EXPECT_EQ(TerrainSize(t), c.size);
            EXPECT_EQ(EntityClass(t), "Terrain");
            EXPECT_EQ(TerrainHeight(t, 0, 0), 0);
        }
    }
    EXPECT_EQ(errorOf([] { CreateTerrain(4, 999); }), "Parent entity does not exist");
}

TEST_F(Terrains, CommandsCheckTheirTerrain) {
    const std::int32_t pivot = CreatePivot(), mesh = CreateMesh();
    EXPECT_EQ(errorOf([&] { TerrainSize(pivot); }), "Entity is not a model");
    EXPECT_EQ(errorOf([&] { TerrainHeight(mesh, 0, 0); }), "Entity is not a terrain");
    EXPECT_EQ(errorOf([&] { ModifyTerrain(mesh, 0, 0, 1); }), "Entity is not a terrain");
    EXPECT_EQ(errorOf([&] { TerrainDetail(12345, 100); }), "Entity does not exist");
    EXPECT_EQ(errorOf([&] { TerrainY(0, 0, 0, 0); }), "Entity does not exist");
}

TEST_F(Terrains, HeightsAreStoredAsTheLowByteOfHeightTimes255) {
    const std::int32_t t = CreateTerrain(8);
    const struct {
        float height;
        int stored;
    } cases[] = {{1, 255}, {0.5f, 127}, {2, 254}, {-1.0f / 255, 255}, {1e20f, 0}, {0, 0}};
    for (const auto& c : cases) {
        ModifyTerrain(t, 3, 4, c.height);
        EXPECT_EQ(TerrainHeight(t, 3, 4), static_cast<float>(c.stored) / 255) << c.height;
    }
}

TEST_F(Terrains, GridCoordinatesWrapAtTheFarEdgeAndAreIgnoredBeyondIt) {
    const std::int32_t t = CreateTerrain(8);
    ModifyTerrain(t, 8, 2, 1);  // column 8 is column 0
    EXPECT_EQ(TerrainHeight(t, 0, 2), 1);
    EXPECT_EQ(TerrainHeight(t, 8, 2), 1);
    ModifyTerrain(t, 3, 8, 0.6f, 1);
    EXPECT_EQ(TerrainHeight(t, 3, 0), TerrainHeight(t, 3, 8));
    for (auto [x, z] : {std::pair{-1, 2}, {9, 2}, {2, -1}, {2, 9}}) {
        ModifyTerrain(t, x, z, 1);
        EXPECT_EQ(TerrainHeight(t, x, z), 0) << x << "," << z;
    }
    EXPECT_EQ(TerrainHeight(t, 1, 2), 0);
    EXPECT_EQ(TerrainHeight(t, 7, 2), 0);
}

TEST_F(Terrains, SurfaceQueriesInterpolateInTheTerrainsOwnSpace) {
    const std::int32_t t = CreateTerrain(4);
    ScaleEntity(t, 1, 50, 1);
    // Samples 0, 0 at z = 1 and 1, 1 at z = 2: rising along z.
    ModifyTerrain(t, 1, 2, 1);
    ModifyTerrain(t, 2, 2, 1);
    EXPECT_NEAR(TerrainY(t, 1.3f, 7, 1.5f), 25, 1e-4);
    EXPECT_NEAR(TerrainX(t, 1.3f, 7, 1.5f), 1.3f, 1e-6);
    EXPECT_NEAR(TerrainZ(t, 1.3f, 7, 1.5f), 1.5f, 1e-6);
    // Moved, turned and scaled: the point on the surface straight "below" in terrain space.
    PositionEntity(t, 10, -3, 5);
    RotateEntity(t, 0, 90, 0);
    ScaleEntity(t, 2, 50, 2);
    const std::int32_t probe = CreatePivot(t);
    PositionEntity(probe, 1.5f, 0.8f, 1.75f);
    const Vec3 above = worldPosition(probe);
    PositionEntity(probe, 1.5f, 0.75f, 1.75f);  // half way between the rows, x between equal samples
    const Vec3 onSurface = worldPosition(probe);
    EXPECT_TRUE(near({TerrainX(t, above.x, above.y, above.z), TerrainY(t, above.x, above.y, above.z),
                      TerrainZ(t, above.x, above.y, above.z)},
                     onSurface, 1e-3f));
    // Outside the grid every sample is 0, and nothing breaks far away.
    EXPECT_NEAR(TerrainY(t, 1e30f, 0, -1e30f), -3, 1e-3);
}

// ---- the variance tree -------------------------------------------------------------

TEST_F(Terrains, RealtimeEditsKeepTheVarianceTreeAsARebuildMakesIt) {
    const int n = 16;
    const std::int32_t live = hills(n, true);
    const std::int32_t rebuilt = hills(n, false);
    // Edits on the borders too: column and row 0 are also n.
    for (auto [x, z, h] : {std::tuple{0, 0, 1.0f}, {16, 5, 0.1f}, {7, 16, 0.9f}, {8, 8, 0.0f}, {3, 11, 0.7f}}) {
        ModifyTerrain(live, x, z, h, 1);
        ModifyTerrain(rebuilt, x, z, h, 0);
    }
    e3d::Terrain& a = terrain(live);
    e3d::Terrain& b = terrain(rebuilt);
    b.ensureVariance();
    int differing = 0;
    for (int node = 2; node < a.nodeLimit(); ++node)
        if (a.variance(node) != b.variance(node) || a.top(node) != b.top(node)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_GT(a.variance(2), 0);
    EXPECT_EQ(a.top(2), 255);
}

// ---- tessellation -------------------------------------------------------------------

struct GridPoint {
    int x, z;
    auto operator<=>(const GridPoint&) const = default;
};

// Every edge of the emitted triangles is matched by the reverse edge of a
// neighbour unless it lies on the grid's border (no cracks, no T-junctions);
// the triangles face up and cover the whole grid once. "" when all holds.
std::string crackReport(const e3d::TerrainGeometry& g, int n) {
    std::map<std::pair<GridPoint, GridPoint>, int> edges;
    const auto point = [&](std::uint16_t i) {
        const DeviceVertex& v = g.vertices[i];
        return GridPoint{static_cast<int>(v.x), static_cast<int>(v.z)};
    };
    long long doubleArea = 0;
    for (std::size_t t = 0; t < g.indices.size(); t += 3) {
        const GridPoint p[3] = {point(g.indices[t]), point(g.indices[t + 1]), point(g.indices[t + 2])};
        // Clockwise seen from above (+y) in these left-handed axes.
        const long long cross = static_cast<long long>(p[1].x - p[0].x) * (p[2].z - p[0].z) -
                                static_cast<long long>(p[1].z - p[0].z) * (p[2].x - p[0].x);
        if (cross >= 0) return "a triangle does not face up";
        doubleArea -= cross;
        for (int k = 0; k < 3; ++k) ++edges[{p[k], p[(k + 1) % 3]}];
    }
    if (doubleArea != 2LL * n * n) return "the triangles do not cover the grid once";
    for (const auto& [edge, count] : edges) {
        const auto [a, b] = edge;
        const bool border = (a.x == b.x && (a.x == 0 || a.x == n)) || (a.z == b.z && (a.z == 0 || a.z == n));
        if (count != 1) return "an edge is used twice the same way";
        if (!border && !edges.contains({b, a}))
            return "crack along (" + std::to_string(a.x) + "," + std::to_string(a.z) + ")-(" + std::to_string(b.x) +
                   "," + std::to_string(b.z) + ")";
    }
    return "";
}

TEST_F(Terrains, FlatTerrainsAndTinyBudgetsDrawTheTwoRootTriangles) {
    const std::int32_t flat = CreateTerrain(256);
    ModifyTerrain(flat, 9, 9, 0.5f);  // raised and lowered again: flat once more
    ModifyTerrain(flat, 9, 9, 0);
    TerrainDetail(flat, 5000);
    EXPECT_EQ(terrain(flat).tessellate({128, 0.1f, 128}, nullptr).indices.size(), 6u);
    const std::int32_t bumpy = hills(32);
    for (int detail : {2, 1, 0, -50}) {
        TerrainDetail(bumpy, detail);
        const e3d::TerrainGeometry& g = terrain(bumpy).tessellate({16, 1, 16}, nullptr);
        EXPECT_EQ(g.indices.size(), 6u) << detail;
        EXPECT_EQ(g.vertices.size(), 4u) << detail;
    }
}

TEST_F(Terrains, TessellationHasNoCracksAndKeepsToItsBudget) {
    const int n = 64;
    const std::int32_t t = hills(n);
    const struct {
        int detail;
        Vec3 eye;
    } cases[] = {{50, {32, 2, 32}}, {500, {0, 0.5f, 0}}, {2000, {10, 0.8f, 50}}, {3000, {-40, 5, 100}},
                 {20000, {32, 1, 32}}};
    for (const auto& c : cases) {
        TerrainDetail(t, c.detail);
        const e3d::TerrainGeometry& g = terrain(t).tessellate(c.eye, nullptr);
        EXPECT_EQ(crackReport(g, n), "") << c.detail;
        const int triangles = static_cast<int>(g.indices.size() / 3);
        // Splitting stops at the budget; forced splits overshoot by at most a chain through the tree.
        if (c.detail < 2 * n * n) {
            EXPECT_GE(triangles, c.detail) << c.detail;
            EXPECT_LE(triangles, c.detail + 30) << c.detail;
        }
    }
}

TEST_F(Terrains, ARaisedPointSplitsTheFlatTerrainAroundItWithoutCracks) {
    const int n = 128;
    const std::int32_t t = CreateTerrain(n);
    ModifyTerrain(t, 37, 90, 0.8f, 1);
    const e3d::TerrainGeometry& g = terrain(t).tessellate({37, 1, 88}, nullptr);
    EXPECT_EQ(crackReport(g, n), "");
    bool reached = false;
    for (const DeviceVertex& v : g.vertices)
        if (v.x == 37 && v.z == 90) reached = v.y > 0.79f;
    EXPECT_TRUE(reached);
    EXPECT_GT(g.indices.size() / 3, 20u);
    EXPECT_LT(g.indices.size() / 3, 200u);  // the flat rest stays coarse
}

TEST_F(Terrains, MorphingFadesTheNewestVerticesFromTheirEdgesHeight) {
    const std::int32_t t = hills(64);
    TerrainDetail(t, 1000, 0);
    const std::vector<DeviceVertex> sharp = terrain(t).tessellate({20, 1, 20}, nullptr).vertices;
    TerrainDetail(t, 1000, 1);
    const std::vector<DeviceVertex> morphed = terrain(t).tessellate({20, 1, 20}, nullptr).vertices;
    ASSERT_EQ(sharp.size(), morphed.size());
    int moved = 0, firstMoved = -1;
    for (std::size_t i = 0; i < sharp.size(); ++i) {
        EXPECT_EQ(sharp[i].x, morphed[i].x);
        EXPECT_EQ(sharp[i].z, morphed[i].z);
        if (sharp[i].y != morphed[i].y) {
            ++moved;
            if (firstMoved < 0) firstMoved = static_cast<int>(i);
        }
    }
    EXPECT_GT(moved, 0);
    // Only the newest vertices move; the older ones are where the grid puts them.
    EXPECT_GT(firstMoved, static_cast<int>(sharp.size()) / 2);
}

TEST_F(Terrains, ShadingTiltsTheNormalsDownTheSlope) {
    const std::int32_t t = CreateTerrain(8);
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x) ModifyTerrain(t, x, z, static_cast<float>(x) / 16);
    TerrainDetail(t, 200);
    const e3d::TerrainGeometry& flat = terrain(t).tessellate({4, 1, 4}, nullptr);
    for (const DeviceVertex& v : flat.vertices) EXPECT_EQ(v.ny, 1);
    TerrainShading(t, 1);
    const e3d::TerrainGeometry& shaded = terrain(t).tessellate({4, 1, 4}, nullptr);
    for (const DeviceVertex& v : shaded.vertices) {
        EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1, 1e-4);
        // Inside the ramp (away from the wrap at the edges) the normal leans toward -x.
        if (v.x >= 2 && v.x <= 6) {
            EXPECT_LT(v.nx, 0) << v.x;
            EXPECT_NEAR(v.nz, 0, 1e-5);
        }
    }
}

TEST_F(Terrains, NodesOutsideTheViewAreCulled) {
    const int n = 64;
    const std::int32_t t = hills(n);
    TerrainDetail(t, 4000);
    const e3d::Frustum camera = e3d::Frustum::make(2, 2, 1, 1000);
    // Looking away from the grid: nothing is left.
    const e3d::Transform turned{e3d::matFromQuat(e3d::quatFromEuler(0, 90 * e3d::kDegToRad, 0)), {-10, 0.5f, 32}};
    const e3d::Frustum outward = camera.transformed(turned);
    EXPECT_EQ(terrain(t).tessellate(turned.pos, &outward).indices.size(), 0u);
    // Looking along +z from the middle of the near edge: only what lies ahead.
    const e3d::Transform ahead{{}, {32, 0.5f, -1}};
    const e3d::Frustum forward = camera.transformed(ahead);
    // The budget goes to what is seen: with everything seen it covers less of the view.
    TerrainDetail(t, 300);
    const std::size_t seen = terrain(t).tessellate(ahead.pos, &forward).indices.size();
    const std::size_t all = terrain(t).tessellate(ahead.pos, nullptr).indices.size();
    EXPECT_GT(seen, 0u);
    EXPECT_LT(seen, all);
    // Large nodes are tested as prisms; only the smallest can be left whole outside the view.
    const e3d::TerrainGeometry& again = terrain(t).tessellate(ahead.pos, &forward);
    for (std::size_t i = 0; i < again.indices.size(); i += 3) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const DeviceVertex& v = again.vertices[again.indices[i + static_cast<std::size_t>(k)]];
            p[k] = {v.x, v.y, v.z};
        }
        if (forward.outside(p)) {
            EXPECT_LE(std::fabs(e3d::cross(p[1] - p[0], p[2] - p[0]).y), 2.0f) << i / 3;
        }
    }
}

// ---- collisions and picks ------------------------------------------------------------

TEST_F(Terrains, AnEllipsoidComesToRestOnTheFullResolutionSurface) {
    const std::int32_t t = CreateTerrain(64);
    ScaleEntity(t, 2, 20, 2);
    PositionEntity(t, -64, 0, -64);
    ModifyTerrain(t, 32, 32, 1, 1);  // one spike in the middle, at world (0, 20, 0)
    TerrainDetail(t, 3);             // whatever is drawn
    EntityType(t, 2);
    const std::int32_t ball = CreatePivot();
    EntityRadius(ball, 0.5f, 1);
    EntityType(ball, 1);
    Collisions(1, 2, 2, 1);
    PositionEntity(ball, 0, 40, 0);
    UpdateWorld();
    for (int step = 0; step < 10; ++step) {
        TranslateEntity(ball, 0, -3, 0);
        UpdateWorld();
    }
    EXPECT_NEAR(EntityY(ball), 21, 0.01);  // the spike's tip under the ellipsoid's lowest point
    EXPECT_EQ(EntityCollided(ball, 2), t);
    // Beside the spike it falls to the flat ground.
    PositionEntity(ball, 30, 10, 30);
    ResetEntity(ball);
    TranslateEntity(ball, 0, -20, 0);
    UpdateWorld();
    EXPECT_NEAR(EntityY(ball), 1, 0.01);
    EXPECT_GT(Stats3D(0), 0);
}

TEST_F(Terrains, APickFromAboveHitsTheSurfaceAndOneFromBelowPassesThrough) {
    const std::int32_t t = hills(32);
    ScaleEntity(t, 1, 10, 1);
    EntityPickMode(t, 2);
    const float expected = TerrainHeight(t, 12, 20) * 10;
    EXPECT_EQ(LinePick(12, 50, 20, 0, -100, 0), t);
    EXPECT_NEAR(PickedY(), expected, 1e-4);
    EXPECT_GT(PickedNY(), 0);
    EXPECT_EQ(LinePick(12.25f, -50, 20.5f, 0, 100, 0), 0);
    // Off the grid there is nothing.
    EXPECT_EQ(LinePick(40, 50, 20, 0, -100, 0), 0);
    // A swept sphere touches sooner than the line.
    EXPECT_EQ(LinePick(12, 50, 20, 0, -100, 0, 1), t);
    EXPECT_GT(PickedY(), expected);
}

TEST_F(Terrains, CopiesArePlainObjects) {
    const std::int32_t t = CreateTerrain(4);
    const std::int32_t copy = CopyEntity(t);
    EXPECT_EQ(EntityClass(copy), "Pivot");
    EXPECT_EQ(errorOf([&] { TerrainSize(copy); }), "Entity is not a model");
}

}  // namespace
}  // namespace trelm::test
