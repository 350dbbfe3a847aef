// The small sound toolkit the synthesised sounds and instruments share: mono
// float buffers, decaying modes, filters and levels. Floats in [-1, 1].
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace assets::audio {

using Samples = std::vector<float>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kSoundRate = 44100;

inline std::size_t framesOf(double seconds, int rate) { return static_cast<std::size_t>(seconds * rate + 0.5); }
inline double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
inline double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// One exponentially decaying sine (a mode of a struck body) added from
// `start` seconds on; `decay` is the time to fall by 60 dB.
void addMode(Samples& out, int rate, double start, double hertz, double amplitude, double decay, double phase = 0);

// Adds `in` scaled, starting `start` seconds in; grows `out` as needed.
void mixInto(Samples& out, const Samples& in, int rate, double start, double gain = 1);

// Scales so the largest magnitude is `peakDb` dBFS (silence stays silent).
void normalise(Samples& s, double peakDb);
double peakOf(const Samples& s);

// Linear fades at the ends, so no file starts or stops with a step.
void fadeEdges(Samples& s, int rate, double inSeconds, double outSeconds);

// Drops the tail once it stays below `floorDb` dBFS relative to the peak.
void trimTail(Samples& s, int rate, double floorDb, double fadeSeconds);

// A second-order filter whose corner can move sample by sample.
class Biquad {
public:
    enum class Kind { lowpass, highpass, bandpass };
    Biquad(Kind kind, int rate) : kind_(kind), rate_(rate) {}
    void tune(double hertz, double q);
    float operator()(float x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
        return static_cast<float>(y);
    }

private:
    Kind kind_;
    int rate_;
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace assets::audio
