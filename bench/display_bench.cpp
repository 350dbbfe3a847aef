// Frame presentation and the 2D blits of a frame, in a real window (run the
// benchmarks under a display: xvfb-run -a trelm-bench).
#include <benchmark/benchmark.h>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "bench_run.hpp"

namespace trelm {
extern "C" {
void cmd_Graphics(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
void cmd_Flip(std::int32_t);
void cmd_Cls();
}
}  // namespace trelm

namespace {

using namespace trelm;
using bench::runInside;
using bench::windowed;

// 1,000 masked 32 x 32 blits (the DrawImage path), Cls and Flip on a 640 x 480 window.
void BM_FrameOfMaskedBlits(benchmark::State& state) {
    runInside(state, [](benchmark::State& s) {
        if (!windowed(s)) return;
        cmd_Graphics(640, 480, 0, 3);
        GraphicsDisplay& d = display();
        const std::int32_t sprite = d.createCanvas(32, 32, 0);
        Canvas& image = *d.canvas(sprite);
        image.setColor(0xFFFF8000);
        image.oval(0, 0, 32, 32, true);
        Canvas& back = d.back();
        int frame = 0;
        for (auto _ : s) {
            cmd_Cls();
            for (int i = 0; i < 1000; ++i) back.blit((i * 37 + frame) % 640, (i * 53) % 480, image, 0, 0, 32, 32, false);
            cmd_Flip(0);
            ++frame;
        }
        s.counters["frames/s"] = benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
    });
}
BENCHMARK(BM_FrameOfMaskedBlits)->UseRealTime()->Unit(benchmark::kMillisecond);

// Flip alone of an 800 x 600 window whose picture changed.
void BM_Flip800x600(benchmark::State& state) {
    runInside(state, [](benchmark::State& s) {
        if (!windowed(s)) return;
        cmd_Graphics(800, 600, 0, 3);
        Canvas& back = display().back();
        for (auto _ : s) {
            back.plot(0, 0);  // a change, so the picture goes up again
            cmd_Flip(0);
        }
    });
}
BENCHMARK(BM_Flip800x600)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
