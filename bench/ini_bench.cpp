// Profile strings on a settings file of 200 keys: a program reads its
// settings one key at a time, so a read must cost microseconds, not a parse.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/compat/ini_document.hpp"
#include "platform/compat/kernel32.hpp"

namespace {

namespace fs = std::filesystem;

// 10 sections of 20 keys, like the settings and scenes of a game.
std::string settingsText() {
    std::string text = "; settings\r\n";
    for (int s = 1; s <= 10; ++s) {
        text += "[Scene " + std::to_string(s) + "]\r\n";
        for (int k = 1; k <= 20; ++k)
            text += "Key" + std::to_string(k) + "=" + std::to_string(s * 1000 + k) + ",12.5,-300\r\n";
        text += "\r\n";
    }
    return text;
}

// A settings file written a while ago (its time put back, as for a file that
// has been on the disk since the program started).
class SettingsFile {
public:
    SettingsFile() : path_(fs::temp_directory_path() / ("trelm-ini-bench-" + std::to_string(::getpid()) + ".ini")) {
        std::ofstream(path_, std::ios::binary) << settingsText();
        age();
    }
    ~SettingsFile() { fs::remove(path_); }
    void age() const {
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
    }
    const char* path() const { return path_.c_str(); }

private:
    fs::path path_;
};

void BM_GetPrivateProfileString_200Keys(benchmark::State& state) {
    SettingsFile file;
    char buffer[255];
    // The last key of the last section: the longest search.
    for (auto _ : state) {
        const std::uint32_t n =
            trelm::GetPrivateProfileStringA("Scene 10", "Key20", "Null", buffer, sizeof buffer, file.path());
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_GetPrivateProfileString_200Keys)->Unit(benchmark::kMicrosecond);

// Each write changes the file: temporary, flush to the disk, rename.
void BM_WritePrivateProfileString_200Keys(benchmark::State& state) {
    SettingsFile file;
    int i = 0;
    for (auto _ : state) {
        const char* value = (i++ & 1) ? "1024" : "800";
        benchmark::DoNotOptimize(trelm::WritePrivateProfileStringA("Scene 5", "Key10", value, file.path()));
    }
}
BENCHMARK(BM_WritePrivateProfileString_200Keys)->Unit(benchmark::kMicrosecond);

// A write of the value the file already holds touches nothing.
void BM_WritePrivateProfileString_Unchanged(benchmark::State& state) {
    SettingsFile file;
    trelm::WritePrivateProfileStringA("Scene 5", "Key10", "800", file.path());
    file.age();
    for (auto _ : state)
        benchmark::DoNotOptimize(trelm::WritePrivateProfileStringA("Scene 5", "Key10", "800", file.path()));
}
BENCHMARK(BM_WritePrivateProfileString_Unchanged)->Unit(benchmark::kMicrosecond);

// What a first read (or a read after a change) costs on top: the parse.
void BM_ParseIni_200Keys(benchmark::State& state) {
    const std::string text = settingsText();
    for (auto _ : state) {
        trelm::IniDocument doc(text);
        benchmark::DoNotOptimize(doc.value("Scene 10", "Key20"));
    }
}
BENCHMARK(BM_ParseIni_200Keys)->Unit(benchmark::kMicrosecond);

}  // namespace
