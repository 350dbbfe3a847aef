// Audio figures, on OpenAL Soft's wave-file backend (it mixes in real time
// into a file, as a sound card would be fed):
// - the CPU the mixer and streaming threads take with 64 sounds playing at once
//   and a music stream, as process CPU time over three seconds of wall time
//   while the main thread sleeps;
// - the time from PlaySound to the first non-silent sample the mixer writes:
//   a thread-free poll of the output file from the call until a non-zero
//   sample appears in it (the backend writes every mixed period at once).
// OpenAL reads its configuration once per process, so these run before
// anything else in the process opens a sound device (they come first in
// registration order; filter with --benchmark_filter=Audio to run them alone).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "language/runtime_string.hpp"
#include "platform/audio/audio_library.hpp"
#include "platform/audio/audio_system.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace trelm;

// A temporary folder with the backend's configuration, the same for every
// benchmark of the process (OpenAL keeps the first configuration it read). The
// environment is as it was once a benchmark ends, so later processes are not
// affected.
class WaveOutput {
public:
    WaveOutput() : dir_((fs::temp_directory_path() / ("trelm-audio-bench-" + std::to_string(::getpid()))).string()) {
        fs::create_directories(dir_);
        output_ = dir_ + "/mix.wav";
        const std::string config = dir_ + "/alsoft.conf";
        std::ofstream(config) << "[general]\ndrivers=wave\n[wave]\nfile=" << output_ << "\n";
        save("ALSOFT_CONF", conf_);
        save("ALSOFT_DRIVERS", drivers_);
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    ~WaveOutput() {
        stopAudio();
        restore("ALSOFT_CONF", conf_);
        restore("ALSOFT_DRIVERS", drivers_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const std::string& output() const { return output_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

    // Opens the device; false (and the benchmark skipped) when it is not the wave backend.
    bool open(benchmark::State& state) {
        startAudio(nullptr);
        if (audioSystem() && fs::exists(output_)) return true;
        state.SkipWithError("no wave output: OpenAL was configured earlier in this process");
        return false;
    }

private:
    static void save(const char* name, std::string& into) {
        const char* value = std::getenv(name);
        into = value ? std::string(1, '=') + value : "";
    }
    static void restore(const char* name, const std::string& saved) {
        if (saved.empty())
            unsetenv(name);
        else
            setenv(name, saved.c_str() + 1, 1);
    }
    std::string dir_, output_, conf_, drivers_;
};

void writeTone(const std::string& path, double hertz, int rate, double seconds, int channels, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> data(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * hertz * double(i / static_cast<std::size_t>(channels)) / rate));
    sf_writef_float(f, data.data(), static_cast<sf_count_t>(frames));
    sf_close(f);
}

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// The share of one core the process takes over `seconds` while this thread sleeps.
double coreShare(double seconds) {
    const double cpu0 = processSeconds(), wall0 = wallSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (processSeconds() - cpu0) / (wallSeconds() - wall0);
}

void BM_Audio64SoundsAndAStream(benchmark::State& state) {
    WaveOutput wave;
    if (!wave.open(state)) return;
    // Eight samples of different rates and widths, played at different pitches,
    // so the mixer resamples as it would in a game.
    std::vector<std::int32_t> sounds;
    for (int i = 0; i < 8; ++i) {
        const std::string path = wave.file("s" + std::to_string(i) + ".wav");
        writeTone(path, 200 + 50 * i, i % 2 ? 22050 : 44100, 0.5, i % 4 == 3 ? 2 : 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const std::int32_t s = cmd_LoadSound(newString(path));
        cmd_LoopSound(s);
        cmd_SoundVolume(s, 0.1f);
        sounds.push_back(s);
    }
    const std::string music = wave.file("music.ogg");
    writeTone(music, 330, 44100, 10.0, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS);

    const double idle = coreShare(1.0);
    int playing = 0;
    for (int i = 0; i < 64; ++i) {
        const std::int32_t channel = cmd_PlaySound(sounds[static_cast<std::size_t>(i % 8)]);
        cmd_ChannelPitch(channel, 11025 + 977 * i);
        cmd_ChannelPan(channel, float(i % 9) / 4.0f - 1.0f);
        playing += channel != 0;
    }
    const std::int32_t stream = cmd_PlayMusic(newString(music));
    double share = 0;
    for (auto _ : state) share = coreShare(3.0);
    state.counters["sounds"] = playing;
    state.counters["stream"] = cmd_ChannelPlaying(stream);
    state.counters["core_%"] = 100 * share;
    state.counters["idle_core_%"] = 100 * idle;
}
BENCHMARK(BM_Audio64SoundsAndAStream)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The mixed samples written to the output file since the last look.
class OutputReader {
public:
    explicit OutputReader(const std::string& path) : in_(path, std::ios::binary) {}

    // True once a non-zero sample has been read; reads everything there is.
    bool sawSound() {
        char block[65536];
        bool sound = false;
        for (;;) {
            in_.clear();
            in_.seekg(static_cast<std::streamoff>(position_));
            in_.read(block, sizeof block);
            const auto got = static_cast<std::size_t>(in_.gcount());
            if (!headerDone_) {
                // Samples begin after the "data" chunk's id and size.
                const std::string head(block, got);
                const std::size_t at = head.find("data");
                if (at == std::string::npos || got < at + 8) return false;
                position_ = at + 8;
                headerDone_ = true;
                continue;
            }
            const std::size_t whole = got / sizeof(float) * sizeof(float);
            for (std::size_t i = 0; i < whole; i += sizeof(float)) {
                float v;
                std::memcpy(&v, block + i, sizeof v);
                if (v != 0.0f) sound = true;
            }
            position_ += whole;
            if (got < sizeof block) return sound;
        }
    }

private:
    std::ifstream in_;
    std::size_t position_ = 0;
    bool headerDone_ = false;
};

void BM_AudioPlaySoundToFirstSample(benchmark::State& state) {
    WaveOutput wave;
    if (!wave.open(state)) return;
    const std::string click = wave.file("click.wav");
    writeTone(click, 1000, 44100, 0.02, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::int32_t sound = cmd_LoadSound(newString(click));
    OutputReader reader(wave.output());
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i) {
            // Calls at varied phases of the mixer's period, each after the last click is over.
            std::this_thread::sleep_for(std::chrono::milliseconds(60 + (i * 7) % 31));
            while (reader.sawSound()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto called = Clock::now();
            cmd_PlaySound(sound);
            while (!reader.sawSound()) {
                if (Clock::now() - called > std::chrono::seconds(1)) break;
                std::this_thread::sleep_for(std::chrono::microseconds(250));
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - called).count());
        }
    }
    std::sort(latencies.begin(), latencies.end());
    double sum = 0;
    for (double l : latencies) sum += l;
    state.counters["mean_ms"] = sum / double(latencies.size());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["max_ms"] = latencies.back();
    state.counters["min_ms"] = latencies.front();
}
BENCHMARK(BM_AudioPlaySoundToFirstSample)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
