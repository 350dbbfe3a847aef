// Sound files through libsndfile: 16-bit PCM WAV for effects, MP3 for the
// title music, Ogg Vorbis for the scene music.
#pragma once

#include <string_view>

#include "audio/signal.hpp"
#include "data_folder.hpp"

namespace assets::audio {

void writeWav(DataFolder& out, std::string_view path, const Samples& mono, int rate);
// Constant bitrate; `compression` is libsndfile's level, 0 (highest bitrate)
// to 1 (lowest). `interleaved` holds left/right pairs.
void writeMp3(DataFolder& out, std::string_view path, const Samples& interleaved, int rate, double compression);
// Variable bitrate at the encoder's `quality`, 0 (smallest) to 1 (best);
// 0.4 is about 128 kbps for stereo music. Decodes to exactly the frames
// given, so a loop stays a loop. `interleaved` holds left/right pairs.
void writeOgg(DataFolder& out, std::string_view path, const Samples& interleaved, int rate, double quality);

}  // namespace assets::audio
