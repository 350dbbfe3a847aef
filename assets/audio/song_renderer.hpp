// Our own sequencer: plays a Song once through its order list the way a
// tracker would (same cells, tunings and envelopes), into stereo samples.
#pragma once

#include "audio/song.hpp"

namespace assets::audio {

// Interleaved left/right at `rate`, with `tailSeconds` after the last row for
// the notes to die away.
Samples renderSong(const Song& song, int rate, double tailSeconds);

// A small room around a stereo mix (parallel combs into all-passes), mixed in
// at `wet`.
void addRoom(Samples& interleaved, int rate, double wet);

}  // namespace assets::audio
