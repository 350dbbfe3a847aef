/*
 * Picks the pixel format for each kind of texture canvas from a candidate list, scoring candidates
 * by their colour or alpha bit counts, and rounds texture sides to powers of two.
 * chooseTextureFormats runs choose once per kind and variant to fill a table. textureFormatFor
 * then maps a canvas's flags onto that table, so the table must be built before any lookup.
 */
#include "platform/render/texture_formats.hpp"

#include <array>
#include <algorithm>
#include <bit>

#include "platform/graphics/canvas.hpp"

namespace trelm {

namespace {

// Order decides ties of score and depth: a later candidate replaces the best only when strictly
// better, so the earlier one is kept.
const std::array<PixelFormat, 6> kCandidates = {
    PixelFormat::rgb565(),
    PixelFormat(16, 0x8000, 0x7C00, 0x03E0, 0x001F),  // 1-5-5-5
    PixelFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F),  // 4-4-4-4
    PixelFormat::rgb888(),
    PixelFormat::xrgb8888(),
    PixelFormat::argb8888(),
};

int colourBits(const PixelFormat& f) {
    return std::popcount(f.mask(PixelFormat::R) | f.mask(PixelFormat::G) | f.mask(PixelFormat::B));
}

int alphaBits(const PixelFormat& f) { return std::popcount(f.mask(PixelFormat::A)); }

enum class Kind { Colour, Alpha, ColourAlpha, Masked };

// The score of a candidate for a kind; -1 when it does not qualify.
int score(Kind kind, const PixelFormat& f) {
    switch (kind) {
        case Kind::Colour: return colourBits(f);
        case Kind::Alpha: return alphaBits(f);
        case Kind::ColourAlpha: return alphaBits(f) > 0 && colourBits(f) > 0 ? alphaBits(f) : -1;
        case Kind::Masked: return alphaBits(f) > 0 && colourBits(f) > 0 ? colourBits(f) : -1;
    }
    return -1;
}

// A 16-bit format with 8 alpha bits is the colour-and-alpha choice of last resort.
bool lastResort(Kind kind, const PixelFormat& f) { return kind == Kind::ColourAlpha && f.depth() == 16 && alphaBits(f) == 8; }

// Widens the depth limit from the display depth in steps of 8 up to 32; the first variant stops at
// the first limit that yields a candidate, the second keeps searching. For example, ColourAlpha at
// depth 16 weighs 1-5-5-5 (score 1) against 4-4-4-4 (score 4) and takes 4-4-4-4.
PixelFormat choose(Kind kind, bool second, int displayDepth, const PixelFormat& displayFormat,
                   std::span<const PixelFormat> candidates) {
    const PixelFormat* best = nullptr;
    const PixelFormat* fallback = nullptr;
    int bestScore = -1;
    for (int limit = displayDepth; limit <= 32; limit += 8) {
        for (const PixelFormat& f : candidates) {
            if (f.depth() > limit) continue;
            const int s = score(kind, f);
            if (s < 0) continue;
            // Set aside rather than ranked, so any other qualifying candidate beats it at any
            // depth.
            if (lastResort(kind, f)) {
                if (!fallback) fallback = &f;
                continue;
            }
            if (!best || s > bestScore || (s == bestScore && f.depth() < best->depth())) {
                best = &f;
                bestScore = s;
            }
        }
        if (best && !second) break;
    }
    // With no candidate at all, the display format stands in.
    if (!best) best = fallback;
    return best ? *best : displayFormat;
}

}  // namespace

std::span<const PixelFormat> textureFormatCandidates() { return kCandidates; }

TextureFormats chooseTextureFormats(int displayDepth, const PixelFormat& displayFormat,
                                    std::span<const PixelFormat> candidates) {
    TextureFormats t;
    for (int v = 0; v < 2; ++v) {
        // Deeper displays skip the search entirely.
        if (displayDepth > 32) {
            t.colour[v] = t.alpha[v] = t.colourAlpha[v] = t.masked[v] = displayFormat;
            continue;
        }
        const bool second = v == 1;
        t.colour[v] = choose(Kind::Colour, second, displayDepth, displayFormat, candidates);
        t.alpha[v] = choose(Kind::Alpha, second, displayDepth, displayFormat, candidates);
        t.colourAlpha[v] = choose(Kind::ColourAlpha, second, displayDepth, displayFormat, candidates);
        t.masked[v] = choose(Kind::Masked, second, displayDepth, displayFormat, candidates);
    }
    return t;
}

// Masked overrides every other flag; colour with alpha selects colour-and-alpha; no kind flag
// yields the display format.
PixelFormat textureFormatFor(const TextureFormats& formats, int flags, const PixelFormat& displayFormat) {
    const int v = (flags & kCanvasSecondFormat) ? 1 : 0;
    if (flags & kCanvasMasked) return formats.masked[v];
    if (flags & kCanvasColour) return (flags & kCanvasAlpha) ? formats.colourAlpha[v] : formats.colour[v];
    if (flags & kCanvasAlpha) return formats.alpha[v];
    return displayFormat;
}

void adaptTextureSize(int& width, int& height, int maxSize) {
    if (maxSize <= 0) {
        width = height = 256;
        return;
    }
    // Doubles from 1 until reaching the side or maxSize: a side of 300 becomes 512 under maxSize
    // 1024 but 256 under 256, and a side of 0 or less gives 1.
    auto adapt = [maxSize](int side) {
        int p = 1;
        while (p < side && p < maxSize) p *= 2;
        return std::min(p, maxSize);
    };
    width = adapt(width);
    height = adapt(height);
}

}  // namespace trelm
