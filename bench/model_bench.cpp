// Loading a "t3d" model of 100,000 triangles (a 224 x 224 grid of quads with
// normals and UVs) through LoadMesh on a world without a device, and parsing
// the same bytes alone. Target: under 100 ms a load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine3d/loaders/parsers.hpp"
#include "engine3d/world.hpp"
#include "t3d_writer.hpp"
#include "trelm/commands.hpp"

namespace {

// A side of 224 gives 225 * 225 = 50,625 vertices and 2 * 224 * 224 = 100,352 triangles.
constexpr int kSide = 224;  // 2 * 224 * 224 = 100,352 triangles

std::string gridModel() {
    trelm::t3d::File f;
    trelm::t3d::Mesh m;
    m.normals = true;
    m.uvSets = 1;
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x) {
            trelm::t3d::Vertex v;
            v.position = {static_cast<float>(x), 0, static_cast<float>(y)};
            v.normal = {0, 1, 0};
            v.uv[0] = {x / static_cast<float>(kSide), y / static_cast<float>(kSide)};
            m.vertices.push_back(v);
        }
    trelm::t3d::Triangles t;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // a is a cell's corner, b is the next one along x, c is below a on the next row and d
            // is below b. The cell is split along the b–c diagonal, with both triangles wound the
            // same way.
            const int a = y * (kSide + 1) + x, b = a + 1, c = a + kSide + 1, d = c + 1;
            t.indices.push_back({a, c, b});
            t.indices.push_back({b, c, d});
        }
    m.triangles.push_back(std::move(t));
    f.root.name = "Grid";
    f.root.mesh = std::move(m);
    return trelm::t3d::write(f);
}

const std::string& gridFile() {
    // The static local writes the file once, on the first call, and every later run reuses it. The
    // process id in its name keeps runs that happen at the same time apart.
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / ("trelm-bench-grid-" + std::to_string(::getpid()) + ".t3d")).string();
        const std::string bytes = gridModel();
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

void BM_LoadMeshT3d100kTriangles(benchmark::State& state) {
    // A world with no device is made active, so LoadMesh builds entities in it. It is cleared from
    // the active slot after the loop, before it goes out of scope.
    trelm::e3d::World world(nullptr, nullptr);
    trelm::e3d::World::setActive(&world);
    const std::string& path = gridFile();
    for (auto _ : state) {
        const int mesh = trelm::LoadMesh(path);
        // A handle of 0 means the load failed, and the run is marked as an error.
        if (mesh == 0) state.SkipWithError("the model did not load");
        // Each mesh is freed in the same iteration, so the entity count stays level across
        // iterations.
        trelm::FreeEntity(mesh);
    }
    trelm::e3d::World::setActive(nullptr);
    state.counters["triangles"] = 2.0 * kSide * kSide;
}
BENCHMARK(BM_LoadMeshT3d100kTriangles)->Unit(benchmark::kMillisecond);

void BM_ParseT3d100kTriangles(benchmark::State& state) {
    const std::string bytes = gridModel();
    for (auto _ : state) {
        auto d = trelm::e3d::model::parseT3d(bytes, 0);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_ParseT3d100kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
