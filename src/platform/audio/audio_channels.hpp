// The channel objects a program holds handles to. Every kind answers the same
// operations; what each does depends on what plays behind it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/cd_drive.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/audio/mixer_stream.hpp"

namespace trelm {

// Volume 0..1 as the mixer's 0-255: trunc(volume x 255), held to the range.
std::int32_t volumeLevel(float volume);
// Pan -1 (left) .. 1 (right) as the mixer's 0-255: trunc((pan + 1) x 127.5).
std::int32_t panLevel(float pan);

class AudioChannel {
public:
    virtual ~AudioChannel() = default;
    virtual void stop() = 0;
    virtual void pause(bool on) = 0;
    virtual void setPitch(std::int32_t hertz) = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setPan(float pan) = 0;
    virtual void set3D(const Vec3& position, const Vec3& velocity) = 0;
    virtual bool isPlaying() = 0;
    virtual void restart() = 0;
};

// A slot of the channel ring: stands for the mixer channel of its last play.
class SoundChannel final : public AudioChannel {
public:
    explicit SoundChannel(Mixer& mixer) : mixer_(mixer) {}
    void bind(int channel) { channel_ = channel; }

    void stop() override { mixer_.stop(channel_); }
    void pause(bool on) override { mixer_.pause(channel_, on); }
    void setPitch(std::int32_t hertz) override { mixer_.setFrequency(channel_, hertz); }
    void setVolume(float volume) override { mixer_.setVolume(channel_, volumeLevel(volume)); }
    void setPan(float pan) override { mixer_.setPan(channel_, panLevel(pan)); }
    void set3D(const Vec3& position, const Vec3& velocity) override { mixer_.set3D(channel_, position, velocity); }
    bool isPlaying() override { return mixer_.isPlaying(channel_); }
    // A sound is played again only by a new play, which may take another slot.
    void restart() override {}

private:
    Mixer& mixer_;
    int channel_ = -1;
};

// A file streamed from disk (PlayMusic of a sound file).
class StreamChannel : public AudioChannel {
public:
    StreamChannel(Mixer& mixer, std::unique_ptr<MixerStream> stream) : mixer_(mixer), stream_(std::move(stream)) {}

    void stop() override { mixer_.stopStream(*stream_); }
    void pause(bool on) override { mixer_.pause(stream_->channel(), on); }
    void setPitch(std::int32_t hertz) override { mixer_.setFrequency(stream_->channel(), hertz); }
    void setVolume(float volume) override { mixer_.setVolume(stream_->channel(), volumeLevel(volume)); }
    void setPan(float pan) override { mixer_.setPan(stream_->channel(), panLevel(pan)); }
    void set3D(const Vec3& position, const Vec3& velocity) override {
        mixer_.set3D(stream_->channel(), position, velocity);
    }
    bool isPlaying() override { return mixer_.isPlaying(stream_->channel()); }
    // From the beginning, on a new channel.
    void restart() override { mixer_.playStream(*stream_); }

protected:
    Mixer& mixer_;
    std::unique_ptr<MixerStream> stream_;
};

// A sequenced song (tracker module or MIDI). It has no pitch or pan of its
// own; its volume is the song's master volume and outlasts a restart.
class SongChannel final : public StreamChannel {
public:
    using StreamChannel::StreamChannel;

    void setPitch(std::int32_t) override {}
    void setPan(float) override {}
    void setVolume(float volume) override {
        volume_ = volumeLevel(volume);
        mixer_.setVolume(stream_->channel(), volume_);
    }
    void restart() override {
        mixer_.playStream(*stream_);
        mixer_.setVolume(stream_->channel(), volume_);
    }

private:
    std::int32_t volume_ = 255;
};

// The first CD drive. Without a drive every operation does nothing.
class CdChannel final : public AudioChannel {
public:
    void playTrack(std::int32_t track, std::int32_t mode);

    void stop() override;
    void pause(bool on) override;
    void setPitch(std::int32_t) override {}
    void setVolume(float volume) override;
    void setPan(float) override {}
    void set3D(const Vec3&, const Vec3&) override {}
    bool isPlaying() override;
    void restart() override {}

private:
    CdDrive* drive();
    std::unique_ptr<CdDrive> drive_;
    bool looked_ = false;  // for a drive, once
};

}  // namespace trelm
