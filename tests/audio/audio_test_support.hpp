// The audio tests hear what was played: OpenAL Soft writes its mix to a wave
// file in a temporary folder (its wave backend, chosen through ALSOFT_CONF
// before the first device opens) and the tests measure that file. The
// backend writes in real time, so every recording is kept short.
#pragma once

#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/audio_library.hpp"
#include "platform/audio/audio_system.hpp"
#include "language/runtime_string.hpp"
#include "media_files.hpp"
#include "runtime_error_of.hpp"

namespace trelm::test {

namespace fs = std::filesystem;

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The mix as the device wrote it, one vector per side.
struct Recording {
    std::vector<float> left, right;
    int rate = 0;

    std::size_t frames() const { return left.size(); }
    std::size_t at(double seconds) const {
        return std::min(frames(), static_cast<std::size_t>(std::max(0.0, seconds) * rate));
    }
    // Root mean square of one side over [from, to) frames.
    static double rms(const std::vector<float>& side, std::size_t from, std::size_t to) {
        to = std::min(to, side.size());  // a window past the recording's end reads what is there
        if (to <= from) return 0;
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += double(side[i]) * side[i];
        return std::sqrt(sum / double(to - from));
    }
    double rms(std::size_t from, std::size_t to) const {
        return std::hypot(rms(left, from, to), rms(right, from, to)) / std::sqrt(2.0);
    }
    double rms() const { return rms(0, frames()); }
    // The first frame louder than `threshold` on either side, or frames().
    std::size_t firstSound(float threshold = 1e-3f) const {
        for (std::size_t i = 0; i < frames(); ++i)
            if (std::fabs(left[i]) > threshold || std::fabs(right[i]) > threshold) return i;
        return frames();
    }
    // One past the last frame louder than `threshold`, or 0.
    std::size_t endOfSound(float threshold = 1e-3f) const {
        for (std::size_t i = frames(); i > 0; --i)
            if (std::fabs(left[i - 1]) > threshold || std::fabs(right[i - 1]) > threshold) return i;
        return 0;
    }
    // The longest run of silent frames within [from, to), in seconds. The
    // backend mixes late under load and then catches up, so a pause shows as
    // a gap of about its length, not at an exact place.
    double longestSilence(std::size_t from, std::size_t to, float threshold = 1e-3f) const {
        std::size_t best = 0, run = 0;
        for (std::size_t i = from; i < std::min(to, frames()); ++i) {
            run = std::fabs(left[i]) > threshold || std::fabs(right[i]) > threshold ? 0 : run + 1;
            best = std::max(best, run);
        }
        return double(best) / rate;
    }
    // Cycles per second of both sides together over [from, to), by zero crossings.
    double frequency(std::size_t from, std::size_t to) const {
        int crossings = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            if ((left[i - 1] + right[i - 1] < 0) != (left[i] + right[i] < 0)) ++crossings;
        return crossings / 2.0 / (double(to - from) / rate);
    }
};

// Writes `seconds` of a sine wave (amplitude 0.5) in the given format.
inline void writeTone(const std::string& path, double hertz, int rate, double seconds, int channels = 1,
                      int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> data(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                0.5f * static_cast<float>(std::sin(2 * M_PI * hertz * double(i) / rate));
    sf_writef_float(f, data.data(), static_cast<sf_count_t>(frames));
    sf_close(f);
}

inline void putBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 4-channel ProTracker module: one looped square-wave sample, one pattern
// whose first row starts it on the first two channels (one left, one right).
inline std::string trackerModule() {
    std::string m(20, '\0');
    m.replace(0, 4, "test");
    for (int s = 0; s < 31; ++s) {
        std::string header(30, '\0');
        if (s == 0) {
            header[22] = 0, header[23] = 32;  // length: 32 words
            header[25] = 64;                  // volume
            header[28] = 0, header[29] = 32;  // loop: the whole sample
        } else {
            header[29] = 1;
        }
        m += header;
    }
    m += char(1);    // song length
    m += char(127);  // restart position
    m += std::string(128, '\0');
    m += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    const int period = 428;
    for (int channel = 0; channel < 2; ++channel) {
        pattern[channel * 4 + 0] = char(period >> 8);
        pattern[channel * 4 + 1] = char(period & 0xFF);
        pattern[channel * 4 + 2] = char(1 << 4);  // sample 1, no effect
    }
    m += pattern;
    for (int i = 0; i < 64; ++i) m += char(i < 32 ? 100 : -100);
    return m;
}

// Every test runs on the wave backend in a folder of its own; `record` opens a
// fresh device around a body and hands back what it wrote.
class AudioTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("trelm-audio-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // Read once per process, when the first device opens; written again for
        // every test, since each removes its folder.
        static const std::string output = (dir_ / "mix.wav").string();
        static const std::string config = (dir_ / "alsoft.conf").string();
        std::ofstream(config) << "[general]\ndrivers=wave\n[wave]\nfile=" << output << "\n";
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        output_ = output;
        strings_ = liveStringCount();
    }
    void TearDown() override {
        stopAudio();
        EXPECT_EQ(liveStringCount(), strings_) << "a string was not released";
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // Opens the device, runs `body`, closes the device and reads the mix.
    Recording record(const std::function<void()>& body) {
        startAudio(nullptr);
        EXPECT_NE(audioSystem(), nullptr);
        if (audioSystem()) body();
        // The recording ends here: closing the audio system stops every sound
        // before the device closes, and the backend would go on writing silence.
        if (ALCcontext* context = alcGetCurrentContext()) {
            ALCdevice* device = alcGetContextsDevice(context);
            auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
            if (pause) pause(device);
        }
        stopAudio();
        return recorded();
    }

    // What the device wrote before it closed.
    Recording recorded() const {
        Recording r;
        SF_INFO info{};
        SNDFILE* f = sf_open(output_.c_str(), SFM_READ, &info);
        EXPECT_NE(f, nullptr);
        if (!f) return r;
        EXPECT_EQ(info.channels, 2);
        std::vector<float> all(static_cast<std::size_t>(info.frames) * 2);
        sf_readf_float(f, all.data(), info.frames);
        sf_close(f);
        r.rate = info.samplerate;
        for (std::size_t i = 0; i < all.size(); i += 2) {
            r.left.push_back(all[i]);
            r.right.push_back(all[i + 1]);
        }
        return r;
    }

    fs::path dir_;

private:
    std::string output_;
    std::int32_t strings_ = 0;
};

inline RuntimeString* rs(std::string_view text) { return newString(text); }

}  // namespace trelm::test
