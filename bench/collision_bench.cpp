// Collisions and picks on the collision scene (bench/scene/collision_scene.hpp):
// UpdateWorld with 54 marbles sliding over a 20,000-triangle field and against
// each other, and LinePick across the field. No display needed. The reference
// engine's time for the same moves comes from trelm-bench-irrlicht-collision.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine3d/world.hpp"
#include "scene/collision_scene.hpp"
#include "trelm/commands.hpp"

namespace {

namespace cs = collision_scene;
using namespace trelm;

// Both benchmarks build a fresh copy of the scene. The world stays the active one for the object's
// whole lifetime, and the destructor clears the active pointer.
struct CollisionWorld {
    e3d::World world{nullptr, nullptr};
    std::vector<int> marbles;
    int field = 0;

    CollisionWorld() {
        e3d::World::setActive(&world);
        std::vector<standard_scene::FieldVertex> vertices;
        std::vector<std::uint16_t> indices;
        cs::field(vertices, indices);
        field = CreateMesh();
        const int surface = CreateSurface(field);
        for (const auto& v : vertices) AddVertex(surface, v.x, v.y, v.z);
        // Indices are taken three at a time, one triangle each.
        for (std::size_t i = 0; i < indices.size(); i += 3) AddTriangle(surface, indices[i], indices[i + 1], indices[i + 2]);
        // The field is type 2 and the marbles are type 1. The two Collisions calls below refer to
        // these types.
        EntityType(field, 2);
        EntityPickMode(field, 2);
        for (int i = 0; i < cs::kMarbles; ++i) {
            const int m = CreatePivot();
            const cs::Point p = cs::start(i);
            PositionEntity(m, p.x, p.y, p.z);
            EntityRadius(m, cs::kRadius);
            EntityType(m, 1);
            marbles.push_back(m);
        }
        // The first pairing handles marbles against the field, the second handles marbles against
        // each other.
        Collisions(1, 2, 2, 2);
        Collisions(1, 1, 1, 2);
        // One collision pass runs here, before any timing begins.
        UpdateWorld();
    }
    ~CollisionWorld() { e3d::World::setActive(nullptr); }
};

void UpdateWorld54MarblesOnA20000TriangleField(benchmark::State& state) {
    CollisionWorld w;
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < cs::kMarbles; ++i) {
            // The move depends on both the marble and the step count, so every iteration moves
            // differently.
            const cs::Point d = cs::move(i, step);
            TranslateEntity(w.marbles[static_cast<std::size_t>(i)], d.x, d.y, d.z);
        }
        UpdateWorld();
        ++step;
    }
    state.counters["triangles tested"] = Stats3D(0);
}
BENCHMARK(UpdateWorld54MarblesOnA20000TriangleField)->Unit(benchmark::kMicrosecond);

void LinePickAcrossTheField(benchmark::State& state) {
    CollisionWorld w;
    int i = 0;
    int hits = 0;
    for (auto _ : state) {
        // x cycles through 97 values from -1940 in steps of 40, and z through 89 values from -1950
        // in steps of 44. Since 97 and 89 are coprime, the same pair recurs only every 8633 picks.
        const float x = static_cast<float>(i % 97) * 40 - 1940, z = static_cast<float>(i % 89) * 44 - 1950;
        hits += LinePick(x, 500, z, 300, -1500, 200) != 0;
        ++i;
    }
    // The share of timed picks that returned a non-zero entity.
    state.counters["hit rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(LinePickAcrossTheField)->Unit(benchmark::kMicrosecond);

}  // namespace
