// The title screen's backgrounds (640 x 480 raw RGB): glass marbles floating
// in a soft gradient with bokeh and light ribbons. The menu items sit on the
// left and the logo turns at the lower right, so the marbles keep to the
// upper right and the lower left corner.
#include "backgrounds.hpp"

#include <cmath>

#include "noise.hpp"
#include "picture.hpp"
#include "random.hpp"
#include "shapes.hpp"

namespace assets {

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kPi = 3.14159265358979;

// seed feeds both the sky's noise (its low 32 bits) and the bokeh's random stream (seed*31+7), so
// each scene gets its own pattern.
struct Scene {
    Colour top, bottom;  // the gradient
    Point glowAt;
    Colour glow;
    Colour bokeh[3];
    std::uint64_t seed;
};

// Writes every pixel outright, so it must run first; anything painted earlier would be lost.
void paintSky(Picture& p, const Scene& s) {
    const Noise clouds(static_cast<std::uint32_t>(s.seed));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double v = (y + 0.5) / kHeight;
            Colour c = mix(s.top, s.bottom, smoothstep(0.0, 1.0, v));
            // An elliptical Gaussian glow that peaks at 0.55 on glowAt. At 360 px to the side dx
            // is 1, and the weight falls to 0.55*e^-2.2, about 0.06.
            const double dx = (x - s.glowAt.x) / 360.0, dy = (y - s.glowAt.y) / 300.0;
            c = mix(c, s.glow, 0.55 * std::exp(-(dx * dx + dy * dy) * 2.2));
            // A faint haze so the gradient does not band.
            const double haze = clouds.fractal(x / 120.0, y / 120.0, 4) - 0.5;
            // Blue takes the largest share of the haze, and alpha is reset to opaque.
            c = {c.r + haze * 0.05, c.g + haze * 0.06, c.b + haze * 0.09, 1};
            p.at(x, y) = c;
        }
}

// Out-of-focus lights: soft discs with a slightly brighter rim.
void paintBokeh(Picture& p, const Scene& s, int count) {
    Random random(s.seed * 31 + 7);
    for (int i = 0; i < count; ++i) {
        const double cx = random.range(0, kWidth), cy = random.range(0, kHeight);
        // For draws between 0 and 1 the radius spans 4 to 42 pixels, and squaring makes small
        // discs more common.
        const double r = 4 + std::pow(random.unit(), 2.0) * 38;
        Colour c = s.bokeh[random.between(0, 2)];
        const double strength = random.range(0.05, 0.2);
        // The box reaches two pixels past the radius to cover the soft edge below.
        for (int y = static_cast<int>(cy - r - 2); y <= static_cast<int>(cy + r + 2); ++y)
            for (int x = static_cast<int>(cx - r - 2); x <= static_cast<int>(cx + r + 2); ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                // Coverage is 0.5 where d equals r and fades over about 1.8 pixels: full inside
                // r-0.9, zero beyond r+0.9.
                const double disc = std::clamp((r - d) / 1.8 + 0.5, 0.0, 1.0);
                if (disc <= 0) continue;
                // The centre sits at 60% brightness and rises to full over the outer 40% of the
                // radius.
                const double ring = 0.6 + 0.4 * smoothstep(0.6, 1.0, d / r);
                c.a = 1;
                p.blend(x, y, c, disc * ring * strength);
            }
    }
}

// Glowing ribbons that sweep across the picture.
void paintRibbons(Picture& p, const Colour& colour, double baseY, double amplitude, double phase, double width) {
    for (int x = 0; x < kWidth; ++x) {
        const double u = x / static_cast<double>(kWidth);
        // The centre line is 0.8 cycle of a slow wave plus about two cycles of a smaller one
        // across the width, both shifted by phase.
        const double cy = baseY + amplitude * std::sin(u * kPi * 1.6 + phase) + amplitude * 0.35 * std::sin(u * kPi * 4.1 + phase * 2);
        // Thickness swings between 0.2 and 1.0 times width along the ribbon.
        const double w = width * (0.6 + 0.4 * std::sin(u * kPi + phase));
        for (int y = static_cast<int>(cy - w * 4); y <= static_cast<int>(cy + w * 4); ++y) {
            const double d = (y + 0.5 - cy) / w;
            // A bright narrow core (0.7) lies over a wide dim halo (0.18); at the band's edge, 4w
            // away, both are negligible.
            const double core = std::exp(-d * d * 8) * 0.7, halo = std::exp(-d * d * 0.6) * 0.18;
            p.blend(x, y, colour, core + halo);
        }
    }
}

