// Animated groups are stepped every UpdateWorld: each step samples every
// entity's keys (a position, a rotation and a scale map) and poses it. Here
// 100 groups of 20 entities, keyed every 5 frames over 100 frames, looping.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine3d/object.hpp"
#include "engine3d/world.hpp"

namespace {

using namespace trelm::e3d;

constexpr int kGroups = 100, kMembers = 20, kLength = 100, kKeyEvery = 5;

void keyed(Object& o, int seed) {
    for (int f = 0; f <= kLength; f += kKeyEvery) {
        const float t = static_cast<float>(f + seed);
        o.pendingKeys.positions[f] = {t, 0.5f * t, 0};
        o.pendingKeys.rotations[f] = quatFromEuler(0.01f * t, 0.02f * t, 0);
        o.pendingKeys.scales[f] = {1, 1 + 0.001f * t, 1};
    }
}

void animatedGroupsStep(benchmark::State& state) {
    World world(nullptr, nullptr);
    World::setActive(&world);
    std::vector<Object*> roots;
    for (int g = 0; g < kGroups; ++g) {
        Object& root = world.insert(std::make_unique<Pivot>(), nullptr);
        Entity* parent = &root;
        for (int m = 1; m < kMembers; ++m) {
            Object& member = world.insert(std::make_unique<Pivot>(), m % 4 ? parent : &root);
            keyed(member, g + m);
            parent = &member;
        }
        giveKeyframeAnimator(root, kLength);
        root.animator->animate(1, 1, 0, 0);
        roots.push_back(&root);
    }
    for (auto _ : state)
        for (Object* r : roots) r->animate(0.7f);
    state.SetItemsProcessed(state.iterations() * kGroups * kMembers);
    benchmark::DoNotOptimize(roots.front()->localPosition());
    World::setActive(nullptr);
}
BENCHMARK(animatedGroupsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
