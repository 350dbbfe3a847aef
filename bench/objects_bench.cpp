// Objects of program types: particles and messages are created and deleted by
// the thousand every frame, so a warm pool must cost no system allocation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "alloc_counter.hpp"
#include "language/language_library.hpp"
#include "language/objects.hpp"

namespace {

using namespace trelm;

TypeDescriptor g_int{kKindInt};
TypeDescriptor g_float{kKindFloat};

// A particle: life%, x#, y#, z#.
struct Particle {
    ProgramType type;
    TypeDescriptor* fields[4];
};

void BM_CreateDeleteMillionObjects(benchmark::State& state) {
    languageSupportLibrary.create();
    auto p = std::make_unique<Particle>();
    p->type.kind = kKindObject;
    for (ObjectHeader* s : {&p->type.used, &p->type.free}) {
        s->next = s->prev = s;
        s->refCount = -1;
    }
    p->type.fieldCount = 4;
    p->fields[0] = &g_int;
    p->fields[1] = p->fields[2] = p->fields[3] = &g_float;
    constexpr int kObjects = 1'000'000;
    std::vector<ObjectHeader*> made(kObjects);
    // Warm-up: the pool grows to a million once.
    for (auto& o : made) o = kxObjNew(&p->type);
    for (ObjectHeader* o : made) kxObjDelete(o);
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        for (auto& o : made) o = kxObjNew(&p->type);
        for (ObjectHeader* o : made) kxObjDelete(o);
    }
    state.counters["allocs/iter"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                     benchmark::Counter::kIsRate);
    languageSupportLibrary.destroy();
}
BENCHMARK(BM_CreateDeleteMillionObjects)->Unit(benchmark::kMillisecond);

}  // namespace
