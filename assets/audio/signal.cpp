/*
 * Implements the shared mono toolkit. addMode and mixInto add into a buffer and grow it as needed,
 * so a sound is built by summing parts from any start time. normalise, fadeEdges and trimTail then
 * shape the finished buffer's level and ends, and Biquad::tune sets coefficients that the filter's
 * call operator applies per sample.
 */
#include "audio/signal.hpp"

#include <algorithm>

namespace assets::audio {

void addMode(Samples& out, int rate, double start, double hertz, double amplitude, double decay, double phase) {
    if (hertz <= 0 || hertz >= rate / 2.0) return;  // above Nyquist it would fold back as a false tone
    const std::size_t first = framesOf(start, rate);
    // Runs to 1.2 times the 60 dB time, where the level is about -72 dB; e.g. decay 0.1 s at 44100
    // Hz gives 5292 frames.
    const std::size_t length = framesOf(decay * 1.2, rate);
    if (out.size() < first + length) out.resize(first + length);
    // Rotating phasor and a per-sample decay factor: cheap and exact enough.
    const double step = 2 * kPi * hertz / rate;
    // Its (decay * rate)-th power is 0.001; for 0.1 s at 44100 Hz it is about 0.99843.
    const double fall = std::pow(0.001, 1.0 / (decay * rate));
    const double c = std::cos(step), s = std::sin(step);
    double re = std::cos(phase) * amplitude, im = std::sin(phase) * amplitude;
    for (std::size_t i = 0; i < length; ++i) {
        out[first + i] += static_cast<float>(im);
        const double r = (re * c - im * s) * fall;
        im = (re * s + im * c) * fall;
        re = r;
    }
}

void mixInto(Samples& out, const Samples& in, int rate, double start, double gain) {
    const std::size_t first = framesOf(start, rate);
    if (out.size() < first + in.size()) out.resize(first + in.size());
    for (std::size_t i = 0; i < in.size(); ++i) out[first + i] += static_cast<float>(in[i] * gain);
}

double peakOf(const Samples& s) {
    double peak = 0;
    for (float v : s) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return peak;
}

void normalise(Samples& s, double peakDb) {
    const double peak = peakOf(s);
    if (peak <= 0) return;
    const double gain = dbToGain(peakDb) / peak;
    for (float& v : s) v = static_cast<float>(v * gain);
}

void fadeEdges(Samples& s, int rate, double inSeconds, double outSeconds) {
    const std::size_t in = std::min(s.size(), framesOf(inSeconds, rate));
    const std::size_t out = std::min(s.size(), framesOf(outSeconds, rate));
    for (std::size_t i = 0; i < in; ++i) s[i] = static_cast<float>(s[i] * double(i) / double(in));
    // Both ramps reach zero at the edge, so the first and last samples become 0; on a buffer
    // shorter than the fades the two overlap and multiply.
    for (std::size_t i = 0; i < out; ++i) s[s.size() - 1 - i] = static_cast<float>(s[s.size() - 1 - i] * double(i) / double(out));
}

void trimTail(Samples& s, int rate, double floorDb, double fadeSeconds) {
    const double floor = peakOf(s) * dbToGain(floorDb);
    std::size_t end = s.size();
    while (end > 0 && std::fabs(s[end - 1]) < floor) --end;
    // Keeps fadeSeconds past the last sample above the floor and fades over them; a silent buffer
    // has floor 0, so nothing is cut.
    s.resize(std::min(s.size(), end + framesOf(fadeSeconds, rate)));
    fadeEdges(s, rate, 0, fadeSeconds);
}

void Biquad::tune(double hertz, double q) {
    hertz = std::clamp(hertz, 10.0, rate_ * 0.45);
    const double w = 2 * kPi * hertz / rate_;
    const double alpha = std::sin(w) / (2 * q), cw = std::cos(w);
    const double a0 = 1 + alpha;
    switch (kind_) {
    case Kind::lowpass: b0_ = (1 - cw) / 2, b1_ = 1 - cw, b2_ = (1 - cw) / 2; break;
    case Kind::highpass: b0_ = (1 + cw) / 2, b1_ = -(1 + cw), b2_ = (1 + cw) / 2; break;
    case Kind::bandpass: b0_ = alpha, b1_ = 0, b2_ = -alpha; break;
    }
    // Divides by a0 so the call operator needs no division; retuning leaves the filter's history
    // intact, so the corner can move mid-signal.
    b0_ /= a0, b1_ /= a0, b2_ /= a0;
    a1_ = -2 * cw / a0;
    a2_ = (1 - alpha) / a0;
}

}  // namespace assets::audio
