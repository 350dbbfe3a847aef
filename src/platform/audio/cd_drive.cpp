/*
 * Plays CD audio on the first drive that can, through Linux CD-ROM ioctls. openFirst probes device
 * paths; play reads the table of contents to turn a track into a start and end in minutes, seconds
 * and frames, stores them in range_ and asks the drive to play that range. In Loop mode a watcher
 * thread, started by the first looping play, checks the drive every half second under the shared
 * mutex and replays range_ once the drive reports the audio completed. The destructor sets quit_,
 * wakes the watcher and joins it before it stops the drive and closes the descriptor.
 */
#include "platform/audio/cd_drive.hpp"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace trelm {

namespace {

// Reads one track's start address in MSF form; false when the drive cannot read that
// table-of-contents entry.
bool tocStart(int fd, int track, cdrom_msf0& at) {
    cdrom_tocentry entry{};
    entry.cdte_track = static_cast<__u8>(track);
    entry.cdte_format = CDROM_MSF;
    if (::ioctl(fd, CDROMREADTOCENTRY, &entry) != 0) return false;
    at = entry.cdte_addr.msf;
    return true;
}

// One frame (1/75 s) earlier, so a range ends where the next track begins.
cdrom_msf0 frameBefore(cdrom_msf0 at) {
    // Example: 2:00.00 becomes (2*60+0)*75+0-1 = 8999 frames, which is 8999/4500 = 1 minute,
    // 8999/75%60 = 59 seconds and 8999%75 = 74 frames, so 1:59.74.
    int frames = (at.minute * 60 + at.second) * 75 + at.frame - 1;
    // Clamped so that an address of 0:00.00 stays 0:00.00 instead of going negative.
    frames = std::max(frames, 0);
    return {static_cast<__u8>(frames / 4500), static_cast<__u8>(frames / 75 % 60), static_cast<__u8>(frames % 75)};
}

}  // namespace

std::unique_ptr<CdDrive> CdDrive::openFirst() {
    // The paths are tried in this order. The first that opens and reports audio play is kept;
    // every other descriptor opened is closed.
    for (const char* path : {"/dev/cdrom", "/dev/sr0", "/dev/sr1", "/dev/sr2", "/dev/sr3"}) {
        const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A negative result means the capability query failed, and that drive is skipped.
        const int capabilities = ::ioctl(fd, CDROM_GET_CAPABILITY, 0);
        if (capabilities >= 0 && (capabilities & CDC_PLAY_AUDIO)) return std::unique_ptr<CdDrive>(new CdDrive(fd));
        ::close(fd);
    }
    return nullptr;
}

CdDrive::~CdDrive() {
    {
        // quit_ is set under the mutex so the watcher's wait predicate sees it, and the notify
        // cuts its half-second wait short.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    ::ioctl(fd_, CDROMSTOP);
    ::close(fd_);
}

void CdDrive::stop() {
    {
        std::lock_guard lock(mutex_);
        // With looping_ cleared, the watcher does not restart the range after this stop.
        looping_ = false;
    }
    ::ioctl(fd_, CDROMSTOP);
}

void CdDrive::pause(bool on) { ::ioctl(fd_, on ? CDROMPAUSE : CDROMRESUME); }

void CdDrive::play(int track) {
    cdrom_tochdr header{};
    // A track outside the disc's first-to-last range, or an unreadable table of contents, returns
    // here and leaves the current playback as it is.
    if (::ioctl(fd_, CDROMREADTOCHDR, &header) != 0 || track < header.cdth_trk0 || track > header.cdth_trk1) return;
    cdrom_msf0 start{}, end{};
    // Continuous plays on to the lead-out. Once and Loop end where the next track starts, or at
    // the lead-out for the last track.
    const int next = mode_ == CdPlayMode::Continuous || track == header.cdth_trk1 ? CDROM_LEADOUT : track + 1;
    if (!tocStart(fd_, track, start) || !tocStart(fd_, next, end)) return;
    end = frameBefore(end);
    // range_ is written under the lock because the watcher replays it from its own thread.
    std::lock_guard lock(mutex_);
    const std::uint8_t range[6] = {start.minute, start.second, start.frame, end.minute, end.second, end.frame};
    std::copy(std::begin(range), std::end(range), range_);
    const bool started = playRange();
    // A start that failed leaves looping off, so the watcher does not retry it.
    looping_ = started && mode_ == CdPlayMode::Loop;
    // Only one watcher is ever started. It lives until the destructor and idles while looping_ is
    // false.
    if (looping_ && !watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
}

bool CdDrive::playRange() {
    cdrom_msf msf{};
    msf.cdmsf_min0 = range_[0];
    msf.cdmsf_sec0 = range_[1];
    msf.cdmsf_frame0 = range_[2];
    msf.cdmsf_min1 = range_[3];
    msf.cdmsf_sec1 = range_[4];
    msf.cdmsf_frame1 = range_[5];
    return ::ioctl(fd_, CDROMPLAYMSF, &msf) == 0;
}

void CdDrive::setVolume(std::int32_t volume) {
    cdrom_volctrl levels{};
    // Example: 300 clamps to 255 and -5 to 0. The same level goes to all four outputs.
    const auto v = static_cast<__u8>(std::clamp(volume, 0, 255));
    levels.channel0 = levels.channel1 = levels.channel2 = levels.channel3 = v;
    ::ioctl(fd_, CDROMVOLCTRL, &levels);
}

bool CdDrive::playing() const {
    cdrom_subchnl status{};
    status.cdsc_format = CDROM_MSF;
    if (::ioctl(fd_, CDROMSUBCHNL, &status) != 0) return false;
    // A paused drive counts as playing.
    return status.cdsc_audiostatus == CDROM_AUDIO_PLAY || status.cdsc_audiostatus == CDROM_AUDIO_PAUSED;
}

void CdDrive::watch() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        // The mutex is held again after the wait and through the status check, so play and stop
        // cannot change range_ or looping_ in the middle of a restart.
        wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return quit_; });
        if (quit_ || !looping_) continue;
        cdrom_subchnl status{};
        status.cdsc_format = CDROM_MSF;
        // Only a completed status restarts the range; a stopped drive or a failed query leaves it
        // silent.
        if (::ioctl(fd_, CDROMSUBCHNL, &status) == 0 && status.cdsc_audiostatus == CDROM_AUDIO_COMPLETED) playRange();
    }
}

}  // namespace trelm
