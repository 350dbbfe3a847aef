// The 3D device alone, in a real window (run under a display: xvfb-run -a
// trelm-bench): a frame of 20,000 lit, textured triangles at 800 x 600 shown
// with Flip, and the cost of changing render state between batches.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "platform/render/device_mesh.hpp"
#include "platform/render/render_device.hpp"
#include "platform/render/render_target.hpp"
#include "bench_run.hpp"

namespace trelm {
extern "C" {
// These runtime commands are declared here with C linkage so the benchmarks can call them
// directly.
void cmd_Graphics3D(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
void cmd_Flip(std::int32_t);
}
}  // namespace trelm

namespace {

using namespace trelm;
using bench::runInside;

// Returns the 3D device of a new window. If the window or device does not come up, it marks the
// run as skipped and iterates the state with an empty body, because the library expects the state
// loop to run.
RenderDevice* open3D(benchmark::State& state, int width, int height) {
    AppRuntime* app = currentApp();
    if (app && app->openWindow()) {
        cmd_Graphics3D(width, height, 0, 3);
        if (RenderDevice* d = display().device()) return d;
    }
    state.SkipWithError("no 3D display");
    for (auto _ : state) {
    }
    return nullptr;
}

// A grid of n x n cells (2 n^2 triangles) over [-1, 1]^2 at depth z, bent so lighting varies.
void fillGrid(DeviceMesh& m, int n, float z) {
    // Each vertex is written in order: position, normal (x/2, y/2, nz), white colour, UV (x+1)*2
    // and (y+1)*2, so the texture repeats twice each way across the grid, then two zeros.
    DeviceVertex* v = m.lock(true);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = -1 + 2.0f * static_cast<float>(i) / static_cast<float>(n);
            const float y = 1 - 2.0f * static_cast<float>(j) / static_cast<float>(n);
            // The normal's z grows as the vertex moves out from the centre: -1 at the centre, and
            // at a corner 1 - 0.5 * 2 = 0 is clamped to 0.05, giving about -0.224.
            const float nz = -std::sqrt(std::max(0.05f, 1 - 0.5f * (x * x + y * y)));
            v[j * (n + 1) + i] = {x, y, z, x * 0.5f, y * 0.5f, nz, 0xFFFFFFFF, (x + 1) * 2, (y + 1) * 2, 0, 0};
        }
    m.unlock();
    std::uint16_t* idx = m.indices();
    int k = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // tl, tr, bl and br are a cell's four corners. For n = 50 the largest index is 2600,
            // which fits in 16 bits.
            const auto tl = static_cast<std::uint16_t>(j * (n + 1) + i), tr = static_cast<std::uint16_t>(tl + 1),
                       bl = static_cast<std::uint16_t>(tl + n + 1), br = static_cast<std::uint16_t>(bl + 1);
            for (std::uint16_t q : {tl, tr, br, tl, br, bl}) idx[k++] = q;
        }
}

