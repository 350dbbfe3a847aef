// File streams as programs use them: a text file read line by line (one
// stream read per byte), and a file copied to another with CopyStream and its
// default buffer. Both run over a 100 MB file in the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/files.hpp"
#include "commands/stream_commands.hpp"
#include "language/runtime_string.hpp"

namespace {

using namespace trelm;

constexpr std::size_t kFileSize = 100 * 1000 * 1000;
constexpr std::size_t kLineSize = 80;  // 78 characters, then 13 and 10

// The benchmark's folder, with the 100 MB text file; removed at exit.
class Files {
public:
    Files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelm-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        std::string line(kLineSize - 2, 'x');
        for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
        line += "\r\n";
        std::ofstream out(text(), std::ios::binary);
        for (std::size_t written = 0; written < kFileSize; written += kLineSize) out << line;
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string text() const { return folder_ + "/lines.txt"; }
    std::string copy() const { return folder_ + "/copy.txt"; }

private:
    std::string folder_;
};

const Files& files() {
    static Files instance;
    return instance;
}

void BM_ReadLineFile(benchmark::State& state) {
    const std::string path = files().text();
    std::size_t lines = 0;
    for (auto _ : state) {
        const std::int32_t f = cmd_ReadFile(newString(path));
        lines = 0;
        while (!cmd_Eof(f)) {
            releaseString(cmd_ReadLine(f));
            ++lines;
        }
        cmd_CloseFile(f);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ReadLineFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyStreamFileToFile(benchmark::State& state) {
    const std::string from = files().text();
    const std::string to = files().copy();
    for (auto _ : state) {
        // Emptying the last copy waits for the disk to take it; that is not the copy's cost.
        state.PauseTiming();
        std::filesystem::remove(to);
        state.ResumeTiming();
        const std::int32_t source = cmd_ReadFile(newString(from));
        const std::int32_t destination = cmd_WriteFile(newString(to));
        cmd_CopyStream(source, destination, 16384);
        cmd_CloseFile(destination);
        cmd_CloseFile(source);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CopyStreamFileToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
