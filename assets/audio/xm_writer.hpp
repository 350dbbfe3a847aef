// Writes a Song as an extended tracker module (.xm, version 1.04): linear
// frequencies, one 16-bit sample per instrument, volume envelopes.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/song.hpp"

namespace assets::audio {

std::vector<std::uint8_t> xmModule(const Song& song);

// The sample's tuning as a tracker stores it: whole semitones and 1/128ths
// relative to C-4 at 8363 Hz.
struct Tuning {
    int relativeNote;
    int finetune;
};
Tuning tuningOf(const Instrument& instrument);

}  // namespace assets::audio
