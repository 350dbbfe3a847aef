// Writes the pieces: a style (key, mode, tempo, chord progressions, rhythms,
// instruments) becomes a Song with an intro, two themed sections and their
// variations. Harmony is diatonic, the melody leans on chord tones and moves
// mostly by step, and its second half answers the first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/song.hpp"

namespace assets::audio {

struct Style {
    std::string name;
    std::uint64_t seed = 1;
    int bpm = 120;
    int tonic = 60;                  // MIDI note of the key's tonic, in the melody's octave
    std::vector<int> scale;          // semitones of the mode's seven steps
    std::vector<int> progressionA;   // scale degrees (0-based), one chord a bar, four bars
    std::vector<int> progressionB;
    // Sixteen steps per bar: 'x' plays, '.' rests (bass: 'f' its fifth, 'o' its octave).
    std::string bassSteps, kickSteps, snareSteps, hatSteps;
    // The melody's rhythms, one picked per bar pair: 'x' starts a note.
    std::vector<std::string> melodyRhythms;
    std::string arpeggio;            // when the arpeggio plays; empty: none
    Instrument lead, counter, pad, bass, kickDrum, snareDrum, hat;
    int leadVolume = 48, counterVolume = 30, padVolume = 26, bassVolume = 46, drumVolume = 40;
    double minimumSeconds = 64;      // the form repeats sections until the piece is this long
};

Song compose(const Style& style);

}  // namespace assets::audio
