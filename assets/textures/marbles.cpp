// tex001.jpg ... tex030.jpg: the marbles. A sphere's texture runs once
// around it (u) and from pole to pole (v). Five families, each recognisable
// at a glance: cat's eyes (clear glass with coloured vanes), swirls, clear
// glass, milky opaques and agates; every marble its own colours.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "data_folder.hpp"
#include "generators.hpp"
#include "noise.hpp"
#include "picture.hpp"
#include "random.hpp"
#include "textures/marble_textures.hpp"

namespace assets {

namespace {

// Every marble is a square 256 by 256 picture; u runs once around the sphere along x, and v runs
// from pole to pole along y.
constexpr int kSize = 256;
constexpr double kTau = 6.283185307179586;

// Converts 0..255 channels to 0..1 with full alpha, so 255 gives 1.0 and 128 gives about 0.502.
Colour rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Hermite ramp: 0 at or below a, 1 at or above b, with a smooth S between them. Every caller
// passes a < b, so the divisor is never zero.
double smoothstep(double a, double b, double x) {
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
// Angular distance on the circle, in turns (0..0.5).
double turnDistance(double a, double b) {
    // Takes the fractional part of the gap, then the shorter way round the circle. For a = 0.95
    // and b = 0.05, the gap is 0.9, so the result is min(0.9, 0.1) = 0.1.
    const double d = std::fabs(a - b) - std::floor(std::fabs(a - b));
    return std::min(d, 1 - d);
}

enum class Family { CatsEye, Swirl, Clear, Milky, Agate };

// A design is one texture's recipe. The family picks the shader. Clear reads only base and first,
// and Milky reads base, first and second, so the table leaves their unused colours default-built.
struct Design {
    Family family;
    Colour base, first, second, third;
    // Vanes for CatsEye, bands per turn of u for Swirl, and rings from pole to pole for Agate.
    // Clear and Milky ignore it, so the table gives them 0.
    int count;  // vanes, swirl bands or agate layers
};

// Glass seen through: brighter towards the middle of the sphere's face, a
// darker rim. The sphere map adds the reflections on top.
Colour glass(const Colour& tint, double v, double around) {
    // sin(v·π) is 0 at both poles and 1 at the equator, so depth runs from 0.75 to 1.0. The
    // shimmer adds up to ±0.04 to every channel, in three ripples around.
    const double depth = 0.75 + 0.25 * std::sin(v * kTau / 2);
    const double shimmer = 0.04 * std::sin(around * kTau * 3 + v * 9);
    return {tint.r * depth + shimmer, tint.g * depth + shimmer, tint.b * depth + shimmer, 1};
}

Colour catsEye(const Design& d, double u, double v, const Noise& n) {
    Colour c = glass(d.base, v, u);
    // Shifts each vane by -0.175 turn at one pole up to +0.175 at the other, so the vanes spiral
    // instead of running straight.
    const double twist = 0.35 * (v - 0.5);
    const Colour vanes[3] = {d.first, d.second, d.third};
    for (int i = 0; i < d.count; ++i) {
        // Vanes are spread evenly around: a count of 4 puts them at 0, 0.25, 0.5 and 0.75 turns,
        // before the twist.
        const double angle = static_cast<double>(i) / d.count + twist;
        // Vanes are blades through the marble's axis: narrow at the poles.
        const double width = 0.035 + 0.03 * std::sin(v * kTau / 2);
        // A blade through the axis shows on both faces, so each vane is drawn at its angle and
        // again half a turn away.
        for (double side : {0.0, 0.5}) {
            const double dist = turnDistance(u, angle + side);
            // Fully opaque within 0.6 of the width, fading to nothing at the full width. The noise
            // wobbles the distance so the edges are not ruled lines.
            const double edge = 1 - smoothstep(width * 0.6, width, dist + 0.01 * n.at(u * 30, v * 30, 30));
            // Vanes fade out within 0.04..0.16 of either pole. The colours cycle through the three
            // in turn, so a count of 4 gives first, second, third, first.
            c = mix(c, vanes[i % 3], edge * smoothstep(0.04, 0.16, std::min(v, 1 - v)));
        }
    }
    return c;
}

Colour swirl(const Design& d, double u, double v, const Noise& n) {
    // u·count gives count bands per turn. The sine and the fractal noise bend those bands along v
    // and u, and the fractional part picks a place within one band.
    const double flow = u * d.count + 0.9 * std::sin(v * kTau * 0.75 + u * kTau) + 0.6 * n.fractal(u * 4, v * 4, 3, 0.5, 4);
    const double band = flow - std::floor(flow);
    Colour c = d.base;
    // Three stripes sit at about 0.05..0.4, 0.5..0.76 and 0.84..0.96 of each band. The base shows
    // in the gaps between them.
    c = mix(c, d.first, smoothstep(0.05, 0.12, band) * (1 - smoothstep(0.32, 0.4, band)));
    c = mix(c, d.second, smoothstep(0.5, 0.56, band) * (1 - smoothstep(0.7, 0.76, band)));
    c = mix(c, d.third, smoothstep(0.84, 0.87, band) * (1 - smoothstep(0.93, 0.96, band)));
    const double shade = 0.85 + 0.15 * std::sin(v * kTau / 2);
    return {c.r * shade, c.g * shade, c.b * shade, 1};
}

Colour clearGlass(const Design& d, double u, double v, const Noise& n, const Noise& bubbles) {
    Colour c = glass(d.base, v, u);
    // A faint core of colour and a few air bubbles caught in the glass.
    c = mix(c, d.first, 0.25 * n.fractal(u * 3, v * 3, 3, 0.5, 3));
    // Only the top of the noise shows as bubbles: nothing below 0.93, fully visible at 0.97. Even
    // there the blend is capped at 80% near-white.
    const double b = bubbles.at(u * 48, v * 24, 48);
    return mix(c, rgb(250, 252, 255), smoothstep(0.93, 0.97, b) * 0.8);
}

Colour milky(const Design& d, double u, double v, const Noise& n) {
    // Noise is stretched six-to-two along v and slanted by v, which gives elongated streaks.
    const double streak = n.fractal(u * 2 + v * 0.5, v * 6, 4, 0.55, 2);
    Colour c = mix(d.base, d.first, smoothstep(0.45, 0.7, streak));
    // The second colour appears only in the highest streak values, 0.72..0.8, and at no more than
    // 70%.
    c = mix(c, d.second, smoothstep(0.72, 0.8, streak) * 0.7);
    const double shade = 0.88 + 0.12 * std::sin(v * kTau / 2);
    return {c.r * shade, c.g * shade, c.b * shade, 1};
}

Colour agate(const Design& d, double u, double v, const Noise& n) {
    // Banded stone: rings of a warped distance.
    const double warp = n.fractal(u * 3, v * 3, 5, 0.55, 3);
    // Rings stack count times from pole to pole, bent by the noise. f is the place within one
    // ring.
    const double ring = (v + 0.6 * warp) * d.count;
    const double f = ring - std::floor(ring);
    // Within each ring the first colour rises over 0.2..0.5 and falls over 0.6..0.9. A thin line
    // of the second colour sits at 0.92..0.98, just before the ring wraps.
    Colour c = mix(d.base, d.first, smoothstep(0.2, 0.5, f) * (1 - smoothstep(0.6, 0.9, f)));
    c = mix(c, d.second, smoothstep(0.92, 0.98, f));
    // A fine grain of the third colour, at most 20% scaled by the noise.
    return mix(c, d.third, 0.2 * n.at(u * 60, v * 60, 60));
}

// Entry i becomes tex(i+1), so the order of the table is the order of the files.
// makeMarbleTextures checks that its length matches kMarbleTextures.
std::vector<Design> designs() {
    using F = Family;
    return {
        {F::CatsEye, rgb(196, 226, 214), rgb(230, 40, 40), rgb(250, 210, 40), rgb(40, 120, 230), 4},
        {F::Swirl, rgb(240, 240, 236), rgb(220, 30, 40), rgb(30, 70, 200), rgb(250, 200, 30), 3},
        {F::Clear, rgb(60, 170, 90), rgb(30, 120, 60), {}, {}, 0},
        {F::Milky, rgb(245, 245, 240), rgb(90, 170, 230), rgb(40, 90, 180), {}, 0},
        {F::Agate, rgb(150, 70, 40), rgb(226, 160, 100), rgb(250, 236, 210), rgb(80, 40, 20), 6},
        {F::CatsEye, rgb(200, 220, 240), rgb(40, 170, 70), rgb(40, 170, 70), rgb(40, 170, 70), 3},
        {F::Swirl, rgb(20, 30, 90), rgb(250, 250, 255), rgb(90, 180, 250), rgb(200, 220, 255), 2},
        {F::Clear, rgb(70, 120, 220), rgb(30, 60, 160), {}, {}, 0},
        {F::Milky, rgb(250, 236, 200), rgb(240, 150, 60), rgb(200, 80, 30), {}, 0},
        {F::Agate, rgb(60, 70, 90), rgb(170, 180, 200), rgb(240, 244, 250), rgb(30, 30, 40), 8},
        {F::CatsEye, rgb(240, 230, 200), rgb(30, 60, 200), rgb(230, 60, 40), rgb(30, 60, 200), 2},
        {F::Swirl, rgb(250, 210, 40), rgb(230, 90, 20), rgb(180, 30, 30), rgb(250, 250, 200), 3},
        {F::Clear, rgb(220, 60, 60), rgb(150, 20, 30), {}, {}, 0},
        {F::Milky, rgb(230, 240, 230), rgb(60, 160, 100), rgb(20, 100, 60), {}, 0},
        {F::CatsEye, rgb(210, 200, 230), rgb(250, 140, 20), rgb(160, 40, 200), rgb(250, 140, 20), 4},
        {F::Swirl, rgb(30, 120, 60), rgb(250, 240, 160), rgb(120, 200, 80), rgb(20, 60, 30), 2},
        {F::Agate, rgb(40, 90, 60), rgb(120, 190, 140), rgb(220, 240, 220), rgb(20, 50, 30), 7},
        {F::Clear, rgb(230, 190, 60), rgb(200, 120, 20), {}, {}, 0},
        {F::Milky, rgb(240, 220, 240), rgb(200, 100, 190), rgb(120, 40, 140), {}, 0},
        {F::CatsEye, rgb(190, 230, 230), rgb(250, 250, 250), rgb(20, 20, 20), rgb(250, 250, 250), 3},
        {F::Swirl, rgb(90, 20, 120), rgb(250, 130, 200), rgb(250, 250, 250), rgb(60, 200, 230), 3},
        {F::Clear, rgb(140, 90, 200), rgb(80, 40, 160), {}, {}, 0},
        {F::Agate, rgb(120, 30, 40), rgb(210, 90, 80), rgb(250, 210, 190), rgb(60, 10, 20), 5},
        {F::Milky, rgb(40, 40, 46), rgb(120, 120, 130), rgb(230, 230, 240), {}, 0},
        {F::CatsEye, rgb(230, 210, 190), rgb(30, 150, 200), rgb(250, 220, 60), rgb(220, 40, 120), 3},
        {F::Swirl, rgb(240, 120, 30), rgb(250, 250, 250), rgb(30, 30, 30), rgb(250, 200, 120), 4},
        {F::Clear, rgb(60, 200, 200), rgb(20, 120, 140), {}, {}, 0},
        {F::Agate, rgb(200, 170, 120), rgb(120, 80, 50), rgb(250, 240, 220), rgb(70, 50, 30), 9},
        {F::CatsEye, rgb(170, 210, 180), rgb(200, 20, 30), rgb(200, 20, 30), rgb(200, 20, 30), 1},
        {F::Swirl, rgb(230, 240, 250), rgb(50, 150, 60), rgb(220, 40, 40), rgb(40, 80, 210), 4},
    };
}

Picture marble(const Design& d, std::uint32_t seed) {
    // The bubbles use a seed derived from the marble's own, so their pattern differs from n. For
    // example, seed 1000 gives 31007.
    const Noise n(seed), bubbles(seed * 31 + 7);
    Picture p(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Samples are taken at pixel centres: x = 0 gives u ≈ 0.002 and x = 255 gives u ≈
            // 0.998, so u and v never reach exactly 0 or 1.
            const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
            Colour c;
            switch (d.family) {
            case Family::CatsEye: c = catsEye(d, u, v, n); break;
            case Family::Swirl: c = swirl(d, u, v, n); break;
            case Family::Clear: c = clearGlass(d, u, v, n, bubbles); break;
            case Family::Milky: c = milky(d, u, v, n); break;
            case Family::Agate: c = agate(d, u, v, n); break;
            }
            p.at(x, y) = c;
        }
    return p;
}

}  // namespace

void makeMarbleTextures(DataFolder& out) {
    const std::vector<Design> all = designs();
    if (static_cast<int>(all.size()) != kMarbleTextures) fail("the marble designs and their count disagree");
    for (int i = 0; i < kMarbleTextures; ++i) {
        char name[32];
        // %03d pads the number to three digits, so i = 0 gives tex001.jpg and i = 29 gives
        // tex030.jpg.
        std::snprintf(name, sizeof name, "tex%03d.jpg", i + 1);
        // Seeds are 1000 + i, so a given index always gets the same seed and every marble gets a
        // different one.
        save(out, name, marble(all[static_cast<std::size_t>(i)], 1000u + static_cast<std::uint32_t>(i)), PictureFile::Jpeg);
    }
}

}  // namespace assets
