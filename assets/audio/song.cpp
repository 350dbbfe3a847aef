/*
 * Lays out a pattern as a row-major rows x channels grid of cells, failing on any note outside it
 * or outside tracker notes 1..96; all notes are placed before any key-off, so the order of the
 * list does not matter.
 */
#include "audio/song.hpp"

#include <algorithm>

#include "data_folder.hpp"

namespace assets::audio {

std::vector<Cell> cellsOf(const Pattern& pattern, int channels) {
    std::vector<Cell> cells(static_cast<std::size_t>(pattern.rows * channels));
    const auto at = [&](int row, int channel) -> Cell& {
        return cells[static_cast<std::size_t>(row * channels + channel)];
    };
    for (const NoteEvent& n : pattern.notes) {
        if (n.row < 0 || n.row >= pattern.rows || n.channel < 0 || n.channel >= channels)
            fail("a note lies outside its pattern");
        const int note = n.note - kTrackerNoteOffset;
        if (note < 1 || note > 96) fail("a note is out of the tracker's range");
        at(n.row, n.channel) = Cell{note, n.instrument + 1, std::clamp(n.volume, 0, 64)};
    }
    for (const NoteEvent& n : pattern.notes) {
        if (n.length <= 0) continue;
        const int end = n.row + n.length;
        // E.g. row 4, length 4: the key-off goes at row 8 only if rows 5..8 are empty on that
        // channel; an end at or past the last row gets none.
        bool free = end < pattern.rows;
        for (int r = n.row + 1; free && r <= end; ++r) free = at(r, n.channel).note == 0;
        if (free) at(end, n.channel).note = Cell::kKeyOff;
    }
    return cells;
}

}  // namespace assets::audio
