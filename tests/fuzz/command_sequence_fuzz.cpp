// Any bytes as a program: a run (in debug mode or not) that calls commands of
// the C++ face one after another, with arguments drawn from the bytes: small
// and extreme numbers, handles the run got back (of every kind, freed or not),
// file names of a sandbox folder. Every outcome must be a normal end, a 0
// handle or a runtime error naming the misuse: a fault inside the runtime, a
// sanitizer report or a command that does not return is a failure.
#include "command_sequence_fuzz.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <exception>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dialogs.hpp"
#include "startup/host_runtime.hpp"
#include "startup/recording_host.hpp"
#include "test_paths.hpp"
#include "trelm/command_table.hpp"
#include "trelm/commands.hpp"

namespace trelm::fuzz {

namespace {

// Commands left out, each for a reason outside the runtime's own safety.
const std::set<std::string, std::less<>> kLeftOut = {
    // They wait for a person (a key, a button, a dialog, the debugger) or for as
    // long as asked.
    "WaitKey", "WaitMouse", "MouseWait", "WaitJoy", "JoyWait", "Input", "Delay", "WaitTimer", "VWait",
    "StartNetGame", "Stop",
    // They reach outside the sandbox: other programs and libraries, the process's
    // environment and folder, other machines.
    "ExecFile", "CallDLL", "SetEnv", "ChangeDir", "OpenTCPStream", "CountHostIPs", "SendUDPMsg", "HostNetGame",
    "JoinNetGame",
    // They set how long the network commands above wait.
    "TCPTimeouts", "UDPTimeouts"};

constexpr std::size_t kMaxCommands = 48;

// Every command but those left out; `makers` only those that return an int
// (every command that makes something returns its handle).
const std::vector<const FaceCommand*>& commands(bool makers) {
    static const auto lists = [] {
        std::array<std::vector<const FaceCommand*>, 2> out;
        for (const FaceCommand& c : faceCommands()) {
            if (kLeftOut.count(c.name)) continue;
            out[0].push_back(&c);
            if (c.declaration[0] == '%') out[1].push_back(&c);
        }
        return out;
    }();
    return lists[makers ? 1 : 0];
}

// The command running now, for the watchdog, and the last one started.
std::atomic<const char*> g_running{nullptr};
std::atomic<const char*> g_last{nullptr};
std::atomic<std::int64_t> g_startedAt{0};

[[noreturn]] void fail(const std::string& text) {
    const char* last = g_last.load();
    std::fprintf(stderr, "command fuzz: %s (last command started: %s)\n", text.c_str(), last ? last : "none");
    std::abort();
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A command that has not returned after this long is taken as hung.
constexpr std::int64_t kHangMs = 30'000;

void startWatchdog() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                const char* name = g_running.load();
                if (name && nowMs() - g_startedAt.load() > kHangMs)
                    fail(std::string(name) + " did not return in " + std::to_string(kHangMs) + " ms");
            }
        }).detach();
    });
}

const std::array<const char*, 16> kNames = {"",          "image.bmp", "sound.wav", "box.3ds", "arm.x",    "model.t3d",
                                            "tex.dds",   "dir",       "new.txt",   "a",       "missing",  "Arial",
                                            "image.BMP", "dir/x.txt", ".",         "written.bin"};

