// Shapes for the interface pictures, as signed distances (negative inside,
// in pixels) turned into smooth coverage, and the glass marble motif shared
// by the backgrounds and the icon.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "picture.hpp"

namespace assets {

struct Point {
    double x, y;
};

// Anti-aliased coverage of a pixel whose centre lies `distance` from an edge.
inline double coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

inline double smoothstep(double a, double b, double t) {
    t = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A box centred at (cx, cy) with half sizes (hw, hh) and corners of radius r.
inline double roundedBoxDistance(double x, double y, double cx, double cy, double hw, double hh, double r) {
    const double qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// A closed polygon (either winding).
double polygonDistance(double x, double y, const std::vector<Point>& polygon);

// The palette of the game's interface: deep blue and gold.
namespace palette {
inline constexpr Colour kNight{0.02, 0.04, 0.14, 1};
inline constexpr Colour kDeepBlue{0.05, 0.11, 0.32, 1};
inline constexpr Colour kBlue{0.12, 0.28, 0.62, 1};
inline constexpr Colour kGold{1.0, 0.78, 0.26, 1};
inline constexpr Colour kPaleGold{1.0, 0.93, 0.65, 1};
inline constexpr Colour kDarkGold{0.55, 0.33, 0.04, 1};
}  // namespace palette

struct MarbleLook {
    Colour glass;   // the body
    Colour swirl;   // the ribbon inside
    std::uint32_t seed;
    double clarity = 0.18;  // how much of what is behind shows through the clear glass
};

// A glass marble of radius r centred at (cx, cy), lit from the upper left,
// blended over what is there (with a soft shadow below when `shadow`).
void paintMarble(Picture& picture, double cx, double cy, double r, const MarbleLook& look, bool shadow);

}  // namespace assets
