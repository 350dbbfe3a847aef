/*
 * Plays a Song into interleaved stereo: renderSong walks the order list, reads each pattern's
 * cells, starts or releases one voice per channel at each row, then renders that row's ticks. A
 * replaced or cut voice moves to the channel's dying slot and ramps out within about 4 ms.
 * TickClock carries fractional frames, so songFrames matches renderSong exactly, which renderLoop
 * needs to fold the tail onto the start.
 */
#include "audio/song_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "data_folder.hpp"

namespace assets::audio {

namespace {

struct Voice {
    const Instrument* instrument = nullptr;
    double position = 0, step = 0;
    double volume = 0;  // note volume, 0..1
    int envelopeTick = 0;
    bool keyDown = true;
    double fade = 1;  // ramps a cut voice out instead of stopping it on a step

    bool active() const { return instrument && fade > 0; }

    double envelope() const {
        const auto& e = instrument->envelope;
        if (e.empty()) return keyDown ? 1.0 : 0.0;
        // Linear between points, levels 0..64 scaled to 0..1; before the first point its level,
        // after the last the last level.
        const int t = envelopeTick;
        if (t <= e.front().first) return e.front().second / 64.0;
        for (std::size_t i = 1; i < e.size(); ++i)
            if (t <= e[i].first) {
                const auto [x0, y0] = e[i - 1];
                const auto [x1, y1] = e[i];
                return (y0 + (y1 - y0) * double(t - x0) / std::max(1, x1 - x0)) / 64.0;
            }
        return e.back().second / 64.0;
    }
    void advanceTick() {
        const auto& e = instrument->envelope;
        // Held once the tick reaches the sustain point while the key is down; a sustain index
        // outside the envelope never holds.
        const bool held = keyDown && instrument->sustain >= 0 && instrument->sustain < static_cast<int>(e.size()) &&
                          envelopeTick >= e[static_cast<std::size_t>(instrument->sustain)].first;
        if (!held) ++envelopeTick;
    }
    float sample() {
        const Samples& d = instrument->data;
        const std::size_t loopEnd = instrument->loopStart + instrument->loopLength;
        // A looped sample wraps back by whole loop lengths; an unlooped one stops before its last
        // frame, as interpolation reads the next, and the voice goes inactive.
        if (instrument->loopLength) {
            while (position >= double(loopEnd)) position -= double(instrument->loopLength);
        } else if (position >= double(d.size() - 1)) {
            fade = 0;
            return 0;
        }
        const auto i = static_cast<std::size_t>(position);
        const double f = position - double(i);
        std::size_t next = i + 1;
        // At the loop end the interpolation partner is the loop start, so the join reads as
        // continuous.
        if (instrument->loopLength && next >= loopEnd) next = instrument->loopStart;
        const double v = d[i] + (d[std::min(next, d.size() - 1)] - d[i]) * f;
        position += step;
        return static_cast<float>(v);
    }
};

double playbackRate(const Instrument& in, int trackerNote) {
    // E.g. rate 44100, root 60, tracker note 61 (MIDI 72): 88200, so at a 44100 output the step is
    // 2.
    return in.rate * std::pow(2.0, (trackerNote + kTrackerNoteOffset - in.rootNote) / 12.0);
}

// Frames per tick, kept fractional so rows do not drift: the renderer and the
// loop's length count the same way.
class TickClock {
public:
    TickClock(const Song& song, int rate) : framesPerTick_(song.tickSeconds() * rate) {}
    std::size_t next() {
        // E.g. 118 bpm at 44100: 2.5/118 s is 934.32 frames, so ticks give 934 and now and then
        // 935, the fraction carried in owed_.
        owed_ += framesPerTick_;
        const auto frames = static_cast<std::size_t>(owed_);
        owed_ -= double(frames);
        return frames;
    }

private:
    double framesPerTick_;
    double owed_ = 0;
};

int ticksOf(const Song& song) {
    int ticks = 0;
    for (int index : song.order) ticks += song.patterns[static_cast<std::size_t>(index)].rows * song.speed;
    return ticks;
}

}  // namespace

Samples renderSong(const Song& song, int rate, double tailSeconds) {
    const auto channels = static_cast<std::size_t>(song.channels);
    std::vector<Voice> voices(channels), dying(channels);
    Samples out;
    TickClock clock(song, rate);
    // Fade taken off a cut voice per frame: from 1 to 0 in 0.004 s, 176.4 frames at 44100.
    const double rampStep = 1.0 / (0.004 * rate);

    const auto renderTick = [&] {
        const std::size_t frames = clock.next();
        const std::size_t start = out.size();
        out.resize(start + frames * 2);
        for (std::size_t c = 0; c < channels; ++c) {
            for (Voice* v : {&voices[c], &dying[c]}) {
                if (!v->active()) continue;
                const double from = v->envelope();
                v->advanceTick();
                const double to = v->envelope();
                const double pan = v->instrument->panning / 255.0;
                const double left = std::sqrt(1 - pan), right = std::sqrt(pan);
                const bool cut = v == &dying[c];
                for (std::size_t i = 0; i < frames && v->active(); ++i) {
                    // The envelope is interpolated from the tick's start level to its end level
                    // across its frames, so it moves smoothly within a tick.
                    const double level = v->volume * (from + (to - from) * double(i) / double(frames)) * v->fade;
                    const double s = v->sample() * level;
                    out[start + 2 * i] += static_cast<float>(s * left);
                    out[start + 2 * i + 1] += static_cast<float>(s * right);
                    if (cut) v->fade = std::max(0.0, v->fade - rampStep);
                }
            }
        }
    };

    for (int index : song.order) {
        const Pattern& pattern = song.patterns[static_cast<std::size_t>(index)];
        const std::vector<Cell> cells = cellsOf(pattern, song.channels);
        for (int row = 0; row < pattern.rows; ++row) {
            for (std::size_t c = 0; c < channels; ++c) {
                const Cell& cell = cells[static_cast<std::size_t>(row) * channels + c];
                Voice& v = voices[c];
                if (cell.note == Cell::kKeyOff) {
                    // Without an envelope a key-off would drop the note to 0 in one step, so the
                    // voice is ramped out in the dying slot instead.
                    if (v.instrument && v.instrument->envelope.empty()) dying[c] = v, v.instrument = nullptr;
                    v.keyDown = false;
                } else if (cell.note) {
                    // The old voice, if still sounding, replaces whatever was dying on this
                    // channel, which stops at once.
                    if (v.active()) dying[c] = v;
                    const Instrument& in = song.instruments[static_cast<std::size_t>(cell.instrument - 1)];
                    v = Voice{};
                    v.instrument = &in;
                    v.step = playbackRate(in, cell.note) / rate;
                    v.volume = (cell.volume >= 0 ? cell.volume : 64) / 64.0;
                }
            }
            // Cells are read before the row's ticks, so a note sounds from the first frame of its
            // row.
            for (int t = 0; t < song.speed; ++t) renderTick();
        }
    }
    for (Voice& v : voices) v.keyDown = false;
    // The tail counts whole ticks, truncated: e.g. 4 s at 118 bpm is 188 ticks.
    const int tailTicks = static_cast<int>(tailSeconds / song.tickSeconds());
    for (int t = 0; t < tailTicks; ++t) renderTick();
    return out;
}

std::size_t songFrames(const Song& song, int rate) {
    TickClock clock(song, rate);
    std::size_t frames = 0;
    for (int t = ticksOf(song); t > 0; --t) frames += clock.next();
    return frames;
}

Samples renderLoop(const Song& song, int rate, double roomWet) {
    // Long enough for the last notes and the room to die away.
    constexpr double kTailSeconds = 4, kFadeSeconds = 1;
    Samples s = renderSong(song, rate, kTailSeconds);
    // The room goes on before the fold, so its echoes also wrap into the start.
    addRoom(s, rate, roomWet);
    const std::size_t loop = songFrames(song, rate), frames = s.size() / 2;
    // The tail is folded onto the start once, so it may not exceed the loop; e.g. a 3 s song
    // fails.
    if (frames - loop > loop) fail("a song is shorter than its tail: it cannot loop");
    // Whatever still sounds at the end of the tail fades, so the fold adds no step.
    const std::size_t fade = std::min(frames - loop, framesOf(kFadeSeconds, rate));
    // E.g. an 8 s loop rendered to 12 s: frames 8..12 s add onto 0..4 s, the last second ramping
    // to 0.
    for (std::size_t f = loop; f < frames; ++f) {
        const std::size_t left = frames - f;
        const double gain = left < fade ? double(left) / double(fade) : 1.0;
        for (std::size_t side = 0; side < 2; ++side)
            s[2 * (f - loop) + side] += static_cast<float>(s[2 * f + side] * gain);
    }
    s.resize(loop * 2);
    return s;
}

namespace {

class Comb {
public:
    Comb(std::size_t length, double feedback) : line_(length), feedback_(feedback) {}
    double operator()(double x) {
        const double y = line_[at_];
        // A one-pole low-pass inside the feedback makes each pass round the line duller.
        damped_ = y * 0.7 + damped_ * 0.3;
        line_[at_] = static_cast<float>(x + damped_ * feedback_);
        at_ = (at_ + 1) % line_.size();
        return y;
    }

private:
    Samples line_;
    double feedback_, damped_ = 0;
    std::size_t at_ = 0;
};

class AllPass {
public:
    explicit AllPass(std::size_t length) : line_(length) {}
    double operator()(double x) {
        const double delayed = line_[at_];
        const double y = delayed - 0.5 * x;
        line_[at_] = static_cast<float>(x + 0.5 * delayed);
        at_ = (at_ + 1) % line_.size();
        return y;
    }

private:
    Samples line_;
    std::size_t at_ = 0;
};

}  // namespace

void addRoom(Samples& s, int rate, double wet) {
    const double scale = rate / 44100.0;
    const auto len = [&](int frames) { return static_cast<std::size_t>(frames * scale); };
    // Slightly different lengths per side keep the room wide.
    std::array<std::vector<Comb>, 2> combs;
    std::array<std::vector<AllPass>, 2> passes;
    for (int side = 0; side < 2; ++side) {
        for (int l : {1116, 1188, 1277, 1356}) combs[static_cast<std::size_t>(side)].emplace_back(len(l + 23 * side), 0.78);
        for (int l : {556, 441}) passes[static_cast<std::size_t>(side)].emplace_back(len(l + 23 * side));
    }
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        // Both sides hear the same mono sum; the four combs are averaged, run through the two
        // all-passes in series, and added to the dry side at wet.
        const double in = (s[i] + s[i + 1]) * 0.5;
        for (std::size_t side = 0; side < 2; ++side) {
            double y = 0;
            for (Comb& c : combs[side]) y += c(in);
            y *= 0.25;
            for (AllPass& a : passes[side]) y = a(y);
            s[i + side] = static_cast<float>(s[i + side] + wet * y);
        }
    }
}

}  // namespace assets::audio
