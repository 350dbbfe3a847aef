/*
 * Measures the signed distance from a point to a polygon and paints the shaded glass marble.
 * polygonDistance visits each edge once, keeping the nearest squared distance and flipping an
 * inside flag at each crossing. paintMarble walks one box around the marble twice: first it blends
 * the optional shadow ellipse, then it shades each covered pixel as a lit sphere and blends it
 * over what the picture already holds.
 */
#include "shapes.hpp"

#include "noise.hpp"

namespace assets {

double polygonDistance(double x, double y, const std::vector<Point>& polygon) {
    // Squared distances are kept until the end, so one square root is enough.
    double best = 1e30;
    bool inside = false;
    // j trails i, so the pairs cover every edge, including the closing one from the last point
    // back to the first.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[j];
        const Point& b = polygon[i];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double wx = x - a.x, wy = y - a.y;
        // t projects the point onto the edge, clamped so that the nearest point stays on the
        // segment.
        const double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        const double dx = wx - ex * t, dy = wy - ey * t;
        best = std::min(best, dx * dx + dy * dy);
        // Even-odd test with a ray toward +x. The first condition admits only edges that straddle
        // y, so ey is never zero in the division.
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -std::sqrt(best) : std::sqrt(best);
}

void paintMarble(Picture& picture, double cx, double cy, double r, const MarbleLook& look, bool shadow) {
    const Noise noise(look.seed);
    // The box reaches 1.6 r sideways and 1.5 r downward to hold the shadow, which sits to the
    // right and below.
    const int x0 = static_cast<int>(std::floor(cx - r * 1.6)), x1 = static_cast<int>(std::ceil(cx + r * 1.6));
    const int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r * 1.5));
    if (shadow) {
        // A soft ellipse where the marble rests, offset away from the light.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // The ellipse is centred 0.35 r right of and 0.8 r below the marble's centre, with
                // radii of 1.25 r across and 0.45 r up and down.
                const double dx = (x + 0.5 - cx - r * 0.35) / (r * 1.25), dy = (y + 0.5 - cy - r * 0.8) / (r * 0.45);
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d < 1) picture.blend(x, y, {0, 0, 0.03, 0.55}, (1 - smoothstep(0.2, 1.0, d)));
            }
    }
    const double lx = -0.45, ly = -0.6, lz = 0.66;  // toward the light, upper left and front
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Offsets are in units of the radius, so d2 above 1 lies outside the sphere.
            const double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r;
            const double d2 = nx * nx + ny * ny;
            // Scaling back to pixels makes the outline anti-aliased over about one pixel.
            const double edge = coverage((std::sqrt(d2) - 1) * r);
            if (edge <= 0) continue;
            // nz is the height of the unit sphere: 1 at the centre, 0 at the rim.
            const double nz = std::sqrt(std::max(0.0, 1 - d2));
            // The ribbon: a twisted band seen through the glass.
            const double angle = std::atan2(ny, nx);
            const double warp = noise.fractal(nx * 1.4 + 10, ny * 1.4 + 10, 3);
            const double band = std::abs(std::sin(angle * 1.5 + std::sqrt(d2) * 3.5 + warp * 4));
            const double ribbon = smoothstep(0.82, 0.97, band) * (0.3 + 0.7 * nz);
            Colour c = mix(look.glass, look.swirl, ribbon);
            const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
            const double light = 0.35 + 0.8 * diffuse;
            // Light through the glass gathers on the far side.
            const double caustic = 0.5 * smoothstep(0.45, 0.95, -(nx * lx + ny * ly) / 0.75) * nz;
            // This is the view direction reflected about the normal; its dot product with the
            // light, raised to the power 60, gives a small sharp highlight.
            const double rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;  // view along -z reflected
            const double spec = std::pow(std::max(0.0, rx * lx + ry * ly + rz * lz), 60);
            const double rim = std::pow(1 - nz, 3) * 0.5;
            c = {c.r * light + caustic * look.glass.r + spec + rim * 0.6, c.g * light + caustic * look.glass.g + spec + rim * 0.7,
                 c.b * light + caustic * look.glass.b + spec + rim, 1};
            // Clear glass lets a little of the background through; the ribbon does not.
            const double opacity = 1 - look.clarity * (1 - std::max(ribbon, 1 - nz));
            picture.blend(x, y, c, edge * opacity);
        }
}

}  // namespace assets
