/*
 * Generates the scenes' procedural pictures: ten tiling ground and material textures, one light
 * map per scene and one sky-box atlas per scene. Each picture comes from a per-pixel function
 * handed to paint, built from seeded Noise layers and, for tiles and brick, a table of per-block
 * shades drawn from a seeded Random before painting. Light maps and skies read a SceneSpec (style,
 * light, obstacles, wall, number) and seed their noise from the scene number. makeSceneTextures
 * writes them all as JPEG, while sceneTexture, lightMapOf and skyColourOf run the same code so
 * previews match the files.
 */
#include "models/scene_textures.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "data_folder.hpp"
#include "models/scenes.hpp"
#include "noise.hpp"
#include "picture.hpp"
#include "random.hpp"

namespace assets {

namespace {

// Side in pixels of each ground and material texture; each noise call below passes a period equal
// to its scale on u and v, so the lattice wraps at the tile's edges and the picture repeats
// without a seam.
constexpr int kTile = 512;       // ground and material textures
// Side of each light map, which covers the whole floor once, from -kFloorHalf to +kFloorHalf.
constexpr int kLightMap = 256;
// Side of one sky-box cell; the atlas is 4 x 2 cells, so 1024 x 512 pixels.
constexpr int kSkyCell = 256;

// Maps 0..255 channels to an opaque 0..1 colour, e.g. rgb(255, 51, 0) gives {1, 0.2, 0, 1}.
Colour rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }
// Scales only r, g and b, with no clamp here, so k above 1 (brick shades reach 1.1) can push
// channels past 1.
Colour scaled(const Colour& c, double k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Hermite ease: 0 at or below a, 1 at or above b, smooth in between; a and b must differ. Example:
// smoothstep(0, 1, 0.25) gives 0.0625 * 2.5 = 0.15625.
double smoothstep(double a, double b, double x) {
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// Paints every pixel from its position in 0..1 (tiling textures use the noise period).
Picture paint(int size, const std::function<Colour(double, double)>& f) {
    Picture p(size, size);
    // Samples pixel centres, so for a 512 tile u runs from 0.5/512 to 511.5/512 and never reaches
    // 1.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) p.at(x, y) = f((x + 0.5) / size, (y + 0.5) / size);
    return p;
}

// ---- grounds ---------------------------------------------------------------

Picture grass() {
    const Noise n(11), blades(12), tufts(13);
    return paint(kTile, [&](double u, double v) {
        // Three scales of noise (8, 96 and 24 cells per tile) give broad patches, blade grain and
        // tufts; each period equals its scale so the tile wraps.
        const double broad = n.fractal(u * 8, v * 8, 4, 0.55, 8);
        const double fine = blades.fractal(u * 96, v * 96, 2, 0.5, 96);
        const double tuft = tufts.fractal(u * 24, v * 24, 3, 0.5, 24);
        Colour c = mix(rgb(58, 104, 38), rgb(100, 146, 56), broad);
        c = mix(c, rgb(38, 76, 26), smoothstep(0.45, 0.75, fine) * 0.5);
        c = mix(c, rgb(132, 172, 78), smoothstep(0.62, 0.8, tuft) * 0.35);
        return c;
    });
}

Picture sand() {
    const Noise n(21), grain(22);
    return paint(kTile, [&](double u, double v) {
        const double broad = n.fractal(u * 6, v * 6, 4, 0.5, 6);
        // Twelve sine bands across v, bent by low noise; 12 is a whole number and the bending
        // noise has period 4, so the ripples meet at the tile edges.
        const double ripple = 0.5 + 0.5 * std::sin(2 * kPi * (v * 12 + 0.6 * n.fractal(u * 4, v * 4, 2, 0.5, 4)));
        const double fine = grain.at(u * 256, v * 256, 256);
        Colour c = mix(rgb(214, 190, 140), rgb(236, 218, 174), broad);
        c = scaled(c, 0.93 + 0.07 * ripple);
        // Two brightness passes: ripples vary it by 0.93..1.0, single-pixel grain by 0.94..1.04.
        return scaled(c, 0.94 + 0.1 * fine);
    });
}

Picture tiles() {
    const Noise n(31), speck(32);
    constexpr int kCount = 4;
    Random r(33);
    // A 4 x 4 grid of tiles; each tile gets one shade in 0.82..1.05, drawn once before painting so
    // every pixel of a tile shares it.
    std::array<double, kCount * kCount> shade{};
    for (double& s : shade) s = r.range(0.82, 1.05);
    return paint(kTile, [&](double u, double v) {
        // The min keeps the tile index in 0..3 even if u or v reached 1.
        const int tx = std::min(kCount - 1, static_cast<int>(u * kCount)), ty = std::min(kCount - 1, static_cast<int>(v * kCount));
        const double fx = u * kCount - tx, fy = v * kCount - ty;
        // Distance to the nearest tile border in tile units, then grout fully dark below 0.015 and
        // gone by 0.035. Example: fx = 0.02 gives smoothstep 0.15625, so grout weight 0.84.
        const double edge = std::min({fx, fy, 1 - fx, 1 - fy});
        const double grout = 1 - smoothstep(0.015, 0.035, edge);
        // The bevel darkens stone by up to 10% in the band just inside the grout, from edge 0.035
        // to 0.08.
        const double bevel = smoothstep(0.035, 0.08, edge);
        Colour stone = scaled(mix(rgb(150, 146, 138), rgb(186, 180, 168), n.fractal(u * 10, v * 10, 4, 0.5, 10)),
                              shade[static_cast<std::size_t>(ty * kCount + tx)] * (0.9 + 0.1 * bevel));
        stone = scaled(stone, 0.95 + 0.08 * speck.at(u * 200, v * 200, 200));
        return mix(stone, rgb(70, 66, 60), grout);
    });
}

Picture earth() {
    const Noise n(41), cracks(42);
    return paint(kTile, [&](double u, double v) {
        const double broad = n.fractal(u * 6, v * 6, 5, 0.55, 6);
        // Distance of the noise from its middle value; it is near zero only where the noise
        // crosses 0.5, which draws thin winding crack lines.
        const double c1 = std::abs(cracks.fractal(u * 8, v * 8, 3, 0.5, 8) - 0.5);
        Colour c = mix(rgb(150, 84, 52), rgb(196, 122, 76), broad);
        // Cracks darken up to 80% where c1 is below 0.025.
        c = mix(c, rgb(92, 48, 30), (1 - smoothstep(0.0, 0.025, c1)) * 0.8);
        return scaled(c, 0.92 + 0.12 * n.at(u * 128, v * 128, 128));
    });
}

// ---- materials ---------------------------------------------------------------

Picture stone() {
    const Noise n(51), speck(52);
    return paint(kTile, [&](double u, double v) {
        // Blocks in courses, each course shifted by half a block.
        const int course = static_cast<int>(v * 4);
        const double shifted = u * 2 + (course % 2) * 0.5;
        const double fx = shifted - std::floor(shifted), fy = v * 4 - course;
        // A block is 0.5 of the tile wide but 0.25 high, so fx is doubled to measure both
        // distances in the same units and keep joints equally thick.
        const double edge = std::min({fx * 2, (1 - fx) * 2, fy, 1 - fy});
        const double joint = 1 - smoothstep(0.03, 0.07, edge);
        Colour c = mix(rgb(128, 124, 116), rgb(172, 166, 152), n.fractal(u * 8, v * 8, 5, 0.55, 8));
        c = scaled(c, 0.92 + 0.12 * speck.at(u * 180, v * 180, 180));
        return mix(c, rgb(64, 60, 56), joint);
    });
}

Picture brick() {
    const Noise n(61);
    Random r(62);
    std::array<double, 64> shade{};
    for (double& s : shade) s = r.range(0.8, 1.1);
    return paint(kTile, [&](double u, double v) {
        // Eight rows of four bricks; as in stone, fx is doubled because a brick is twice as wide
        // as it is tall.
        const int row = static_cast<int>(v * 8);
        const double shifted = u * 4 + (row % 2) * 0.5;
        const int col = static_cast<int>(std::floor(shifted));
        const double fx = shifted - col, fy = v * 8 - row;
        const double edge = std::min({fx * 2, (1 - fx) * 2, fy, 1 - fy});
        const double mortar = 1 - smoothstep(0.05, 0.1, edge);
        // Shade table index row * 8 + column; rows run 0..7 and shifted rows reach column 4, so &
        // 7 and & 63 keep the index inside the 64 entries.
        const double k = shade[static_cast<std::size_t>((row * 8 + (col & 7)) & 63)];
        Colour c = scaled(mix(rgb(140, 60, 40), rgb(176, 86, 56), n.fractal(u * 16, v * 16, 3, 0.5, 16)), k);
        return mix(c, rgb(170, 160, 146), mortar);
    });
}

Picture wood() {
    const Noise n(71), grain(72);
    return paint(kTile, [&](double u, double v) {
        // Four planks across u; the gap darkens within 0.02..0.05 of each plank's side.
        const int plank = static_cast<int>(u * 4);
        const double fx = u * 4 - plank;
        const double gap = 1 - smoothstep(0.02, 0.05, std::min(fx, 1 - fx));
        // Rings are a sine over the plank width, bent by grain noise; adding plank to x makes each
        // plank sample a different stretch of noise.
        const double rings = 0.5 + 0.5 * std::sin(2 * kPi * (fx * 3 + 6 * grain.fractal(u * 2 + plank, v * 2, 3, 0.5, 2)));
        Colour c = mix(rgb(120, 84, 52), rgb(168, 126, 84), rings * 0.7 + 0.3 * n.fractal(u * 8, v * 8, 3, 0.5, 8));
        // plank % 3 gives brightness 0.9, 0.96 or 1.02, so neighbouring planks differ.
        c = scaled(c, 0.9 + 0.06 * (plank % 3));
        return mix(c, rgb(50, 34, 22), gap);
    });
}

Picture rock() {
    const Noise n(81), strata(82);
    return paint(kTile, [&](double u, double v) {
        const double broad = n.fractal(u * 6, v * 6, 6, 0.6, 6);
        const double layer = 0.5 + 0.5 * std::sin(2 * kPi * (v * 6 + 0.8 * strata.fractal(u * 3, v * 3, 3, 0.5, 3)));
        Colour c = mix(rgb(110, 100, 92), rgb(168, 150, 132), broad);
        c = mix(c, rgb(136, 104, 84), layer * 0.35);
        // A second sample of the same noise n, shifted by whole cells (3, 7) so it stays tileable
        // at period 12 yet differs from broad; lines within 0.02 of the middle darken up to 70%.
        const double crack = std::abs(n.fractal(u * 12 + 3, v * 12 + 7, 2, 0.5, 12) - 0.5);
        return mix(c, rgb(60, 52, 46), (1 - smoothstep(0.0, 0.02, crack)) * 0.7);
    });
}

Picture hedge() {
    const Noise n(91), leaves(92);
    return paint(kTile, [&](double u, double v) {
        // Leaf clumps at 32 per tile, tinted by broad noise; clumps above 0.78 get a light green
        // highlight of up to half strength.
        const double clump = leaves.fractal(u * 32, v * 32, 3, 0.55, 32);
        const double broad = n.fractal(u * 6, v * 6, 3, 0.5, 6);
        Colour c = mix(rgb(24, 58, 22), rgb(72, 124, 46), clump);
        c = scaled(c, 0.8 + 0.35 * broad);
        return mix(c, rgb(120, 170, 70), smoothstep(0.78, 0.92, clump) * 0.5);
    });
}

Picture water() {
    const Noise n(101), ripple(102);
    return paint(kTile, [&](double u, double v) {
        // Two samples of one ripple field, offset by whole cells so both still wrap at period 6.
        const double a = ripple.fractal(u * 6, v * 6, 4, 0.5, 6);
        const double b = ripple.fractal(u * 6 + 17, v * 6 + 5, 4, 0.5, 6);
        // Bright threads where two wave fields cross: the caustics of shallow water.
        const double caustic = std::pow(1 - std::abs(a - b) * 4, 6);
        Colour c = mix(rgb(24, 92, 120), rgb(52, 150, 170), n.fractal(u * 4, v * 4, 3, 0.5, 4));
        return mix(c, rgb(200, 240, 240), clamp01(caustic) * 0.55);
    });
}

// ---- light maps ----------------------------------------------------------------

// World position of a light map pixel; the floor's texture coordinates run
// from (-half, +half) at the top left to (+half, -half).
std::array<double, 2> worldOf(double u, double v) {
    // Returns {x, z}: u = 0, v = 0 gives (-2000, 2000), u = 0.5, v = 0.5 gives the centre (0, 0).
    return {-kFloorHalf + u * 2 * kFloorHalf, kFloorHalf - v * 2 * kFloorHalf};
}

Picture lightMap(const SceneSpec& s) {
    // Only Courtyard is lit as night, with light falling off from the lamp; other styles start
    // fully lit at 1.0.
    const bool night = s.style == Style::Courtyard;
    const double lx = s.lightPos[0], lz = s.lightPos[2];
    // At least 1, so a light straight above the centre (lx = lz = 0, the default) divides safely
    // and simply casts no offset.
    const double lightLength = std::max(1.0, std::hypot(lx, lz));
    const Noise n(static_cast<std::uint32_t>(200 + s.number));
    return paint(kLightMap, [&](double u, double v) {
        const auto [x, z] = worldOf(u, v);
        const double r = std::hypot(x, z);
        // Darker under the wall and beyond it.
        const double wall = smoothstep(s.wallRadius - 160, s.wallRadius + 20, r);
        // At night, full brightness within 150 of the light's ground position, fading to 0.55
        // beyond 1000.
        double light = night ? 0.55 + 0.45 * (1 - smoothstep(150, 1000, std::hypot(x - lx, z - lz))) : 1.0;
        light *= 1 - 0.3 * wall;
        // Soft shadows of what stands on the field, cast away from the light.
        for (const Obstacle& o : s.obstacles) {
            // The shadow's centre sits 0.8 of the obstacle's radius away from the light. Example:
            // light at lx = 300, lz = 400 (length 500), obstacle of radius 50 at the origin gives
            // a centre at (-24, -32).
            const double sx = o.x - lx / lightLength * o.radius * 0.8, sz = o.z - lz / lightLength * o.radius * 0.8;
            const double d = std::hypot(x - sx, z - sz);
            // Each obstacle multiplies light by up to 0.55 within 0.6 radii of its shadow centre,
            // with no effect past 1.6 radii; overlapping shadows compound.
            light *= 1 - 0.45 * (1 - smoothstep(o.radius * 0.6, o.radius * 1.6, d));
        }
        // No period is passed, because the light map covers the floor once and never tiles.
        light *= 0.94 + 0.06 * n.fractal(u * 8, v * 8, 3);
        const Colour tint = night ? rgb(255, 230, 190) : rgb(255, 252, 244);
        // The tint colour carries the light level, warm at night and near white by day.
        return scaled(tint, clamp01(light));
    });
}

// ---- skies -----------------------------------------------------------------------

struct SkyLook {
    // Zenith-to-horizon gradient colours, and the colour used below the horizon when there are no
    // hills.
    Colour zenith, horizon, ground;
    // clouds also sets the density threshold: cover begins where density exceeds 1 - clouds.
    double clouds;  // cover 0..1
    Colour cloud;
    // Turns on both the stars and the moon.
    bool stars = false;
    bool sun = false;
    Colour sunColour;
    Colour hills;  // distant silhouette
    // Height of the far ridge as the y of a unit direction; 0 means no hills and a ground colour
    // below the horizon.
    double hillHeight;
};

// Field order in each literal: zenith, horizon, ground, clouds, cloud, stars, sun, sunColour,
// hills, hillHeight. Beach alone has hillHeight 0, so only its lower half shows the ground colour.
SkyLook lookOf(const SceneSpec& s) {
    switch (s.style) {
    case Style::Garden:
        return {rgb(46, 104, 196), rgb(176, 210, 236), rgb(70, 104, 60), 0.55, rgb(255, 255, 255), false, false, {},
                rgb(66, 112, 72), 0.2};
    case Style::Beach:
        return {rgb(30, 110, 210), rgb(200, 226, 240), rgb(30, 96, 140), 0.3, rgb(255, 250, 244), false, true,
                rgb(255, 244, 210), rgb(40, 110, 150), 0.0};
    case Style::Courtyard:
        return {rgb(6, 10, 32), rgb(36, 48, 92), rgb(16, 18, 30), 0.25, rgb(70, 78, 110), true, false, {},
                rgb(14, 16, 28), 0.14};
    case Style::Canyon:
        return {rgb(64, 86, 150), rgb(250, 176, 120), rgb(120, 64, 40), 0.2, rgb(255, 206, 170), false, true,
                rgb(255, 226, 170), rgb(150, 72, 44), 0.24};
    }
    return {};
}

Colour skyColour(const SkyLook& look, const V3& d, const V3& sunDir, const Noise& cloudNoise, const Noise& hillNoise,
                 const Noise& starNoise) {
    // d is unit length, so y is the sine of the elevation.
    const double y = d[1];
    const double azimuth = std::atan2(d[2], d[0]);
    // Around the horizon once: the noise wraps so that no seam shows behind.
    const double around = (azimuth / (2 * kPi) + 0.5) * 8;
    // Without hills, below the horizon fades to the ground colour over the first 0.06 of downward
    // y.
    if (y < 0 && look.hillHeight <= 0) return mix(look.horizon, look.ground, smoothstep(0.0, 0.06, -y));
    if (look.hillHeight > 0) {
        const double grain = 0.88 + 0.24 * hillNoise.fractal(around * 12, y * 90, 3, 0.5, 96);
        // The near ridge lies at 0.25..1 times 0.55 of hillHeight, the far ridge at 0.4..1 times
        // it. For Garden (0.2) that is 0.0275..0.11 and 0.08..0.2.
        const double nearRidge = look.hillHeight * 0.55 * (0.25 + 0.75 * hillNoise.fractal(around * 1.5 + 3, 7.5, 4, 0.5, 12));
        const double farRidge = look.hillHeight * (0.4 + 0.6 * hillNoise.fractal(around, 2.5, 4, 0.5, 8));
        // Layers of rock or earth run along the hills.
        const double strata = 0.92 + 0.08 * std::sin(y * 160 + 3 * hillNoise.at(around * 6, y * 20, 48));
        // Everything under the near ridge, including all of y < 0, is near hill at 78% brightness,
        // so with hills the ground colour is never used.
        if (y < nearRidge) return scaled(look.hills, 0.78 * grain * strata);
        // The far hills fade into the haze of the horizon.
        if (y < farRidge) return mix(scaled(look.hills, grain), look.horizon, 0.45 + 0.25 * (y / farRidge));
    }
    // The 0.6 power lifts the curve so the zenith colour reaches lower; y = 0.5 gives 0.5^0.6,
    // about 0.66.
    Colour c = mix(look.horizon, look.zenith, std::pow(smoothstep(0.0, 1.0, y), 0.6));
    if (look.stars) {
        // Stars appear where the noise exceeds 0.985 and more than 0.08 above the horizon,
        // brightening from nothing at 0.985 to full at 1.
        const double s = starNoise.at(around * 22, y * 300, 176);
        if (s > 0.985 && y > 0.08) c = mix(c, rgb(255, 255, 240), (s - 0.985) / 0.015);
        // The moon.
        const V3 moon = normalised({-0.4f, 0.55f, 0.7f});
        const double m = dot(d, moon);
        if (m > 0.9994) c = mix(c, rgb(236, 236, 220), smoothstep(0.9994, 0.99965, m));
        else c = mix(c, rgb(60, 70, 110), smoothstep(0.995, 0.9994, m) * 0.5);
    }
    if (look.clouds > 0 && y > 0.01) {
        // Clouds on a plane above: near the horizon they crowd and thin out.
        const double px = d[0] / y * 0.8, pz = d[2] / y * 0.8;
        const double density = cloudNoise.fractal(px + 20, pz + 20, 5, 0.55);
        // For Garden (clouds 0.55) cover starts at density 0.45 and is full by 0.7, and fades out
        // below y 0.12.
        const double cover = smoothstep(1 - look.clouds, 1 - look.clouds + 0.25, density) * smoothstep(0.01, 0.12, y);
        // Shade varies each cloud's colour between 80% and 100%.
        const double shade = 0.8 + 0.2 * cloudNoise.at(px * 4 + 3, pz * 4 + 3);
        c = mix(c, scaled(look.cloud, shade), cover * 0.9);
    }
    if (look.sun) {
        const double a = dot(d, sunDir);
        // A wide glow adds up to 45% within dot 0.97 and a sharp disc adds the other 55% between
        // 0.9985 and 0.9992, for the full sun colour at its centre.
        c = mix(c, look.sunColour, smoothstep(0.97, 1.0, a) * 0.45 + smoothstep(0.9985, 0.9992, a) * 0.55);
    }
    return c;
}

Picture sky(const SceneSpec& s) {
    const SkyLook look = lookOf(s);
    // Uses sunPos only when lens is set, otherwise straight up; skyColourOf repeats this so
    // previews match the texture.
    const V3 sunDir = s.lens ? normalised(s.sunPos) : V3{0, 1, 0};
    // Sky noise seeds are 300, 400 and 500 plus the scene number, distinct from the light map's
    // 200 plus the number.
    const Noise clouds(static_cast<std::uint32_t>(300 + s.number)), hills(static_cast<std::uint32_t>(400 + s.number)),
        stars(static_cast<std::uint32_t>(500 + s.number));
    // Cells 6 and 7 belong to no face and stay opaque black.
    Picture p(4 * kSkyCell, 2 * kSkyCell, {0, 0, 0, 1});
    for (const SkyFace& f : skyFaces()) {
        // Cell index to pixel origin: cell 5 gives (256, 256).
        const int cx = (f.cell % 4) * kSkyCell, cy = (f.cell / 4) * kSkyCell;
        for (int j = 0; j < kSkyCell; ++j)
            for (int i = 0; i < kSkyCell; ++i) {
                // fu and fv run 0..2 across the cell at pixel centres; with the face's corner on
                // the unit cube and unit right and down axes, the sum sweeps the whole face from
                // -1 to 1.
                const float fu = (static_cast<float>(i) + 0.5f) / kSkyCell * 2, fv = (static_cast<float>(j) + 0.5f) / kSkyCell * 2;
                const V3 d = normalised(f.topLeft + f.right * fu + f.down * fv);
                p.at(cx + i, cy + j) = skyColour(look, d, sunDir, clouds, hills, stars);
            }
    }
    return p;
}

}  // namespace

// Each face starts at a cube corner and steps 2 units along unit right and down axes, seen from
// inside; cells 0..5 follow the order of the list, and skyModel and sky both build from this
// table.
const std::array<SkyFace, 6>& skyFaces() {
    static const std::array<SkyFace, 6> faces = {{
        {{-1, 1, 1}, {1, 0, 0}, {0, -1, 0}, 0},    // ahead (+z)
        {{1, 1, 1}, {0, 0, -1}, {0, -1, 0}, 1},    // right (+x)
        {{1, 1, -1}, {-1, 0, 0}, {0, -1, 0}, 2},   // behind (-z)
        {{-1, 1, -1}, {0, 0, 1}, {0, -1, 0}, 3},   // left (-x)
        {{-1, 1, -1}, {1, 0, 0}, {0, 0, 1}, 4},    // above
        {{-1, -1, 1}, {1, 0, 0}, {0, 0, -1}, 5},   // below
    }};
    return faces;
}

std::array<float, 4> skyCellUv(int cell) {
    // Example, cell 1: x0 = 256, y0 = 0, so u0 = 256.5/1024, v0 = 0.5/512, u1 = 511.5/1024, v1 =
    // 255.5/512.
    constexpr float w = 4 * kSkyCell, h = 2 * kSkyCell;
    const float x0 = static_cast<float>((cell % 4) * kSkyCell), y0 = static_cast<float>((cell / 4) * kSkyCell);
    return {(x0 + 0.5f) / w, (y0 + 0.5f) / h, (x0 + kSkyCell - 0.5f) / w, (y0 + kSkyCell - 0.5f) / h};
}

namespace {
// File names that scene models refer to (stone.jpg, hedge.jpg and so on), each with its generator;
// the list's order is the write order.
const std::vector<std::pair<std::string, Picture (*)()>>& textureMakers() {
    static const std::vector<std::pair<std::string, Picture (*)()>> makers = {
        {"grass.jpg", grass}, {"sand.jpg", sand},   {"tiles.jpg", tiles}, {"earth.jpg", earth},
        {"stone.jpg", stone}, {"brick.jpg", brick}, {"wood.jpg", wood},   {"rock.jpg", rock},
        {"hedge.jpg", hedge}, {"water.jpg", water}};
    return makers;
}
}  // namespace

// A linear search of the makers; a name that is not in the list goes to fail.
Picture sceneTexture(const std::string& file) {
    for (const auto& [name, make] : textureMakers())
        if (name == file) return make();
    fail("no scene texture named " + file);
}

Picture lightMapOf(const SceneSpec& scene) { return lightMap(scene); }

// Same setup as sky(), so a preview's colour in any direction matches the atlas; the direction is
// normalised here, so callers may pass any length.
Colour skyColourOf(const SceneSpec& scene, V3 direction) {
    const SkyLook look = lookOf(scene);
    const V3 sunDir = scene.lens ? normalised(scene.sunPos) : V3{0, 1, 0};
    const Noise clouds(static_cast<std::uint32_t>(300 + scene.number)), hills(static_cast<std::uint32_t>(400 + scene.number)),
        stars(static_cast<std::uint32_t>(500 + scene.number));
    return skyColour(look, normalised(direction), sunDir, clouds, hills, stars);
}

// Shared ground and material textures are written once, then each scene's light map and sky under
// the file names its spec gives; every picture is regenerated on each call.
void makeSceneTextures(DataFolder& out) {
    for (const auto& [name, make] : textureMakers()) save(out, name, make(), PictureFile::Jpeg);
    for (const SceneSpec& s : sceneSpecs()) {
        save(out, s.lightMap, lightMap(s), PictureFile::Jpeg);
        save(out, s.skyTexture, sky(s), PictureFile::Jpeg);
    }
}

}  // namespace assets
