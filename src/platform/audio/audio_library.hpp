// The audio command library. It starts even when no sound device can be
// opened: the audio system is then absent, every load gives 0 and nothing
// plays.
#pragma once

#include <cstdint>

#include "core/command_library.hpp"

namespace trelm {

class AudioSystem;
struct RuntimeString;

extern const CommandLibrary audioLibrary;

// The open audio system, opened on the first call of a run; null when there
// is no sound device or no run.
AudioSystem* audioSystem();
// The audio system when it is already open, without opening it (for work that
// only matters while sounds can play).
AudioSystem* openAudioSystem();

// Opens the audio system at once on a named output device (null: the
// system's default), and closes it (the library's destroy).
void startAudio(const char* deviceName);
void stopAudio();

extern "C" {
std::int32_t cmd_LoadSound(RuntimeString* filename);
std::int32_t cmd_Load3DSound(RuntimeString* filename);
void cmd_FreeSound(std::int32_t sound);
void cmd_LoopSound(std::int32_t sound);
void cmd_SoundPitch(std::int32_t sound, std::int32_t pitch);
void cmd_SoundVolume(std::int32_t sound, float volume);
void cmd_SoundPan(std::int32_t sound, float pan);
std::int32_t cmd_PlaySound(std::int32_t sound);
std::int32_t cmd_PlayMusic(RuntimeString* midifile);
std::int32_t cmd_PlayCDTrack(std::int32_t track, std::int32_t mode);
void cmd_StopChannel(std::int32_t channel);
void cmd_PauseChannel(std::int32_t channel);
void cmd_ResumeChannel(std::int32_t channel);
void cmd_ChannelPitch(std::int32_t channel, std::int32_t pitch);
void cmd_ChannelVolume(std::int32_t channel, float volume);
void cmd_ChannelPan(std::int32_t channel, float pan);
std::int32_t cmd_ChannelPlaying(std::int32_t channel);
}

}  // namespace trelm
