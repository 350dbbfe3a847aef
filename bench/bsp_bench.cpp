// A BSP level of 20,280 faces (20 rooms in a row, each its own cluster that
// sees its neighbours, walls split 13 x 13, lightmaps on) at 800 x 600, the
// camera inside the first room: frames per second of RenderWorld + Flip and
// the fraction of the level's faces listed for drawing (run under a display:
// xvfb-run -a trelm-bench).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_run.hpp"
#include "engine3d/bsp_model.hpp"
#include "engine3d/world.hpp"
#include "md2bsp_writer.hpp"
#include "trelm/commands.hpp"

namespace {

using namespace trelm;
using bench::runInside;
using bench::windowed;

void BspLevel20kFaces(benchmark::State& state) {
    runInside(state, [](benchmark::State& s) {
        if (!windowed(s)) return;
        md2bsp::BspRooms rooms;
        rooms.rooms = 20;
        rooms.wallSplits = 13;
        rooms.patch = false;
        rooms.skyCeiling = false;
        const std::string bytes = md2bsp::writeBspRooms(rooms);
        const std::string path =
            (std::filesystem::temp_directory_path() / ("trelm-bench-level-" + std::to_string(::getpid()) + ".bsp")).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Graphics3D(800, 600, 0, 2);
        const int level = LoadBSP(path);
        std::filesystem::remove(path);
        if (!level) {
            s.SkipWithError("the level did not load");
            for (auto _ : s) {
            }
            return;
        }
        const int camera = CreateCamera();
        CameraRange(camera, 1, 10000);
        PositionEntity(camera, 0, 64, 20);
        auto& bsp = *e3d::World::active()->find(level)->asModel()->asBSP();
        int faces = 0;
        for (const e3d::BspFace& f : bsp.data().level.faces) faces += f.triangleCount > 0;
        for (int i = 0; i < 3; ++i) RenderWorld(), Flip(0);
        for (auto _ : s) {
            RenderWorld();
            Flip(0);
        }
        s.counters["fps"] = benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
        s.counters["faces"] = faces;
        s.counters["drawn_fraction"] = static_cast<double>(bsp.facesListed()) / faces;
        s.counters["triangles"] = TrisRendered();
    });
}
BENCHMARK(BspLevel20kFaces)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace
