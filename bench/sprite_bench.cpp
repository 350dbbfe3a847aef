// 2,000 sprites of one texture in view at 800 x 600: frames per second of
// RenderWorld + Flip (run under a display: xvfb-run -a trelm-bench).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_run.hpp"
#include "trelm/commands.hpp"

namespace {

using namespace trelm;
using bench::runInside;
using bench::windowed;

void TwoThousandSprites(benchmark::State& state) {
    runInside(state, [](benchmark::State& s) {
        if (!windowed(s)) return;
        Graphics3D(800, 600, 0, 2);
        const int camera = CreateCamera();
        PositionEntity(camera, 0, 0, -60);
        const int texture = CreateTexture(32, 32, 1 | 2);
        SetBuffer(TextureBuffer(texture));
        ClsColor(0, 0, 0);
        Cls();
        Color(255, 220, 120);
        // Drawn while the texture's buffer is current, so the circle goes into the texture, not
        // onto the screen.
        Oval(4, 4, 24, 24, 1);
        const int first = CreateSprite();
        EntityTexture(first, texture);
        EntityBlend(first, 3);
        std::vector<int> sprites{first};
        // The first sprite plus 1,999 copies make the 2,000 sprites.
        for (int i = 1; i < 2000; ++i) sprites.push_back(CopyEntity(first));
        // Drawing returns to the back buffer before any frame is rendered.
        SetBuffer(BackBuffer());
        int frame = 0;
        auto draw = [&] {
            for (std::size_t i = 0; i < sprites.size(); ++i) {
                // Each sprite's angle is spread by its index and advances 0.01 per frame, so every
                // frame moves all the sprites.
                const float a = static_cast<float>(i) * 0.37f + static_cast<float>(frame) * 0.01f;
                // x lies within ±(10 to 49), y within ±20, and z from -25 to 24, which is 35 to 84
                // units from the camera at z -60.
                PositionEntity(sprites[i], std::cos(a) * (10 + static_cast<float>(i % 40)),
                               std::sin(a * 1.3f) * 20, static_cast<float>(i % 50) - 25);
            }
            RenderWorld();
            Flip(0);
            ++frame;
        };
        // Five untimed frames before measuring.
        for (int i = 0; i < 5; ++i) draw();
        for (auto _ : s) draw();
        // kIsRate divides the iteration count by the elapsed time, giving frames per second.
        s.counters["fps"] = benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
        s.counters["triangles"] = TrisRendered();
    });
}
BENCHMARK(TwoThousandSprites)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace
