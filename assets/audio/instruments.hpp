// The sampled instruments of the scene music, synthesised. Tonal ones are
// built from whole harmonics whose period divides the sample rate, so their
// loops join without a seam; the sequencer's envelope then shapes the note.
#pragma once

#include "audio/song.hpp"

namespace assets::audio {

Instrument softPad(int panning);       // a slow, chorused string-like pad
Instrument pluckedBass();              // a round bass with a short bright pluck
Instrument marimba(int panning);       // wooden bar, mallet
Instrument bellLead(int panning);      // a clear glassy bell
Instrument steelDrum(int panning);     // a bright, tuned metal pan
Instrument breathyFlute(int panning);  // a soft flute with a breath at the start
Instrument kickDrum();
Instrument snareDrum();
Instrument hiHat(int panning);
Instrument shaker(int panning);
Instrument rimClick(int panning);

}  // namespace assets::audio
