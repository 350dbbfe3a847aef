/*
 * Converts volume and pan to the mixer's 0-255 levels, and drives the CD channel through drive(),
 * which opens the first CD drive lazily. When no drive exists, every CD operation does nothing and
 * isPlaying is false.
 */
#include "platform/audio/audio_channels.hpp"

namespace trelm {

std::int32_t volumeLevel(float volume) {
    if (!(volume > 0.0f)) return 0;  // NaN too
    if (volume >= 1.0f) return 255;
    return static_cast<std::int32_t>(volume * 255.0f);
}

std::int32_t panLevel(float pan) {
    if (!(pan > -1.0f)) return 0;
    if (pan >= 1.0f) return 255;
    // Example: pan 0 gives trunc(1 x 127.5) = 127, and pan -0.5 gives trunc(63.75) = 63.
    return static_cast<std::int32_t>((pan + 1.0f) * 127.5f);
}

CdDrive* CdChannel::drive() {
    // Looked for on first use, so a program that never plays a CD never touches the device.
    if (!looked_) {
        looked_ = true;
        drive_ = CdDrive::openFirst();
    }
    return drive_.get();
}

void CdChannel::playTrack(std::int32_t track, std::int32_t mode) {
    CdDrive* d = drive();
    if (!d) return;
    d->stop();
    // Mode 2 loops and mode 3 plays on continuously. Any other mode, including 1, plays once.
    d->setMode(mode == 2 ? CdPlayMode::Loop : mode == 3 ? CdPlayMode::Continuous : CdPlayMode::Once);
    d->play(track);
}

void CdChannel::stop() {
    if (CdDrive* d = drive()) d->stop();
}

void CdChannel::pause(bool on) {
    if (CdDrive* d = drive()) d->pause(on);
}

void CdChannel::setVolume(float volume) {
    if (CdDrive* d = drive()) d->setVolume(volumeLevel(volume));
}

bool CdChannel::isPlaying() {
    CdDrive* d = drive();
    return d && d->playing();
}

}  // namespace trelm
