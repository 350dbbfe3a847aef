/*
 * Turns a Style into a Song of patterns. compose checks the style's shape, writes one melody per
 * chord progression with writeMelody, and then, for each part of a fixed nine-part form, has a
 * Writer lay pad, bass, arpeggio, drum and lead notes into a new Pattern. Harmony maps scale steps
 * to MIDI pitches through the style's seven-step scale and tests chord membership by scale degree.
 * Parts beyond the ninth write no pattern; the song's order list replays earlier ones.
 */
#include "audio/composer.hpp"

#include <algorithm>
#include <cmath>

#include "data_folder.hpp"
#include "random.hpp"

namespace assets::audio {

namespace {

// A pattern is four bars of sixteen rows, 64 rows in all; each style rhythm string is read at
// sixteen positions per bar.
constexpr int kStepsPerBar = 16;
constexpr int kBars = 4;

// Three pad channels let a chord's voices sound together; every other part has one channel, and
// kChannels counts them all.
enum Channel { kLead, kCounter, kPadLow, kPadMid, kPadHigh, kBass, kKick, kSnare, kHat, kChannels };
// Instrument numbers index Song::instruments in the order compose fills it.
enum Instruments { iLead, iCounter, iPad, iBass, iKick, iSnare, iHat };
// Each layer is a single bit so a part combines them with |; backbeat and fill only take effect
// with beat, since drums is called only under beat.
enum Layer { pad = 1, bass = 2, lead = 4, counter = 8, beat = 16, backbeat = 32, fill = 64 };

class Harmony {
public:
    explicit Harmony(const Style& style) : style_(style) {}
    // The pitch of scale step `step` (0: the tonic; 7: an octave up).
    int pitch(int step) const {
        // Floor rather than integer division sends negative steps to the octave below: step -2
        // gives octave -1 and scale index 5, so the pitch is tonic - 12 + scale[5].
        const int octave = static_cast<int>(std::floor(step / 7.0));
        return style_.tonic + 12 * octave + style_.scale[static_cast<std::size_t>(step - 7 * octave)];
    }
    // The nearest chord tone of `degree` to `step`, searching outward and
    // first towards `direction`.
    static int nearestChordStep(int degree, int step, int direction) {
        // Tries step + d*direction before step - d*direction for growing d. Every step is within
        // one of a chord tone (residues 1, 3, 5 and 6 each border 0, 2 or 4), so the loop ends by
        // d = 1.
        for (int d = 0; d < 7; ++d)
            for (int s : {step + d * direction, step - d * direction})
                if (isChordStep(degree, s)) return s;
        return step;
    }
    static bool isChordStep(int degree, int step) {
        // The double modulo keeps r in 0..6 for negative differences; residues 0, 2 and 4 are the
        // root, third and fifth of the triad on degree.
        const int r = ((step - degree) % 7 + 7) % 7;
        return r == 0 || r == 2 || r == 4;
    }

private:
    const Style& style_;
};

// A sentinel far outside the -2..9 range melody steps are clamped to, so it never matches a real
// step.
constexpr int kRest = -100;

// One section's melody as scale steps per sixteenth (kRest: none), made once
// so every return of the section sings the same tune.
struct Melody {
    std::vector<int> steps = std::vector<int>(kBars * kStepsPerBar, kRest);
    std::vector<int> lengths = std::vector<int>(kBars * kStepsPerBar, 0);
};

// Everything follows from the seed: one Random picks the two rhythms and the starting step, and a
// per-bar Random picks direction turns and hop counts.
Melody writeMelody(const Style& style, const std::vector<int>& chords, std::uint64_t seed) {
    Melody m;
    Random shape(seed);
    const std::size_t first = static_cast<std::size_t>(shape.between(0, int(style.melodyRhythms.size()) - 1));
    const std::size_t second = static_cast<std::size_t>(shape.between(0, int(style.melodyRhythms.size()) - 1));
    // The tune opens on a chord tone of the first chord near the random step, searching upward
    // first.
    int step = Harmony::nearestChordStep(chords[0], shape.between(1, 4), 1);
    int direction = 1;
    for (int bar = 0; bar < kBars; ++bar) {
        // Bars 1 and 3 share rhythm and moves, so the third answers the first
        // over its own chord; the last bar comes home to a long chord tone.
        Random moves(seed * 31 + static_cast<std::uint64_t>(bar % 2));
        const std::string& rhythm = style.melodyRhythms[bar % 2 ? second : first];
        const int degree = chords[static_cast<std::size_t>(bar)];
        for (int s = 0; s < kStepsPerBar; ++s) {
            if (rhythm[static_cast<std::size_t>(s)] != 'x') continue;
            // The last bar stops after row 8; row 8 itself is replaced by the home note below.
            if (bar == kBars - 1 && s > 8) break;
            // The melody turns at steps 0 and 7 and elsewhere reverses with probability 0.3; only
            // that middle case draws a number, which shifts the later draws.
            if (step >= 7) direction = -1;
            else if (step <= 0) direction = 1;
            else if (moves.unit() < 0.3) direction = -direction;
            if (s % 4 == 0) {
                // Strong beats land on the next chord tone along, now and then one further.
                const int hops = moves.unit() < 0.3 ? 2 : 1;
                // Each hop moves at least once and continues until it lands on a chord tone: from
                // step 2 over degree 0 moving up, it goes through 3 to 4.
                for (int h = 0; h < hops; ++h)
                    do step += direction;
                    while (!Harmony::isChordStep(degree, step));
            } else {
                step += direction;  // weak beats pass by step
            }
            // Clamping can leave a strong beat off the chord, so it is pulled to the nearest chord
            // tone, searching downward first when above step 3.
            step = std::clamp(step, -2, 9);
            if (s % 4 == 0 && !Harmony::isChordStep(degree, step))
                step = Harmony::nearestChordStep(degree, step, step > 3 ? -1 : 1);
            m.steps[static_cast<std::size_t>(bar * kStepsPerBar + s)] = step;
        }
        if (bar == kBars - 1) {
            // Row 8 of the last bar gets a chord tone of its chord next to the last step,
            // searching downward first, so the tune ends on that chord.
            const int home = Harmony::nearestChordStep(degree, step, -1);
            m.steps[static_cast<std::size_t>(bar * kStepsPerBar + 8)] = home;
        }
    }
    // Each note lasts until the next one, at most a half bar.
    int last = -1;
    // Each note lasts until the next note, capped at 8 sixteenths: notes at rows 0 and 3 give the
    // first a length of 3.
    for (int i = 0; i < kBars * kStepsPerBar; ++i) {
        if (m.steps[static_cast<std::size_t>(i)] == kRest) continue;
        if (last >= 0) m.lengths[static_cast<std::size_t>(last)] = std::min(i - last, 8);
        last = i;
    }
    // The final note runs to row 63, also capped at 8: a note at row 56 gets length 7.
    if (last >= 0) m.lengths[static_cast<std::size_t>(last)] = std::min(kBars * kStepsPerBar - 1 - last, 8);
    return m;
}

// Writes one section into the Pattern it holds by reference, appending each note as row, channel,
// note, instrument, volume and length.
class Writer {
public:
    Writer(const Style& style, Pattern& pattern) : style_(style), harmony_(style), pattern_(pattern) {}

