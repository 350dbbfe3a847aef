// The standard 3D scene (bench/scene/standard_scene.hpp): frames per second
// of RenderWorld + Flip, and of the same with 2D text drawn on the rendered
// frame (the cost of bringing the frame to the CPU and back). Run under a
// display: xvfb-run -a trelm-bench --benchmark_filter=StandardScene. The
// reference engine's figure comes from trelm-bench-irrlicht in the same run
// (bench/compare_scene.sh).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "scene/build_standard_scene.hpp"
#include "bench_run.hpp"
#include "trelm/commands.hpp"

namespace {

using namespace trelm;
using bench::runInside;
using bench::windowed;

void StandardScene(benchmark::State& state) {
    runInside(state, [](benchmark::State& s) {
        if (!windowed(s)) return;
        standard_scene::build();
        for (int i = 0; i < 10; ++i) {
            RenderWorld();
            Flip(0);
        }
        for (auto _ : s) {
            RenderWorld();
            Flip(0);
        }
        s.counters["fps"] = benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
        s.counters["triangles"] = TrisRendered();
    });
}
BENCHMARK(StandardScene)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void StandardSceneWithText(benchmark::State& state) {
    runInside(state, [](benchmark::State& s) {
        if (!windowed(s)) return;
        standard_scene::build();
        int frame = 0;
        auto draw = [&] {
            RenderWorld();
            Color(255, 255, 255);
            Text(10, 10, "frame " + std::to_string(frame++));
            Text(10, 30, "triangles " + std::to_string(TrisRendered()));
            Flip(0);
        };
        for (int i = 0; i < 10; ++i) draw();
        for (auto _ : s) draw();
        s.counters["fps"] = benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
    });
}
BENCHMARK(StandardSceneWithText)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

}  // namespace
