// Our own sequencer: plays a Song through its order list the way a tracker
// would (cells, key-offs, envelopes, sample loops), into stereo samples.
#pragma once

#include "audio/song.hpp"

namespace assets::audio {

// Interleaved left/right at `rate`, with `tailSeconds` after the last row for
// the notes to die away.
Samples renderSong(const Song& song, int rate, double tailSeconds);

// The frames the song's rows take at `rate`, the tail left out.
std::size_t songFrames(const Song& song, int rate);

// The song as a seamless loop of exactly songFrames() frames, with the room
// at `roomWet`: rendered with its tail, the tail past the last row mixed back
// into the start, so the end runs on into the start as the song would run on
// into its own beginning.
Samples renderLoop(const Song& song, int rate, double roomWet);

// A small room around a stereo mix (parallel combs into all-passes), mixed in
// at `wet`.
void addRoom(Samples& interleaved, int rate, double wet);

}  // namespace assets::audio
