// The menus' bars, the player frame, the arrows, the pointer and the window
// icon: translucent deep blue with gold edges and glassy highlights.
#include <cmath>
#include <vector>

#include "backgrounds.hpp"
#include "generators.hpp"
#include "picture.hpp"
#include "shapes.hpp"

namespace assets {

namespace {

using namespace palette;

// Behind titles and lists: solid from the left (the menus put it against the
// screen's edge), fading out to the right; gold rules above and below.
Picture menuBar() {
    Picture p(512, 64, {kDeepBlue.r, kDeepBlue.g, kDeepBlue.b, 0});
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const double u = (x + 0.5) / p.width(), v = (y + 0.5) / p.height();
            const double fade = 1 - smoothstep(0.62, 1.0, u);
            Colour body = mix(kBlue, kNight, smoothstep(0.0, 1.0, v));
            const double gloss = v < 0.5 ? 0.22 * (1 - v / 0.5) : 0.0;
            body = mix(body, {0.7, 0.8, 1.0, 1}, gloss);
            body.a = 0.72 * fade;
            const double rule = std::max(coverage(std::abs(y + 0.5 - 3.5) - 1.0), coverage(std::abs(y + 0.5 - 60.5) - 1.0));
            const Colour gold{kGold.r, kGold.g, kGold.b, 0.95 * (1 - smoothstep(0.5, 1.0, u))};
            Colour& d = p.at(x, y);
            d = body;
            if (rule > 0) d = mix(body, gold, rule);
        }
    return p;
}

// The highlight under the item the pointer is on: a gold glow, brightest in
// the middle, fading at both ends.
Picture selectionBar() {
    Picture p(256, 32, {kGold.r, kGold.g, kGold.b, 0});
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const double u = (x + 0.5) / p.width(), v = (y + 0.5) / p.height();
            const double across = smoothstep(0.0, 0.12, u) * (1 - smoothstep(0.75, 1.0, u));
            const double bell = std::exp(-std::pow((v - 0.5) / 0.28, 2));
            const double line = std::exp(-std::pow((v - 0.72) / 0.05, 2));
            Colour c = mix(kGold, kPaleGold, 0.6 * line + 0.3 * (1 - v));
            c.a = std::clamp(across * (0.5 * bell + 0.45 * line), 0.0, 1.0);
            p.at(x, y) = c;
        }
    return p;
}

// The player set-up panel: a rounded glass panel with a gold rim.
Picture playerFrame() {
    const int size = 256;
    Picture p(size, size, {kNight.r, kNight.g, kNight.b, 0});
    const double c = size / 2.0, half = size / 2.0 - 8, radius = 30;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double d = roundedBoxDistance(px, py, c, c, half, half, radius);
            // A soft dark halo outside, the panel inside.
            Colour out{0, 0, 0.04, 0.45 * (1 - smoothstep(0, 8, d))};
            if (d > 0) {
                p.at(x, y) = out;
                continue;
            }
            const double v = py / size;
            Colour body = mix(kBlue, kNight, smoothstep(0.0, 1.0, v));
            body.a = 0.8;
            // The glass sheen on the upper part, bounded by a soft curve.
            const double sheenEdge = 0.42 + 0.05 * std::sin(px / size * 3.14159);
            if (v < sheenEdge) body = mix(body, {0.75, 0.85, 1.0, 0.88}, 0.18 * (1 - v / sheenEdge));
            const double rim = coverage(std::abs(d + 3.5) - 2.0);
            const double bevel = std::clamp(0.5 - (py - c) / size, 0.0, 1.0);
            const Colour gold = mix(kDarkGold, kPaleGold, bevel);
            Colour pixel = mix(body, {gold.r, gold.g, gold.b, 1}, rim);
            // Inner shadow below the rim, so the panel looks recessed.
            pixel = mix(pixel, {0, 0, 0.05, 0.9}, 0.35 * (1 - smoothstep(0, 10, -d - 6)) * (1 - rim));
            const double edge = coverage(d);
            p.at(x, y) = mix(out, pixel, edge);
        }
    return p;
}

