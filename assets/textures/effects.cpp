// The textures of the marbles' looks and the field's effects: the sphere map
// of glass reflections, shadow, selection ring, aiming arrow, particle and
// lens flares, the start line and ring decals in both styles, and the flame
// of the next ring.
#include <algorithm>
#include <cmath>
#include <string>
#include <cstdio>

#include "data_folder.hpp"
#include "generators.hpp"
#include "noise.hpp"
#include "picture.hpp"

namespace assets {

namespace {

constexpr double kTau = 6.283185307179586;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smoothstep(double a, double b, double x) {
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
Colour rgba(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

// Pixel centre in -1..1 across the picture.
template <typename F>
Picture centred(int w, int h, F f) {
    Picture p(w, h, {0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = f((x + 0.5) / w * 2 - 1, (y + 0.5) / h * 2 - 1);
    return p;
}

// What a glass marble reflects: sky above, ground below, a bright window,
// stronger towards the rim (the glancing angles).
Picture sphereMap() {
    return centred(256, 256, [](double x, double y) {
        const double r2 = x * x + y * y;
        if (r2 >= 1) return Colour{0, 0, 0, 0};
        const double nx = x, ny = -y, nz = std::sqrt(1 - r2);
        // The view looks along -z; its reflection about the normal.
        const double rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;
        Colour env = ry > 0 ? mix(rgba(200, 220, 240), rgba(120, 160, 220), clamp01(ry)) : mix(rgba(120, 130, 110), rgba(50, 55, 45), clamp01(-ry * 2));
        // A window of light above and to the left.
        const double wx = rx + 0.45, wy = ry - 0.55;
        const double window = (1 - smoothstep(0.12, 0.2, std::fabs(wx))) * (1 - smoothstep(0.1, 0.16, std::fabs(wy)));
        const double sun = std::exp(-((rx - 0.5) * (rx - 0.5) + (ry - 0.6) * (ry - 0.6) + (rz - 0.62) * (rz - 0.62)) * 40);
        env = mix(env, rgba(255, 255, 255), clamp01(window + sun));
        const double fresnel = 0.18 + 0.6 * std::pow(1 - nz, 3);
        env.a = clamp01(fresnel + window * 0.8 + sun * 0.8);
        return env;
    });
}

Picture shadow() {
    return centred(128, 128, [](double x, double y) {
        const double r = std::sqrt(x * x + y * y);
        return Colour{0, 0, 0, 0.85 * (1 - smoothstep(0.25, 0.95, r))};
    });
}

// A glowing ring that marks a marble waiting its turn.
Picture selectRing() {
    return centred(128, 128, [](double x, double y) {
        const double r = std::sqrt(x * x + y * y);
        const double ring = std::exp(-std::pow((r - 0.78) / 0.07, 2));
        const double glow = std::exp(-std::pow((r - 0.78) / 0.2, 2)) * 0.5;
        // Notches turn with the ring.
        const double notch = 0.75 + 0.25 * std::cos(std::atan2(y, x) * 8);
        return Colour{1.0, 0.85, 0.3, clamp01((ring + glow) * notch)};
    });
}

// The aiming arrow, pointing up the picture.
Picture arrow() {
    return centred(128, 128, [](double x, double y) {
        const double head = (y < -0.05) ? (1 - smoothstep(-0.02, 0.04, std::fabs(x) - (y + 0.95) * 0.75)) * smoothstep(-0.98, -0.92, y) : 0;
        const double shaft = (y >= -0.1 && y < 0.9) ? (1 - smoothstep(0.18, 0.24, std::fabs(x))) * (1 - smoothstep(0.84, 0.9, y)) : 0;
        const double a = clamp01(std::max(head, shaft));
        const Colour c = mix(rgba(255, 230, 90), rgba(255, 120, 40), clamp01((y + 1) / 2));
        return Colour{c.r, c.g, c.b, a * 0.95};
    });
}

// A particle flare: frames side by side, bright on black (drawn added).
Picture flare(int frames, const Colour& core, const Colour& halo, int rays) {
    Picture p(64 * frames, 64, {0, 0, 0, 1});
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1;
                const double r = std::sqrt(dx * dx + dy * dy);
                const double angle = std::atan2(dy, dx) + f * 0.4;
                const double star = rays ? std::pow(std::fabs(std::cos(angle * rays / 2)), 16) * (1 - smoothstep(0.0, 0.95, r)) : 0;
                const double glow = std::exp(-r * r * 9) + 0.35 * std::exp(-r * r * 2.5) * (1 - smoothstep(0.8, 1.0, r));
                const double k = clamp01(glow + star * 0.6) * (f == 0 ? 1.0 : 0.8);
                const Colour c = mix(halo, core, clamp01(std::exp(-r * r * 12)));
                p.at(f * 64 + x, y) = {c.r * k, c.g * k, c.b * k, 1};
            }
    return p;
}

// Lens flare pieces, drawn added over the view.
Picture lens(int kind) {
    return centred(128, 128, [kind](double x, double y) {
        const double r = std::sqrt(x * x + y * y);
        double k = 0;
        Colour c{1, 1, 1, 1};
        switch (kind) {
        case 1:  // the sun's soft glow
            k = std::exp(-r * r * 5) + 0.25 * std::exp(-r * r * 1.2);
            c = rgba(255, 240, 210);
            break;
        case 2: {  // a thin rainbow ring
            k = std::exp(-std::pow((r - 0.7) / 0.06, 2));
            const double t = clamp01((r - 0.6) / 0.2);
            c = mix(mix(rgba(120, 140, 255), rgba(120, 255, 160), clamp01(t * 2)), rgba(255, 140, 100), clamp01(t * 2 - 1));
            break;
        }
        case 3: {  // a hexagonal iris ghost
            const double a = std::atan2(y, x);
            const double hex = r * std::cos(std::fmod(std::fabs(a), kTau / 6) - kTau / 12) / std::cos(kTau / 12);
            k = (1 - smoothstep(0.55, 0.62, hex)) * (0.35 + 0.25 * hex);
            c = rgba(150, 200, 255);
            break;
        }
        default:  // a small bright disc
            k = 1 - smoothstep(0.2, 0.45, r);
            k += 0.3 * std::exp(-r * r * 6);
            c = rgba(255, 210, 150);
            break;
        }
        k = clamp01(k) * (1 - smoothstep(0.9, 1.0, r));
        return Colour{c.r * k, c.g * k, c.b * k, 1};
    });
}

// Decals multiplied into the ground: white leaves it as it is.
Picture chalkLine() {
    const Noise n(601);
    return centred(64, 64, [&](double x, double y) {
        (void)x;
        const double line = 1 - smoothstep(0.16, 0.24, std::fabs(y));
        const double grain = 0.75 + 0.25 * n.at((x + 1) * 16, (y + 1) * 16, 32);
        const double k = 1 - 0.55 * line * grain;
        return Colour{k, k * 0.97, k * 0.94, 1};
    });
}

Picture chalkRing() {
    const Noise n(602);
    return centred(256, 256, [&](double x, double y) {
        const double r = std::sqrt(x * x + y * y);
        const double ring = 1 - smoothstep(0.02, 0.035, std::fabs(r - 0.93));
        const double grain = 0.75 + 0.25 * n.at((x + 1) * 40, (y + 1) * 40, 80);
        const double k = 1 - 0.6 * ring * grain;
        return Colour{k, k * 0.97, k * 0.94, 1};
    });
}

// Decals added to the ground (at half strength): glowing lines on black.
Picture glowLine() {
    return centred(64, 64, [](double x, double y) {
        (void)x;
        const double k = std::exp(-y * y * 40) + 0.3 * std::exp(-y * y * 6);
        const Colour c = rgba(90, 220, 255);
        return Colour{c.r * clamp01(k), c.g * clamp01(k), c.b * clamp01(k), 1};
    });
}

Picture glowRing() {
    return centred(256, 256, [](double x, double y) {
        const double r = std::sqrt(x * x + y * y);
        const double k = std::exp(-std::pow((r - 0.92) / 0.025, 2)) + 0.35 * std::exp(-std::pow((r - 0.92) / 0.09, 2));
        const Colour c = rgba(255, 200, 80);
        return Colour{c.r * clamp01(k), c.g * clamp01(k), c.b * clamp01(k), 1};
    });
}

// Flames wrapped round a sphere: thick low down, in tongues higher up.
Picture flame() {
    const Noise n(603);
    Picture p(128, 128, {0, 0, 0, 0});
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const double u = (x + 0.5) / 128, v = (y + 0.5) / 128;
            const double height = 1 - v;  // 0 at the bottom pole, 1 at the top
            const double tongues = n.fractal(u * 8, v * 3, 4, 0.55, 8);
            const double heat = clamp01((tongues * 1.3 + 0.15 - height * 1.1) * 1.8);
            const Colour c = mix(rgba(230, 50, 10), rgba(255, 236, 150), heat);
            p.at(x, y) = {c.r, c.g, c.b, clamp01(heat * 1.2)};
        }
    return p;
}

}  // namespace

void makeEffectTextures(DataFolder& out) {
    save(out, "spheremap.png", sphereMap(), PictureFile::PngWithAlpha);
    save(out, "Shadow.png", shadow(), PictureFile::PngWithAlpha);
    save(out, "Select.tga", selectRing(), PictureFile::Tga);
    save(out, "arrow.tga", arrow(), PictureFile::Tga);
    save(out, "flare1.bmp", flare(2, rgba(255, 250, 220), rgba(255, 120, 30), 6), PictureFile::Bmp);
    save(out, "flare2.bmp", flare(2, rgba(240, 250, 255), rgba(80, 150, 255), 4), PictureFile::Bmp);
    for (int i = 1; i <= 4; ++i) save(out, "lens" + std::to_string(i) + ".jpg", lens(i), PictureFile::Jpeg);
    save(out, "marca.bmp", chalkLine(), PictureFile::Bmp);
    save(out, "circle.bmp", chalkRing(), PictureFile::Bmp);
    save(out, "marca2.png", glowLine(), PictureFile::Png);
    save(out, "circle2.png", glowRing(), PictureFile::Png);
    save(out, "flame.png", flame(), PictureFile::PngWithAlpha);
}

}  // namespace assets
