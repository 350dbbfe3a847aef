// Entities are placed and read back by the thousand every frame: a position
// set on a grandchild and its world x read back, with the parent chain still
// and with the chain's root moving each time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine3d/world.hpp"

extern "C" {
std::int32_t cmd_CreatePivot(std::int32_t);
void cmd_PositionEntity(std::int32_t, float, float, float, std::int32_t);
void cmd_RotateEntity(std::int32_t, float, float, float, std::int32_t);
float cmd_EntityX(std::int32_t, std::int32_t);
}

namespace {

using trelm::e3d::World;

constexpr int kPairs = 10'000;
constexpr int kChains = 1'000;

struct Chain {
    std::int32_t root, child, grandchild;
};

// root -> child -> grandchild, each turned and offset so the world compose is a real one.
std::vector<Chain> makeChains() {
    std::vector<Chain> chains(kChains);
    for (int i = 0; i < kChains; ++i) {
        Chain& c = chains[static_cast<std::size_t>(i)];
        c.root = cmd_CreatePivot(0);
        c.child = cmd_CreatePivot(c.root);
        c.grandchild = cmd_CreatePivot(c.child);
        cmd_PositionEntity(c.root, static_cast<float>(i), 0, 0, 0);
        cmd_RotateEntity(c.root, 0, 30, 0, 0);
        cmd_PositionEntity(c.child, 0, 1, 0, 0);
        cmd_RotateEntity(c.child, 10, 0, 0, 0);
    }
    return chains;
}

template <bool kRootMoves>
void positionAndRead(benchmark::State& state) {
    World world(nullptr, nullptr);
    World::setActive(&world);
    const std::vector<Chain> chains = makeChains();
    float sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            const Chain& c = chains[static_cast<std::size_t>(i % kChains)];
            const float f = static_cast<float>(i & 63);
            if constexpr (kRootMoves) cmd_PositionEntity(c.root, f, 0, 0, 0);
            cmd_PositionEntity(c.grandchild, 0, 0, f, 0);
            sum += cmd_EntityX(c.grandchild, 1);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPairs, benchmark::Counter::kIsRate);
    World::setActive(nullptr);
}

// 10,000 pairs per iteration.
void BM_PositionThenWorldX_StillParents(benchmark::State& state) { positionAndRead<false>(state); }
void BM_PositionThenWorldX_RootMoves(benchmark::State& state) { positionAndRead<true>(state); }
BENCHMARK(BM_PositionThenWorldX_StillParents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PositionThenWorldX_RootMoves)->Unit(benchmark::kMicrosecond);

}  // namespace