    void add(int row, int channel, int note, int instrument, int volume, int length) {
        pattern_.notes.push_back({row, channel, note, instrument, volume, length});
    }

    // The accompaniment is written bar by bar from the chord list, then the whole melody is laid
    // over it; octaveShift raises only the lead, 12 semitones per step.
    void section(const std::vector<int>& chords, const Melody& melody, int layers, int octaveShift) {
        for (int bar = 0; bar < kBars; ++bar) {
            const int degree = chords[static_cast<std::size_t>(bar)];
            const int row = bar * kStepsPerBar;
            if (layers & pad) padChord(row, degree);
            if (layers & bass) bassLine(row, degree);
            if (layers & counter) arpeggio(row, degree);
            if (layers & beat) drums(row, layers, bar == kBars - 1);
        }
        if (layers & lead)
            for (int i = 0; i < kBars * kStepsPerBar; ++i) {
                const int step = melody.steps[static_cast<std::size_t>(i)];
                if (step == kRest) continue;
                // Notes on rows divisible by four get 6 more volume than the rest.
                const int accent = i % 4 == 0 ? 6 : 0;
                add(i, kLead, harmony_.pitch(step) + 12 * octaveShift, iLead, style_.leadVolume - 6 + accent,
                    melody.lengths[static_cast<std::size_t>(i)]);
            }
    }

private:
    // Close voicing around the tonic's lower octave, so chords move little.
    void padChord(int row, int degree) {
        const int channels[] = {kPadLow, kPadMid, kPadHigh};
        for (int v = 0; v < 3; ++v) {
            // The triad tones on degree, degree+2 and degree+4 are folded into tonic-15..tonic-3,
            // so with tonic 60 every pad note lies in 45..57 and chords move little.
            int note = harmony_.pitch(degree + 2 * v) - 12;
            while (note > style_.tonic - 3) note -= 12;
            while (note < style_.tonic - 15) note += 12;
            add(row, channels[v], note, iPad, style_.padVolume, kStepsPerBar - 1);
        }
    }
    void bassLine(int row, int degree) {
        // The root is dropped at least two octaves and then to tonic-19 or lower: with tonic 60
        // and a scale starting at 0, degree 0 gives 36.
        int root = harmony_.pitch(degree) - 24;
        while (root > style_.tonic - 19) root -= 12;
        const std::string& r = style_.bassSteps;
        for (int s = 0; s < kStepsPerBar; ++s) {
            const char c = r[static_cast<std::size_t>(s)];
            if (c == '.') continue;
            // A bass note lasts until the next non-rest step: in "x...x" the first note gets
            // length 3; the max keeps adjacent notes at length 1.
            int next = s + 1;
            while (next < kStepsPerBar && r[static_cast<std::size_t>(next)] == '.') ++next;
            int note = root;
            if (c == 'o') note = root + 12;
            if (c == 'f') {
                // 'f' plays the chord's fifth, folded into the octave just above the root.
                note = harmony_.pitch(degree + 4) - 24;
                while (note <= root) note += 12;
                while (note > root + 12) note -= 12;
            }
            add(row + s, kBass, note, iBass, style_.bassVolume, std::max(1, next - s - 1));
        }
    }
    void arpeggio(int row, int degree) {
        // Offsets in scale steps walk root, third, fifth, octave and back; i counts only played
        // steps and restarts with each bar.
        static constexpr int pattern[] = {0, 2, 4, 7, 4, 2, 0, 2};
        const std::string& when = style_.arpeggio;
        int i = 0;
        for (int s = 0; s < kStepsPerBar; ++s)
            if (when[static_cast<std::size_t>(s)] == 'x')
                add(row + s, kCounter, harmony_.pitch(degree + pattern[i++ % 8]) - 12, iCounter, style_.counterVolume, 0);
    }
    void drums(int row, int layers, bool lastBar) {
        for (int s = 0; s < kStepsPerBar; ++s) {
            const auto at = static_cast<std::size_t>(s);
            if (style_.kickSteps[at] == 'x') add(row + s, kKick, 60, iKick, style_.drumVolume + 4, 0);
            if (layers & backbeat) {
                // With fill, every sixteenth of the last bar's final quarter gets a snare, 8
                // quieter than the pattern's own hits.
                const bool roll = (layers & fill) && lastBar && s >= 12;
                if (style_.snareSteps[at] == 'x' || roll) add(row + s, kSnare, 60, iSnare, style_.drumVolume - (roll ? 8 : 0), 0);
            }
            // Hats on rows divisible by four are 4 below drumVolume, the others 12 below.
            if (style_.hatSteps[at] == 'x') add(row + s, kHat, 60, iHat, style_.drumVolume - (s % 4 ? 12 : 4), 0);
        }
    }

