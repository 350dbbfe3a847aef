#include "platform/audio/movie_sound.hpp"

#include "platform/audio/audio_library.hpp"
#include "platform/audio/audio_system.hpp"

namespace trelm {

MovieSound::MovieSound(const std::string& resolvedPath) {
    if (AudioSystem* audio = audioSystem()) channel_ = audio->playMovieSound(resolvedPath);
}

MovieSound::~MovieSound() {
    // A closed audio system took the channel with it.
    if (AudioSystem* audio = openAudioSystem(); audio && channel_) audio->closeChannel(channel_);
}

}  // namespace trelm