class ByteArguments final : public ArgumentSource {
public:
    ByteArguments(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool more() const { return at_ < size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }

    std::int32_t nextInt() override {
        static constexpr std::int32_t kExtremes[] = {std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max(),
                                                     -1, 0, 65536, 1 << 20, 100000, -100000};
        const std::uint8_t kind = byte();
        switch (kind % 8) {
            case 0: case 1: return static_cast<std::int32_t>(byte()) - 16;
            case 2: case 3: case 4: return handles_.empty() ? 1 : handles_[byte() % handles_.size()];
            case 5: return kExtremes[byte() % 8];
            case 6: return static_cast<std::int32_t>(word());
            default: return static_cast<std::int32_t>(byte() << 8 | byte()) % 1025;
        }
    }

    float nextFloat() override {
        static constexpr float kExtremes[] = {std::numeric_limits<float>::quiet_NaN(),
                                              std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 1e-30f,
                                              0.5f, 0.0f};
        const std::uint8_t kind = byte();
        switch (kind % 4) {
            case 0: case 1: return static_cast<float>(static_cast<int>(byte()) - 64) / 8.0f;
            case 2: return kExtremes[byte() % 8];
            default: return std::bit_cast<float>(word());
        }
    }

    std::string nextString() override {
        const std::uint8_t kind = byte();
        if (kind % 4 != 3) return kNames[byte() % kNames.size()];
        std::string s(byte() % 24, '\0');
        for (char& c : s) c = static_cast<char>(byte());
        return s;
    }

    void intResult(std::int32_t value) override {
        if (value == 0) return;
        if (handles_.size() < 64) handles_.push_back(value);
        else handles_[static_cast<std::uint32_t>(value) % 64] = value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::vector<std::int32_t> handles_;
};

ByteArguments* g_arguments = nullptr;

// What a run reported that only a fault in the runtime's own code reports.
// ("Integer divide by zero" is also a command's answer to a rate of 0, as in
// CreateTimer; a division in the runtime's own code is the sanitizer's to
// report.)
bool isFault(std::string_view text) {
    for (std::string_view fault : {"Memory access violation", "Illegal instruction", "Unknown runtime exception",
                                   "Stack overflow!"})
        if (text.find(fault) != std::string_view::npos) return true;
    return false;
}

// Most sequences start in a display mode, so that more than their first
// command gets past "mode not set".
int g_start = 0;

void runSequence() {
    ByteArguments& a = *g_arguments;
    g_last = g_start == 2 ? "Graphics" : "Graphics3D";
    if (g_start < 2) Graphics3D(320, 240, 0, 2);
    else if (g_start == 2) Graphics(320, 240, 0, 2);
    for (std::size_t n = 0; n < kMaxCommands && a.more(); ++n) {
        // A third of the commands make things, so later ones have handles to use.
        const std::uint8_t kind = a.byte();
        const auto& list = commands(kind % 3 == 0);
        const std::size_t pick = (static_cast<std::size_t>(a.byte()) << 8 | a.byte()) % list.size();
        const FaceCommand& c = *list[pick];
        g_startedAt = nowMs();
        g_running = c.name;
        g_last = c.name;
        c.call(a);
        g_running = nullptr;
    }
}

}  // namespace

void fillSandbox() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // An 8 x 8 picture, 24 bits, bottom-up rows of 24 bytes.
    std::string bmp = std::string("BM", 2);
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    le(bmp, 54 + 8 * 24, 4), le(bmp, 0, 4), le(bmp, 54, 4), le(bmp, 40, 4), le(bmp, 8, 4), le(bmp, 8, 4);
    le(bmp, 1, 2), le(bmp, 24, 2), le(bmp, 0, 4), le(bmp, 8 * 24, 4), le(bmp, 2835, 4), le(bmp, 2835, 4);
    le(bmp, 0, 4), le(bmp, 0, 4);
    for (int i = 0; i < 8 * 24; ++i) bmp.push_back(static_cast<char>(i * 7));
    std::ofstream("image.bmp", std::ios::binary) << bmp;
    // A tenth of a second of a tone, 16-bit mono at 8000 Hz.
    std::string wav = "RIFF";
    le(wav, 36 + 1600, 4);
    wav += "WAVEfmt ";
    le(wav, 16, 4), le(wav, 1, 2), le(wav, 1, 2), le(wav, 8000, 4), le(wav, 16000, 4), le(wav, 2, 2), le(wav, 16, 2);
    wav += "data";
    le(wav, 1600, 4);
    for (int i = 0; i < 800; ++i) le(wav, static_cast<std::uint32_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.3))), 2);
    std::ofstream("sound.wav", std::ios::binary) << wav;
    const fs::path data = test::dataDir();
    fs::copy_file(data / "models" / "box.3ds", "box.3ds", fs::copy_options::overwrite_existing, ignored);
    fs::copy_file(data / "models" / "arm_text.x", "arm.x", fs::copy_options::overwrite_existing, ignored);
    fs::copy_file(data / "models" / "model.t3d", "model.t3d", fs::copy_options::overwrite_existing, ignored);
    fs::copy_file(data / "dds" / "dxt1_8x8_levels.dds", "tex.dds", fs::copy_options::overwrite_existing, ignored);
    fs::create_directory("dir", ignored);
    std::ofstream("dir/x.txt") << "x\n";
}

void prepareRuns() {
    startWatchdog();
    std::set_terminate([] { fail("an exception escaped the runtime"); });
    // Dialogs (the release mode's error box among them) are answered at once.
    setDialogResponder([](const DialogRequest& request) {
        if (isFault(request.text)) fail("fault reported: " + std::string(request.text));
        return true;
    });
}

void runCommandBytes(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const bool debug = data[0] & 1;
    g_start = data[0] >> 1 & 3;
    ByteArguments arguments(data + 1, size - 1);
    g_arguments = &arguments;
    testing_support::RecordingHost host;
    runtimeGetRuntime()->runModule(runSequence, "", debug ? &host : nullptr);
    g_arguments = nullptr;
    g_running = nullptr;
    for (const auto& m : host.messages)
        if (m.serious && isFault(m.text)) fail("fault reported: " + m.text);
}

}  // namespace trelm::fuzz
