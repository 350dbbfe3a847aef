// The audio commands. A handle of 0 does nothing and gives 0; any other
// handle the audio system does not own is a runtime error, in every mode.
#include <memory>
#include <string>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/audio/audio_library.hpp"
#include "platform/audio/audio_system.hpp"

namespace trelm {

namespace {

// The one audio state of the process. system is null while closed or when no device could be
// opened.
struct AudioState {
    std::unique_ptr<AudioSystem> system;
    // The device opens on the first use, not when the run starts: a program
    // that never plays a sound never waits for (or warns about) a device.
    bool pending = false;
};

// A function-local static, so the state exists before the first command touches it.
AudioState& audioState() {
    static AudioState state;
    return state;
}

// Handle 0 gives null and no error. Calling audioSystem() here may open a pending device. Without
// a system any other handle is an error, and with one, AudioSystem::sound raises the error for
// unknown handles.
SoundSample* soundFor(std::int32_t sound) {
    if (sound == 0) return nullptr;
    AudioSystem* a = audioSystem();
    if (!a) raiseRuntimeError("Sound does not exist");
    return &a->sound(sound);
}

AudioChannel* channelFor(std::int32_t channel) {
    if (channel == 0) return nullptr;
    AudioSystem* a = audioSystem();
    if (!a) raiseRuntimeError("Channel does not exist");
    return &a->channel(channel);
}

// When no audio system could be opened, loading gives 0 rather than an error. loadSound also gives
// 0 when the sample cannot be loaded.
std::int32_t load(RuntimeString* filename, bool positional) {
    const std::string file = takeString(filename);
    AudioSystem* a = audioSystem();
    return a ? a->loadSound(file, positional) : 0;
}

void link(Registrar& r);

// The library's create closes any system left from before, then only marks the device pending. It
// always reports success, so the library starts even without a sound device.
bool create() {
    stopAudio();
    audioState().pending = true;
    return true;
}

}  // namespace

// The first call after create opens the device. startAudio clears pending first, so a failed open
// is not retried on each later call.
AudioSystem* audioSystem() {
    AudioState& s = audioState();
    if (s.pending) startAudio(nullptr);
    return s.system.get();
}

AudioSystem* openAudioSystem() { return audioState().system.get(); }

// The old system is destroyed before the new one opens, so two never exist at once.
void startAudio(const char* deviceName) {
    AudioState& s = audioState();
    s.pending = false;
    s.system.reset();
    s.system = AudioSystem::open(deviceName);
}

void stopAudio() {
    AudioState& s = audioState();
    s.pending = false;
    s.system.reset();
}

extern "C" {

std::int32_t cmd_LoadSound(RuntimeString* filename) { return load(filename, false); }

std::int32_t cmd_Load3DSound(RuntimeString* filename) { return load(filename, true); }

void cmd_FreeSound(std::int32_t sound) {
    // soundFor validates first, so freeing an unknown nonzero handle raises an error instead of
    // being ignored. Its non-null result also proves audioSystem() is open.
    if (soundFor(sound)) audioSystem()->freeSound(sound);
}

void cmd_LoopSound(std::int32_t sound) {
    if (SoundSample* s = soundFor(sound)) s->sample->loop = true;
}

// Pitch, volume and pan only edit the sound's own defaults and set changed. AudioSystem::handOver
// copies them to the mixer sample on the next play.
void cmd_SoundPitch(std::int32_t sound, std::int32_t pitch) {
    if (SoundSample* s = soundFor(sound)) {
        s->defaults.frequency = pitch;
        s->changed = true;
    }
}

void cmd_SoundVolume(std::int32_t sound, float volume) {
    if (SoundSample* s = soundFor(sound)) {
        s->defaults.volume = volumeLevel(volume);
        s->changed = true;
    }
}

void cmd_SoundPan(std::int32_t sound, float pan) {
    if (SoundSample* s = soundFor(sound)) {
        s->defaults.pan = panLevel(pan);
        s->changed = true;
    }
}

// soundFor returning non-null guarantees audioSystem() is non-null here. Handle 0 gives channel 0.
std::int32_t cmd_PlaySound(std::int32_t sound) { return soundFor(sound) ? audioSystem()->playSound(sound) : 0; }

std::int32_t cmd_PlayMusic(RuntimeString* midifile) {
    const std::string file = takeString(midifile);
    AudioSystem* a = audioSystem();
    return a ? a->playMusic(file) : 0;
}

std::int32_t cmd_PlayCDTrack(std::int32_t track, std::int32_t mode) {
    AudioSystem* a = audioSystem();
    return a ? a->playCdTrack(track, mode) : 0;
}

void cmd_StopChannel(std::int32_t channel) {
    if (AudioChannel* c = channelFor(channel)) c->stop();
}

void cmd_PauseChannel(std::int32_t channel) {
    if (AudioChannel* c = channelFor(channel)) c->pause(true);
}

void cmd_ResumeChannel(std::int32_t channel) {
    if (AudioChannel* c = channelFor(channel)) c->pause(false);
}

void cmd_ChannelPitch(std::int32_t channel, std::int32_t pitch) {
    if (AudioChannel* c = channelFor(channel)) c->setPitch(pitch);
}

void cmd_ChannelVolume(std::int32_t channel, float volume) {
    if (AudioChannel* c = channelFor(channel)) c->setVolume(volume);
}

void cmd_ChannelPan(std::int32_t channel, float pan) {
    if (AudioChannel* c = channelFor(channel)) c->setPan(pan);
}

std::int32_t cmd_ChannelPlaying(std::int32_t channel) {
    AudioChannel* c = channelFor(channel);
    // Handle 0 answers 0 rather than an error.
    return c && c->isPlaying() ? 1 : 0;
}

}  // extern "C"

namespace {

// Each spec string gives the command's name and parameters. The "=1" in PlayCDTrack sets a default
// mode of 1, which CdChannel::playTrack plays once.
void link(Registrar& r) {
    TRELM_COMMAND(r, "%LoadSound$filename", cmd_LoadSound);
    TRELM_COMMAND(r, "%Load3DSound$filename", cmd_Load3DSound);
    TRELM_COMMAND(r, "FreeSound%sound", cmd_FreeSound);
    TRELM_COMMAND(r, "LoopSound%sound", cmd_LoopSound);
    TRELM_COMMAND(r, "SoundPitch%sound%pitch", cmd_SoundPitch);
    TRELM_COMMAND(r, "SoundVolume%sound#volume", cmd_SoundVolume);
    TRELM_COMMAND(r, "SoundPan%sound#pan", cmd_SoundPan);
    TRELM_COMMAND(r, "%PlaySound%sound", cmd_PlaySound);
    TRELM_COMMAND(r, "%PlayMusic$midifile", cmd_PlayMusic);
    TRELM_COMMAND(r, "%PlayCDTrack%track%mode=1", cmd_PlayCDTrack);
    TRELM_COMMAND(r, "StopChannel%channel", cmd_StopChannel);
    TRELM_COMMAND(r, "PauseChannel%channel", cmd_PauseChannel);
    TRELM_COMMAND(r, "ResumeChannel%channel", cmd_ResumeChannel);
    TRELM_COMMAND(r, "ChannelPitch%channel%pitch", cmd_ChannelPitch);
    TRELM_COMMAND(r, "ChannelVolume%channel#volume", cmd_ChannelVolume);
    TRELM_COMMAND(r, "ChannelPan%channel#pan", cmd_ChannelPan);
    TRELM_COMMAND(r, "%ChannelPlaying%channel", cmd_ChannelPlaying);
}

}  // namespace

// stopAudio serves as the library's destroy, closing the system and clearing any pending open.
const CommandLibrary audioLibrary = {"audio", link, create, stopAudio};

}  // namespace trelm
