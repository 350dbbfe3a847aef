// A piece of music as our own sequencer plays it: sampled instruments,
// patterns of note events laid out as a tracker's cells, and the order the
// patterns play in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "audio/signal.hpp"

namespace assets::audio {

struct Instrument {
    std::string name;
    Samples data;        // mono, [-1, 1]
    int rate = 0;        // the rate at which `data` sounds at `rootNote`
    double rootNote = 60;  // MIDI note
    std::size_t loopStart = 0, loopLength = 0;  // no loop when loopLength is 0
    // Volume envelope: (tick, level 0..64) points; held at `sustain` while the
    // key is down (-1: never held). Empty: full level until the key is let go.
    std::vector<std::pair<int, int>> envelope;
    int sustain = -1;
    int panning = 128;  // 0 left, 255 right
};

struct NoteEvent {
    int row = 0;
    int channel = 0;
    int note = 60;       // MIDI note
    int instrument = 0;  // index into Song::instruments
    int volume = 64;     // 0..64
    int length = 0;      // rows until the key is let go; 0: let it ring
};

struct Pattern {
    int rows = 64;
    std::vector<NoteEvent> notes;
};

struct Song {
    std::string name;
    int bpm = 125;
    int speed = 6;  // ticks per row
    int channels = 8;
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<int> order;

    double tickSeconds() const { return 2.5 / bpm; }
};

// One row of one channel, as a tracker stores it.
struct Cell {
    static constexpr int kKeyOff = 97;
    int note = 0;        // 0: none, 1..96 (C-0..B-7), kKeyOff
    int instrument = 0;  // 1-based, 0: none
    int volume = -1;     // -1: the sample's own
};

inline constexpr int kTrackerNoteOffset = 11;  // tracker note = MIDI note - 11 (MIDI 60 is C-4)

// The pattern laid out as rows x channels cells: each note where it starts,
// and a key-off where it ends unless another note on its channel came first.
std::vector<Cell> cellsOf(const Pattern& pattern, int channels);

}  // namespace assets::audio
