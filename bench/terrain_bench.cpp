// Terrains: the tessellation of a 1024 × 1024 terrain at detail 2000 (time per
// camera pass, the part bounded by the detail level) and frames per second of
// RenderWorld + Flip over it at 800 × 600. Run the second under a display:
// xvfb-run -a trelm-bench --benchmark_filter=Terrain.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_run.hpp"
#include "engine3d/frustum.hpp"
#include "engine3d/terrain.hpp"
#include "engine3d/world.hpp"
#include "trelm/commands.hpp"

namespace {

using namespace trelm;

constexpr int kSize = 1024;

// Mountains of several wavelengths, with roughness everywhere.
float mountainHeight(int x, int z) {
    const float fx = static_cast<float>(x), fz = static_cast<float>(z);
    // Deterministic pseudo-noise: the remainder is 0..12, so roughness adds 0 to 0.03 (x = 1, z =
    // 0 gives 7919 % 13 = 2, so 0.005); summed with the waves, heights stay within about 0.1 to
    // 0.83.
    const float rough = static_cast<float>((x * 7919 + z * 104729) % 13) / 400;
    return 0.45f + 0.25f * std::sin(fx * 0.011f) * std::cos(fz * 0.013f) + 0.1f * std::sin(fx * 0.07f + fz * 0.05f) +
           rough;
}

std::int32_t mountains() {
    const std::int32_t t = CreateTerrain(kSize);
    for (int z = 0; z < kSize; ++z)
        for (int x = 0; x < kSize; ++x) ModifyTerrain(t, x, z, mountainHeight(x, z));
    TerrainDetail(t, 2000);
    return t;
}

// The world is made active before mountains() runs, so the terrain it creates is the one found in
// `world` below.
void TerrainTessellation(benchmark::State& state) {
    e3d::World world(nullptr, nullptr);
    e3d::World::setActive(&world);
    const std::int32_t handle = mountains();
    e3d::Terrain& terrain = *world.find(handle)->asModel()->asTerrain();
    // Called before the timed loop, so its cost falls outside every measured pass.
    terrain.ensureVariance();
    // A camera circling over the terrain scaled as in TerrainFrame, looking ahead and a little down.
    const e3d::Frustum camera = e3d::Frustum::make(2, 1.5f, 1, 6000);
    // Undoes the 4, 600, 4 scale that TerrainFrame gives the terrain, so world positions land in
    // grid units: x 2048 is grid column 512, the middle, and height 700 is about 1.17, above the
    // highest sample.
    const e3d::Transform toTerrain = e3d::inverse(e3d::makeTransform({}, {4, 600, 4}, {}));
    float step = 0;
    int triangles = 0;
    for (auto _ : state) {
        step += 1;
        // Yaw grows 0.01 radian per pass, so the camera circles (2048, 2048) at radius 800 about
        // once every 628 passes and each pass sees a different view.
        const float yaw = step * 0.01f;
        const e3d::Transform view = e3d::compose(
            toTerrain, e3d::makeTransform(e3d::quatFromEuler(0.35f, yaw, 0), {1, 1, 1},
                                          {2048 + 800 * std::sin(yaw), 700, 2048 - 800 * std::cos(yaw)}));
        const e3d::Frustum local = camera.transformed(view);
        // Position and frustum are both in terrain space; three indices make one triangle, and
        // only the last pass's count survives the loop.
        triangles = static_cast<int>(terrain.tessellate(view.pos, &local).indices.size() / 3);
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = triangles;
    // Cleared so no active pointer outlives `world` when it leaves scope.
    e3d::World::setActive(nullptr);
}
BENCHMARK(TerrainTessellation)->Unit(benchmark::kMillisecond)->MinTime(2);

void TerrainFrame(benchmark::State& state) {
    bench::runInside(state, [](benchmark::State& s) {
        // Without a window the body returns before its loop, so nothing is timed.
        if (!bench::windowed(s)) return;
        Graphics3D(800, 600, 0, 2);
        const std::int32_t t = mountains();
        ScaleEntity(t, 4, 600, 4);
        EntityColor(t, 120, 200, 90);
        TerrainShading(t, 1);
        TerrainDetail(t, 2000, 1);
        const std::int32_t light = CreateLight();
        RotateEntity(light, 45, 30, 0);
        const std::int32_t camera = CreateCamera();
        CameraRange(camera, 1, 6000);
        // Starts mid-terrain in x at height 700, above the scaled peaks of about 500.
        PositionEntity(camera, 2048, 700, 1200);
        RotateEntity(camera, 20, 0, 0);
        // Ten untimed frames run first, so the measured loop starts after the first frames are
        // done.
        for (int i = 0; i < 10; ++i) {
            RenderWorld();
            Flip(0);
        }
        for (auto _ : s) {
            // Each frame turns the camera a little further, so consecutive frames render different
            // views.
            TurnEntity(camera, 0, 0.5f, 0);
            RenderWorld();
            Flip(0);
        }
        // kIsRate divides the iteration count by elapsed time, giving frames per second.
        s.counters["fps"] = benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
        s.counters["triangles"] = TrisRendered();
    });
}
// UseRealTime makes timing, and so the fps rate, use wall-clock rather than thread CPU time.
BENCHMARK(TerrainFrame)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

}  // namespace
