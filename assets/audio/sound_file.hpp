// Sound files through libsndfile: 16-bit PCM WAV for effects, MP3 for the
// rendered title music.
#pragma once

#include <string_view>

#include "audio/signal.hpp"
#include "data_folder.hpp"

namespace assets::audio {

void writeWav(DataFolder& out, std::string_view path, const Samples& mono, int rate);
// Constant bitrate; `compression` is libsndfile's level, 0 (highest bitrate)
// to 1 (lowest). `interleaved` holds left/right pairs.
void writeMp3(DataFolder& out, std::string_view path, const Samples& interleaved, int rate, double compression);

}  // namespace assets::audio