// A spiral of light around a centre.
void paintSpiral(Picture& p, Point centre, const Colour& colour) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
            // The +1 keeps log away from zero at the centre.
            const double r = std::hypot(dx, dy) + 1;
            // Three arms winding logarithmically outward; the power of 6 below narrows them.
            const double arms = 0.5 + 0.5 * std::cos(std::atan2(dy, dx) * 3 - std::log(r) * 5);
            // Zero within 20 pixels of the centre and full from 90 pixels, then decaying with a
            // 260-pixel scale.
            const double fall = std::exp(-r / 260) * smoothstep(20, 90, r);
            p.blend(x, y, colour, std::pow(arms, 6) * fall * 0.45);
        }
}

void vignette(Picture& p) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = (x + 0.5) / kWidth - 0.5, dy = (y + 0.5) / kHeight - 0.5;
            // The squared distance from the centre runs from 0 to 0.5. Darkening starts at 0.25,
            // at the edge midpoints, and reaches the corners at 0.5, where smoothstep gives 0.5
            // and k = 0.725.
            const double k = 1 - 0.55 * smoothstep(0.25, 0.75, dx * dx + dy * dy);
            Colour& c = p.at(x, y);
            c = {c.r * k, c.g * k, c.b * k, 1};
        }
}

Picture nightBackground() {
    const Scene s{{0.01, 0.02, 0.08, 1},
                  {0.04, 0.10, 0.30, 1},
                  {470, 170},
                  {0.16, 0.30, 0.70, 1},
                  {{0.45, 0.65, 1.0, 1}, {1.0, 0.80, 0.35, 1}, {0.9, 0.95, 1.0, 1}},
                  11};
    Picture p(kWidth, kHeight);
    paintSky(p, s);
    paintBokeh(p, s, 70);
    paintRibbons(p, {1.0, 0.78, 0.3, 1}, 330, 60, 0.4, 7);
    paintRibbons(p, {0.4, 0.7, 1.0, 1}, 300, 80, 2.2, 5);
    paintMarble(p, 515, 150, 78, {{0.08, 0.22, 0.75, 1}, {1.0, 0.76, 0.18, 1}, 21}, false);
    paintMarble(p, 405, 258, 36, {{0.9, 0.6, 0.12, 1}, {0.95, 0.95, 1.0, 1}, 22}, false);
    paintMarble(p, 606, 282, 24, {{0.12, 0.55, 0.55, 1}, {0.95, 0.9, 0.6, 1}, 23}, false);
    paintMarble(p, 40, 455, 58, {{0.55, 0.10, 0.35, 1}, {1.0, 0.75, 0.3, 1}, 24}, false);
    // Last, so the marbles are darkened along with everything else.
    vignette(p);
    return p;
}

Picture duskBackground() {
    const Scene s{{0.07, 0.02, 0.14, 1},
                  {0.42, 0.16, 0.12, 1},
                  {480, 200},
                  {0.70, 0.38, 0.20, 1},
                  {{1.0, 0.75, 0.35, 1}, {1.0, 0.45, 0.35, 1}, {0.70, 0.55, 1.0, 1}},
                  12};
    Picture p(kWidth, kHeight);
    paintSky(p, s);
    // The spiral shares its centre with the glow and the first marble.
    paintSpiral(p, {480, 200}, {1.0, 0.85, 0.5, 1});
    paintBokeh(p, s, 60);
    paintRibbons(p, {1.0, 0.85, 0.5, 1}, 400, 30, 1.3, 6);
    paintMarble(p, 480, 200, 64, {{0.75, 0.18, 0.10, 1}, {1.0, 0.92, 0.6, 1}, 31}, false);
    paintMarble(p, 588, 108, 30, {{0.15, 0.30, 0.80, 1}, {1.0, 0.8, 0.3, 1}, 32}, false);
    paintMarble(p, 372, 104, 20, {{0.20, 0.60, 0.30, 1}, {1.0, 1.0, 0.8, 1}, 33}, false);
    paintMarble(p, 600, 292, 22, {{0.85, 0.65, 0.15, 1}, {0.5, 0.2, 0.05, 1}, 34}, false);
    paintMarble(p, 70, 440, 48, {{0.10, 0.15, 0.55, 1}, {1.0, 0.6, 0.2, 1}, 35}, false);
    vignette(p);
    return p;
}

}  // namespace

void makeMenuBackgrounds(DataFolder& out) {
    save(out, "titlebkg.dat", nightBackground(), PictureFile::RawRgb);
    save(out, "titlebkg2.dat", duskBackground(), PictureFile::RawRgb);
}

}  // namespace assets
