// Start-up figures: a whole walk of the runtime symbol table, and a process
// that links and runs an empty module, from its start to its exit, beside
// /bin/true for the floor.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "startup/host_runtime.hpp"
#include "core/symbol_table.hpp"

extern char** environ;

namespace {

void BM_SymbolWalk(benchmark::State& state) {
    trelm::HostRuntime& host = *runtimeGetRuntime();
    std::size_t names = 0;
    for (auto _ : state) {
        names = 0;
        while (const char* name = host.nextSymbolName()) {
            benchmark::DoNotOptimize(name);
            ++names;
        }
    }
    state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_SymbolWalk)->Unit(benchmark::kMicrosecond);

// A walk as the finished runtime will do it: registering all 536 declarations
// and the internal names afresh, sorting them and returning every name.
void BM_SymbolWalkFullTable(benchmark::State& state) {
    std::vector<std::string> names;
    std::ifstream in(TRELM_DECLARATIONS);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    for (int i = 0; i < 55; ++i) names.push_back("_kxRoutine" + std::to_string(i));
    if (names.size() < 500) {
        state.SkipWithError("declarations not found");
        return;
    }
    trelm::SymbolTable table;
    for (auto _ : state) {
        std::vector<trelm::Registration> regs;
        regs.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) regs.push_back({names[i], i, nullptr});
        table.fill(regs);
        while (const char* name = table.next()) benchmark::DoNotOptimize(name);
    }
    state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(BM_SymbolWalkFullTable)->Unit(benchmark::kMicrosecond);

// A process from its start to its exit, once per iteration.
void runProcess(benchmark::State& state, const char* const* argv) {
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start the process");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the process failed");
            return;
        }
    }
}

void BM_RunEmptyModuleProcess(benchmark::State& state) {
    const char* argv[] = {TRELM_RUN_PATH, TRELM_MODULE_DIR "/empty.tbm", nullptr};
    runProcess(state, argv);
}
BENCHMARK(BM_RunEmptyModuleProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under the figure above: a process that does nothing, started and
// waited for the same way on the same machine.
void BM_RunEmptyModuleFloorBinTrue(benchmark::State& state) {
    const char* argv[] = {"/bin/true", nullptr};
    runProcess(state, argv);
}
BENCHMARK(BM_RunEmptyModuleFloorBinTrue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