// A rounded gold triangle pointing down (or up), shaded from the light above.
Picture arrow(bool up) {
    const int size = 64;
    Picture p(size, size, {kDarkGold.r, kDarkGold.g, kDarkGold.b, 0});
    const double inset = 6;  // the rounding of the corners
    std::vector<Point> tri = up ? std::vector<Point>{{32, 14}, {52, 46}, {12, 46}} : std::vector<Point>{{12, 18}, {52, 18}, {32, 50}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double d = polygonDistance(px, py, tri) - inset;
            const double shadowD = polygonDistance(px - 2, py - 3, tri) - inset;
            Colour& dst = p.at(x, y);
            dst = {0, 0, 0.04, 0.5 * (1 - smoothstep(-2, 5, shadowD))};
            const double v = (py - 10) / 44;
            Colour body = mix(kPaleGold, kDarkGold, smoothstep(0.0, 1.0, v));
            body = mix(body, {1, 1, 0.9, 1}, 0.5 * smoothstep(-6, -12, d) * (v < 0.45 ? 1 : 0));
            // A dark rim outlines the shape on any background.
            const double rim = coverage(std::abs(d + 1.2) - 1.2);
            body = mix(body, {0.25, 0.12, 0.0, 1}, rim * 0.85);
            body.a = 1;
            const double edge = coverage(d);
            if (edge > 0) dst = mix(dst, body, edge);
            if (dst.a > 0 && edge > 0 && edge < 1) dst.a = std::max(dst.a, edge);
        }
    return p;
}

// The pointer: its tip at the top-left pixel, gold with a dark rim.
Picture pointer() {
    const int size = 32;
    Picture p(size, size, {0.1, 0.05, 0, 0});
    const std::vector<Point> shape{{2, 1.5}, {2, 24}, {7.5, 19}, {11.5, 28}, {16, 26}, {12, 17.5}, {19, 17.5}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double d = polygonDistance(px, py, shape);
            const double shadowD = polygonDistance(px - 1.5, py - 1.5, shape);
            Colour& dst = p.at(x, y);
            dst = {0, 0, 0.02, 0.45 * coverage(shadowD - 0.5)};
            Colour body = mix(kPaleGold, kGold, smoothstep(2, 26, py));
            body = mix(body, {0.15, 0.07, 0.0, 1}, coverage(std::abs(d + 0.9) - 0.9));
            body.a = 1;
            const double edge = coverage(d - 0.4);
            if (edge > 0) dst = mix(dst, body, edge);
        }
    return p;
}

const MarbleLook kIconMarble{{0.10, 0.25, 0.70, 1}, {1.0, 0.78, 0.2, 1}, 7, 0};

Picture icon() {
    Picture p(32, 32, {0.05, 0.1, 0.3, 0});
    paintMarble(p, 16, 16, 14.5, kIconMarble, false);  // an icon is opaque
    return p;
}

// The desktop's icon: the same marble on a clear ground, with its shadow.
Picture desktopIcon(int size) {
    Picture p(size, size, {0, 0, 0, 0});
    const double c = size / 2.0;
    paintMarble(p, c, c, size * 0.44, kIconMarble, true);
    return p;
}

}  // namespace

void makeInterfaceTextures(DataFolder& out) {
    save(out, "menubar.png", menuBar(), PictureFile::PngWithAlpha);
    save(out, "selbar.png", selectionBar(), PictureFile::PngWithAlpha);
    save(out, "frame.png", playerFrame(), PictureFile::PngWithAlpha);
    save(out, "arrow1.png", arrow(false), PictureFile::PngWithAlpha);
    save(out, "arrow2.png", arrow(true), PictureFile::PngWithAlpha);
    save(out, "mouse.tga", pointer(), PictureFile::Tga);
    save(out, "mirk.ico", icon(), PictureFile::Ico);
    makeMenuBackgrounds(out);
}

void makeDesktopIcons(DataFolder& out) {
    for (int size : {48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        save(out, folder + "/apps/kamiro-vesta.png", desktopIcon(size), PictureFile::PngWithAlpha);
    }
}

}  // namespace assets