    const Style& style_;
    Harmony harmony_;
    Pattern& pattern_;
};

}  // namespace

Song compose(const Style& style) {
    // The code below indexes these vectors without further checks, so a style of any other shape
    // is passed to fail.
    if (style.scale.size() != 7 || style.progressionA.size() != kBars || style.progressionB.size() != kBars)
        fail("a style needs a seven-step mode and four-bar progressions");
    Song song;
    song.name = style.name;
    song.bpm = style.bpm;
    song.speed = 6;
    song.channels = kChannels;
    song.instruments = {style.lead, style.counter, style.pad, style.bass, style.kickDrum, style.snareDrum, style.hat};

    const Melody a = writeMelody(style, style.progressionA, style.seed);
    // Offsetting the seed makes the second theme differ from the first while both stay fixed by
    // style.seed.
    const Melody b = writeMelody(style, style.progressionB, style.seed + 101);
    struct Part {
        bool b;
        int layers;
        int octave;
    };
    // Intro, the theme, the theme fuller, the second theme, the theme an
    // octave up, the second theme with its fill, the theme to close; then
    // around again while the piece is still short.
    const Part form[] = {
        {false, pad | bass | counter, 0},
        {false, pad | bass | lead | beat, 0},
        {false, pad | bass | lead | counter | beat | backbeat, 0},
        {true, pad | bass | counter | beat | backbeat, 0},
        {true, pad | bass | lead | counter | beat | backbeat | fill, 0},
        {false, pad | bass | lead | counter | beat | backbeat, 1},
        {true, pad | lead | counter, 0},
        {false, pad | bass | lead | counter | beat | backbeat | fill, 0},
        {false, pad | bass | counter | beat, 0},
    };
    // One pattern lasts 64 rows times song.speed times song.tickSeconds().
    const double patternSeconds = kBars * kStepsPerBar * song.speed * song.tickSeconds();
    // Rounded up so the piece reaches minimumSeconds, and never fewer than one part.
    const int parts = std::max(1, static_cast<int>(std::ceil(style.minimumSeconds / patternSeconds)));
    for (int i = 0; i < parts; ++i) {
        const Part& part = form[static_cast<std::size_t>(i) % std::size(form)];
        // Only the first nine parts write a Pattern; a later part's order entry i mod 9 points
        // back at the pattern written for the same form entry.
        if (static_cast<std::size_t>(i) < std::size(form)) {
            Pattern& p = song.patterns.emplace_back();
            Writer(style, p).section(part.b ? style.progressionB : style.progressionA, part.b ? b : a, part.layers,
                                     part.octave);
        }
        song.order.push_back(i % static_cast<int>(std::size(form)));
    }
    return song;
}

}  // namespace assets::audio
