/*
 * Keeps a run's loaded sounds and open channels in two handle tables over one mixer. Playing a
 * sample first hands its edited defaults to the mixer, then binds the mixer channel to a reusable
 * slot of the channel ring. PlayMusic caches one channel per lower-cased file name and restarts it
 * on later calls. The single CD channel is made with the system, and destruction releases channels
 * and samples before the mixer.
 */
#include "platform/audio/audio_system.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "core/runtime_error.hpp"
#include "platform/audio/pcm_source.hpp"
#include "platform/paths.hpp"

namespace trelm {

namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// Names that PlayMusic streams as sound files; anything else is a song.
bool namesStream(const std::string& lowerName) {
    // Matched anywhere in the name, not only at the end, so "tune.mp3.mid" counts as streamed.
    static constexpr std::array<std::string_view, 7> kStreamed = {".raw", ".wav", ".mp2", ".mp3",
                                                                  ".ogg", ".wma", ".asf"};
    return std::any_of(kStreamed.begin(), kStreamed.end(),
                       [&](std::string_view e) { return lowerName.find(e) != std::string::npos; });
}

}  // namespace

std::unique_ptr<AudioSystem> AudioSystem::open(const char* deviceName) {
    std::unique_ptr<Mixer> mixer = Mixer::open(deviceName);
    if (!mixer) return nullptr;
    return std::unique_ptr<AudioSystem>(new AudioSystem(std::move(mixer)));
}

AudioSystem::AudioSystem(std::unique_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {
    // Created once here, so every PlayCDTrack returns this same handle.
    cdChannel_ = channels_.add(std::make_unique<CdChannel>());
}

// Channels and samples hold the mixer, so they go before it. Sound ids are collected first, so
// freeSound never removes from sounds_ while forEach walks it.
AudioSystem::~AudioSystem() {
    channels_.clear();
    std::vector<std::int32_t> sounds;
    sounds_.forEach([&](std::int32_t id, const SoundSample&) { sounds.push_back(id); });
    for (std::int32_t id : sounds) freeSound(id);
    musicCache_.clear();
    mixer_.reset();
}

std::int32_t AudioSystem::loadSound(const std::string& file, bool positional) {
    std::unique_ptr<MixerSample> sample = mixer_->loadSample(resolvePath(file), positional);
    if (!sample) return 0;
    auto s = std::make_unique<SoundSample>();
    // The SoundSample keeps its own copy of the defaults, which the Sound commands edit.
    s->defaults = sample->defaults;
    s->sample = std::move(sample);
    return sounds_.add(std::move(s));
}

void AudioSystem::freeSound(std::int32_t sound) {
    if (std::unique_ptr<SoundSample> s = sounds_.remove(sound)) mixer_->freeSample(std::move(s->sample));
}

SoundSample& AudioSystem::sound(std::int32_t sound) {
    SoundSample* s = sounds_.find(sound);
    if (!s) raiseRuntimeError("Sound does not exist");
    return *s;
}

AudioChannel& AudioSystem::channel(std::int32_t channel) {
    AudioChannel* c = channels_.find(channel);
    if (!c) raiseRuntimeError("Channel does not exist");
    return *c;
}

// Copies only when something changed, so an unedited sound's mixer defaults are left as loaded.
void AudioSystem::handOver(SoundSample& s) {
    if (!s.changed) return;
    s.sample->defaults = s.defaults;
    s.changed = false;
}

std::int32_t AudioSystem::bindSoundChannel(int mixerChannel) {
    // take is given a test of whether a slot's channel still plays. A returned slot of 0 has no
    // channel yet, so one is created and its id is written into the ring through the reference.
    std::int32_t& slot = ring_.take([this](std::int32_t id) { return channels_.find(id)->isPlaying(); });
    if (slot == 0) slot = channels_.add(std::make_unique<SoundChannel>(*mixer_));
    static_cast<SoundChannel*>(channels_.find(slot))->bind(mixerChannel);
    return slot;
}

std::int32_t AudioSystem::playSound(std::int32_t sound) {
    SoundSample& s = this->sound(sound);
    handOver(s);
    const int mixerChannel = mixer_->play(*s.sample, false);
    // A negative mixer channel means nothing could play, so the handle is 0 and no slot is taken.
    return mixerChannel < 0 ? 0 : bindSoundChannel(mixerChannel);
}

std::int32_t AudioSystem::play3D(std::int32_t sound, const Vec3& position, const Vec3& velocity) {
    SoundSample& s = this->sound(sound);
    handOver(s);
    const int mixerChannel = mixer_->play(*s.sample, true);
    if (mixerChannel < 0) return 0;
    // Positioned before the pause is lifted, so the sound is placed before it runs.
    mixer_->set3D(mixerChannel, position, velocity);
    mixer_->pause(mixerChannel, false);
    return bindSoundChannel(mixerChannel);
}

std::int32_t AudioSystem::playMusic(const std::string& file) {
    const std::string key = lowerCase(file);
    // The key is lower-cased, so "Song.MID" and "song.mid" share one channel. A repeat call
    // restarts it and returns the same handle.
    if (auto it = musicCache_.find(key); it != musicCache_.end()) {
        channels_.find(it->second)->restart();
        return it->second;
    }
    const std::string path = resolvePath(file);
    const bool streamed = namesStream(key);
    // Sound files are decoded as PCM. Anything else is opened as a song and gets a SongChannel,
    // which keeps its volume across restarts.
    std::unique_ptr<MixerStream> stream = mixer_->openStream(streamed ? openSoundFile(path, false) : openSong(path));
    if (!stream) return 0;
    mixer_->playStream(*stream);
    std::unique_ptr<AudioChannel> channel;
    if (streamed)
        channel = std::make_unique<StreamChannel>(*mixer_, std::move(stream));
    else
        channel = std::make_unique<SongChannel>(*mixer_, std::move(stream));
    const std::int32_t id = channels_.add(std::move(channel));
    musicCache_.emplace(key, id);
    return id;
}

// Not cached, so each call makes a new channel. The path must already be resolved.
std::int32_t AudioSystem::playMovieSound(const std::string& resolvedPath) {
    std::unique_ptr<MixerStream> stream = mixer_->openStream(openMovieSound(resolvedPath));
    if (!stream) return 0;
    mixer_->playStream(*stream);
    return channels_.add(std::make_unique<StreamChannel>(*mixer_, std::move(stream)));
}

void AudioSystem::closeChannel(std::int32_t channel) {
    // Removed from the table first, then stopped; the channel is destroyed when c leaves scope.
    if (std::unique_ptr<AudioChannel> c = channels_.remove(channel)) c->stop();
}

std::int32_t AudioSystem::playCdTrack(std::int32_t track, std::int32_t mode) {
    static_cast<CdChannel*>(channels_.find(cdChannel_))->playTrack(track, mode);
    return cdChannel_;
}

void AudioSystem::setListener(const Vec3& position, const Vec3& velocity, const Vec3& forward, const Vec3& up) {
    mixer_->setListener(position, velocity, forward, up);
}

void AudioSystem::set3DFactors(float rolloff, float doppler, float distance) {
    mixer_->set3DFactors(rolloff, doppler, distance);
}

}  // namespace trelm
