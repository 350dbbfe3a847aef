// The first CD drive's audio playback through the kernel's CD-ROM interface.
// Drives play audio tracks themselves; looping is done by a watcher thread
// that starts the track again once the drive reports it finished.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace trelm {

enum class CdPlayMode { Once = 1, Loop = 2, Continuous = 3 };

class CdDrive {
public:
    // The first drive that plays audio (/dev/cdrom, then /dev/sr0 ...); null
    // when the machine has none.
    static std::unique_ptr<CdDrive> openFirst();
    ~CdDrive();
    CdDrive(const CdDrive&) = delete;
    CdDrive& operator=(const CdDrive&) = delete;

    void stop();
    void pause(bool on);
    void setMode(CdPlayMode mode) { mode_ = mode; }
    // Plays `track` (from 1) as the mode says; a track the disc lacks plays nothing.
    void play(int track);
    void setVolume(std::int32_t volume);  // 0-255
    bool playing() const;

private:
    explicit CdDrive(int fd) : fd_(fd) {}
    // Starts the last range again when the drive finished it, while looping.
    void watch();
    bool playRange();

    int fd_;
    CdPlayMode mode_ = CdPlayMode::Once;
    std::mutex mutex_;  // the range and the watcher's state
    std::condition_variable wake_;
    std::uint8_t range_[6] = {};  // start and end as minute, second, frame
    bool looping_ = false;
    bool quit_ = false;
    std::thread watcher_;
};

}  // namespace trelm