void BM_DeviceFrameOf20000LitTexturedTriangles(benchmark::State& state) {
    runInside(state, [](benchmark::State& s) {
        RenderDevice* dev = open3D(s, 800, 600);
        if (!dev) return;
        GraphicsDisplay& d = display();
        // 50 * 50 cells at two triangles each make 5,000 triangles; four draws a frame make
        // 20,000.
        constexpr int kCells = 50;  // 5,000 triangles per batch, four batches
        DeviceMesh* mesh = d.createMesh((kCells + 1) * (kCells + 1), 2 * kCells * kCells);
        fillGrid(*mesh, kCells, 3);
        Canvas& texture = *d.canvas(d.createCanvas(256, 256, kCanvasColour | kCanvasMipmap | kCanvasTexture));
        // Sixteen 64 x 64 tiles in a 4 x 4 layout, each filled with a different opaque colour from
        // the tile number.
        for (int i = 0; i < 16; ++i) {
            texture.setColor(0xFF000000u | static_cast<std::uint32_t>(i * 0x0F0A05));
            texture.rect((i % 4) * 64, (i / 4) * 64, 64, 64, true);
        }
        DeviceLight* sun = dev->createLight(1);
        sun->setDirection(0.3f, -0.6f, 1);
        DeviceLight* lamp = dev->createLight(2);
        lamp->setPosition(0, 0, 1);
        lamp->setRange(4);
        DeviceLight* lights[] = {sun, lamp};
        RenderState state;
        state.shininess = 0.3f;
        state.layers[0] = {&texture, nullptr, 2, 0};
        // A 3 x 3 identity followed by three entries; the loop moves entries 9 and 10 to place
        // each batch.
        float world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        // The compile counter is sampled before the first frame. The reported figure subtracts one
        // compilation, counted as the first frame's.
        const std::uint64_t compiledBefore = dev->shaderCompilations();
        int frame = 0;
        for (auto _ : s) {
            dev->beginScene(lights);
            dev->setViewMatrix(nullptr);
            dev->setPerspective(1, 100, 1, 0.75f);
            dev->clearTarget(0.1f, 0.1f, 0.2f, 1, 1, true, true);
            for (int b = 0; b < 4; ++b) {
                // Batches 0 to 3 land at x -0.5, 0.5, -0.5, 0.5 and y -0.4, -0.4, 0.4, 0.4. A
                // drift of 0.01 per frame, repeating every 10 frames, makes consecutive frames
                // differ.
                world[9] = -0.5f + static_cast<float>(b % 2) + 0.01f * static_cast<float>(frame % 10);
                world[10] = -0.4f + 0.8f * static_cast<float>(b / 2);
                dev->setWorldMatrix(world);
                dev->setRenderState(state);
                dev->renderMesh(*mesh, 0, (kCells + 1) * (kCells + 1), 0, 2 * kCells * kCells);
            }
            dev->endScene();
            // Each frame ends with Flip, which is timed with it; the benchmark uses real time, so
            // the frame's full wall-clock time is counted.
            cmd_Flip(0);
            ++frame;
        }
        s.counters["frames/s"] = benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
        s.counters["compiles after the first frame"] =
            static_cast<double>(dev->shaderCompilations() - compiledBefore) - 1;
        s.counters["readbacks"] = static_cast<double>(dev->target().readbacks());
    });
}
BENCHMARK(BM_DeviceFrameOf20000LitTexturedTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Batches that alternate between two states (colour, blend, a texture layer):
// the device's cost of a state change plus a small draw.
void BM_DeviceStateChangeAndDraw(benchmark::State& state) {
    runInside(state, [](benchmark::State& s) {
        RenderDevice* dev = open3D(s, 320, 240);
        if (!dev) return;
        GraphicsDisplay& d = display();
        DeviceMesh* mesh = d.createMesh(4, 2);
        fillGrid(*mesh, 1, 3);
        Canvas& texture = *d.canvas(d.createCanvas(16, 16, kCanvasColour | kCanvasTexture));
        RenderState a, b;
        a.red = 0.5f;
        b.blend = 1;
        b.alpha = 0.5f;
        b.layers[0] = {&texture, nullptr, 2, 0};
        // One scene, with no lights, stays open across the whole timed loop and ends after it.
        dev->beginScene({});
        dev->clearTarget(0, 0, 0, 1, 1, true, true);
        // Four untimed batches use each state before counting starts, so work done on a state's
        // first use falls outside the per-batch figure.
        for (int i = 0; i < 4; ++i) {
            dev->setRenderState((i & 1) ? b : a);
            dev->renderMesh(*mesh, 0, 4, 0, 2);
        }
        const std::uint64_t calls = dev->glCalls();
        std::int64_t batches = 0;
        for (auto _ : s) {
            for (int i = 0; i < 100; ++i) {
                dev->setRenderState((i & 1) ? b : a);
                dev->renderMesh(*mesh, 0, 4, 0, 2);
            }
            batches += 100;
        }
        dev->endScene();
        // GL calls per batch are the calls made during the timed loop divided by the batches drawn
        // there.
        s.counters["GL calls/batch"] = static_cast<double>(dev->glCalls() - calls) / static_cast<double>(batches);
        s.SetItemsProcessed(batches);
    });
}
BENCHMARK(BM_DeviceStateChangeAndDraw)->UseRealTime();

}  // namespace
