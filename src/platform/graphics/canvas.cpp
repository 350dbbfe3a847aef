/*
 * A canvas holds one face of pixels, or six for a cube map, in a vector shared with canvases made
 * by the SharePixels constructor. Drawing calls take coordinates relative to the origin, clip them
 * to the viewport, write native pixels and then call damage. damage counts the change and, if a
 * collision bit mask has been built, recomputes the mask for that area. lock and unlock nest: the
 * outermost lock syncs pixels and the outermost unlock recomputes the mask after changes. While
 * recording, writes are also marked per pixel and per tile, so writtenRects can report which
 * regions changed.
 */
#include "platform/graphics/canvas.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/runtime_error.hpp"

namespace trelm {

// Brings a 64-bit coordinate into ±IntRect::kFar before it is narrowed to int.
int farClamped(std::int64_t v) { return static_cast<int>(std::clamp(v, -IntRect::kFar, IntRect::kFar)); }

// The far edges are summed in 64 bits before clamping. A negative size gives x1 < x0, an empty
// rectangle. Example: x 10 with width -5 gives x0 10 and x1 5.
IntRect IntRect::sized(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    return {farClamped(x), farClamped(y), farClamped(x + width), farClamped(y + height)};
}

IntRect IntRect::intersect(const IntRect& o) const {
    IntRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    // An empty overlap collapses to zero size at its top-left, so width and height never go
    // negative. Example: {0,0,10,10} with {20,0,30,10} gives {20,0,10,10}, returned as
    // {20,0,20,0}.
    if (r.empty()) return {r.x0, r.y0, r.x0, r.y0};
    return r;
}

namespace {

// Native pixels of `count` pixels equal to `key` are left out; the rest copied.
void copyMasked32(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint32_t key) {
    // Handles four pixels per step with SSE2, then any remaining 0 to 3 pixels one at a time.
    int i = 0;
    const __m128i k = _mm_set1_epi32(static_cast<int>(key));
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // The comparison gives each lane all ones or all zeros, so the and/andnot pair below
        // chooses the old destination or the source whole.
        const __m128i keep = _mm_cmpeq_epi32(s, k);  // all ones where the destination stays
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s)));
    }
    for (; i < count; ++i)
        if (src[i] != key) dst[i] = src[i];
}

// A row's bytes; sizes whose rows, or whole pixel store, would not fit the
// ints that address them cannot be made, like memory that is not there.
int checkedPitch(int width, int height, int bytesPerPixel) {
    // Negative sizes count as 0. Example: 100000 × 100000 at 4 bytes has a 400000-byte row, which
    // fits, but a 4e10-byte total, which does not, so bad_alloc is thrown.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int64_t pitch = static_cast<std::int64_t>(std::max(width, 0)) * bytesPerPixel;
    // Both the row and the whole face must fit in an int32.
    if (pitch > kMax || pitch * std::max(height, 0) > kMax) throw std::bad_alloc();
    return static_cast<int>(pitch);
}

}  // namespace

bool frameSetFits(int width, int height, int frames) {
    constexpr int kMaxFrames = 65536;
    if (width <= 0 || height <= 0 || frames <= 0 || frames > kMaxFrames) return false;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Frames are counted at 4 bytes per pixel. Example: 1024 × 1024 is 4194304 bytes per frame, so
    // 511 frames fit and 512 reach 2^31, which does not.
    const std::int64_t pixels = std::int64_t{width} * height;  // below 2^62
    return pixels <= kMax / 4 && pixels * 4 * frames <= kMax;
}

Canvas::Canvas(int width, int height, const PixelFormat& format, int flags)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      format_(format),
      flags_(flags),
      pitch_(checkedPitch(width, height, format.bytesPerPixel())),
      maskWords_((width_ + 31) / 32 + 1),
      viewport_{0, 0, width_, height_} {
    const std::size_t bytes = static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height_);
    // Six faces for a cube map, otherwise one, each zero-filled.
    faces_ = std::make_shared<std::vector<std::vector<std::uint8_t>>>((flags & kCanvasCubeMap) ? 6 : 1);
    for (auto& face : *faces_) face.assign(bytes, 0);
    // Drawing starts in opaque white and cls clears to opaque black.
    colorNative_ = format_.toNative(0xFFFFFFFFu);
    clsNative_ = format_.toNative(0xFF000000u);
}

// Shares the pixel storage but not the view: viewport, colours and the other fields start fresh.
Canvas::Canvas(Canvas& other, SharePixels)
    : width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      flags_(other.flags_),
      pitch_(other.pitch_),
      faces_(other.faces_),
      maskWords_(other.maskWords_),
      viewport_{0, 0, width_, height_} {
    colorNative_ = format_.toNative(0xFFFFFFFFu);
    clsNative_ = format_.toNative(0xFF000000u);
}

Canvas::~Canvas() = default;

void Canvas::setViewport(int x, int y, int width, int height) {
    // The viewport never leaves the canvas. Example: (-10, -10, 50, 50) on a 100 × 100 canvas
    // becomes {0, 0, 40, 40}.
    viewport_ = IntRect::sized(x, y, width, height).intersect(bounds());
}

// Alpha is forced opaque whatever the caller passes.
void Canvas::setColor(std::uint32_t argb) { colorNative_ = format_.toNative(argb | 0xFF000000u); }

std::uint32_t Canvas::color() const { return format_.toArgb(colorNative_); }

// ---- block operations ---------------------------------------------------------

void Canvas::fill(const IntRect& r, std::uint32_t native) {
    prepareWrite();
    // prepareWrite runs before this check, so it is reached even for an empty rectangle.
    if (r.empty()) return;
    if (recording_) markWritten(r);
    const int bpp = format_.bytesPerPixel();
    for (int y = r.y0; y < r.y1; ++y) {
        std::uint8_t* p = row(y) + static_cast<std::ptrdiff_t>(r.x0) * bpp;
        // Four-byte pixels are filled as whole words; other sizes go through writeNative one pixel
        // at a time.
        if (bpp == 4) {
            std::fill_n(reinterpret_cast<std::uint32_t*>(p), r.width(), native);
        } else {
            for (int x = r.x0; x < r.x1; ++x, p += bpp) format_.writeNative(p, native);
        }
    }
}

// The clipping used by every shape; `fill` itself does not clip.
void Canvas::fillClipped(IntRect r, std::uint32_t native) { fill(r.intersect(viewport_), native); }

void Canvas::cls() {
    // Clears the viewport only, ignoring the origin.
    fill(viewport_, clsNative_);
    damage(viewport_);
}

void Canvas::plot(int px, int py) {
    // The origin is added in 64 bits and clamped, so a far-off point cannot overflow into the
    // viewport.
    const int x = farClamped(std::int64_t{px} + origin_.x), y = farClamped(std::int64_t{py} + origin_.y);
    if (!viewport_.contains(x, y)) return;
    const IntRect r{x, y, x + 1, y + 1};
    fill(r, colorNative_);
    damage(r);
}

// Clips the line to the viewport by outcodes, then draws it with an integer error term. Example: a
// viewport with x in 0..99 and a line from (-10,50) to (90,50): the first end has code 8, so with
// dy 0 it moves to (0,50), and the line is drawn from (0,50) to (90,50).
void Canvas::line(int ax, int ay, int bx, int by) {
    if (viewport_.empty()) return;
    // Clipped wide: ends up to 2^32 apart, and a product of two such spans.
    using Wide = __int128;
    std::int64_t x1 = std::int64_t{ax} + origin_.x, y1 = std::int64_t{ay} + origin_.y;
    std::int64_t x2 = std::int64_t{bx} + origin_.x, y2 = std::int64_t{by} + origin_.y;
    // These are the last pixels inside the viewport, so a clipped end lands on a pixel that can be
    // drawn.
    const std::int64_t L = viewport_.x0, R = viewport_.x1 - 1, T = viewport_.y0, B = viewport_.y1 - 1;
    // Bit 1 is below the viewport, 2 above, 4 to the right and 8 to the left.
    auto code = [&](std::int64_t x, std::int64_t y) {
        return (y > B ? 1 : 0) | (y < T ? 2 : 0) | (x > R ? 4 : 0) | (x < L ? 8 : 0);
    };
    for (;;) {
        const int c1 = code(x1, y1), c2 = code(x2, y2);
        // Both ends are inside, so clipping is done.
        if (!(c1 | c2)) break;
        // Both ends lie past the same edge, so no part of the line can show.
        if (c1 & c2) return;
        const Wide dx = x2 - x1, dy = y2 - y1;
        // The first end is moved while it is outside, then the second. Each pass moves one end
        // onto one edge.
        const bool first = c1 != 0;
        std::int64_t& x = first ? x1 : x2;
        std::int64_t& y = first ? y1 : y2;
        const int c = first ? c1 : c2;
        // Bits in the order 1, 2, 4, 8; a bit is only set where its delta is not 0.
        if (c & 1) {
            // The products are __int128, because a span near 2^32 times another overflows 64 bits.
            x += static_cast<std::int64_t>((B - y) * dx / dy);
            y = B;
        } else if (c & 2) {
            x += static_cast<std::int64_t>((T - y) * dx / dy);
            y = T;
        } else if (c & 4) {
            y += static_cast<std::int64_t>((R - x) * dy / dx);
            x = R;
        } else {
            y += static_cast<std::int64_t>((L - x) * dy / dx);
            x = L;
        }
    }
    prepareWrite();
    const int bpp = format_.bytesPerPixel();
    // Each pixel is marked for the overlay and counted, because a line does not call damage.
    auto put = [&](int x, int y) {
        format_.writeNative(row(y) + static_cast<std::ptrdiff_t>(x) * bpp, colorNative_);
        if (recording_) markWritten(x, y);
        ++modCount_;
    };
    // A line that clips or starts as a single point draws that one pixel.
    if (x1 == x2 && y1 == y2) {
        put(static_cast<int>(x1), static_cast<int>(y1));
    } else {
        // Both ends now lie in the viewport.
        const int dx = static_cast<int>(x2 - x1), dy = static_cast<int>(y2 - y1);
        // The steps sx and sy are ±1. The longer axis drives the loop and the other axis steps
        // whenever the error reaches 0.
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const int ax = std::abs(dx), ay = std::abs(dy);
        int x = static_cast<int>(x1), y = static_cast<int>(y1);
        // Example: (0,0) to (4,2) gives ax 4, ay 2 and a starting error of -4, and draws (0,0),
        // (1,1), (2,1), (3,2), (4,2).
        if (ax > ay) {
            int error = -ax;
            for (int i = 0; i <= ax; ++i) {
                put(x, y);
                x += sx;
                error += 2 * ay;
                if (error >= 0) {
                    y += sy;
                    error -= 2 * ax;
                }
            }
        } else {
            int error = -ay;
            for (int i = 0; i <= ay; ++i) {
                put(x, y);
                y += sy;
                error += 2 * ax;
                if (error >= 0) {
                    x += sx;
                    error -= 2 * ay;
                }
            }
        }
    }
    // The mask is recomputed over the whole canvas. While the canvas is locked this waits for
    // unlock, which sees modCount_ changed.
    if (!mask_.empty() && lockDepth_ == 0) computeMask(bounds());
}

void Canvas::rect(int x, int y, int width, int height, bool solid) {
    const IntRect whole = IntRect::sized(std::int64_t{x} + origin_.x, std::int64_t{y} + origin_.y, width, height);
    const IntRect clipped = whole.intersect(viewport_);
    // whole.empty() catches zero or negative sizes; clipped.empty() catches a rectangle that is
    // fully off the viewport.
    if (whole.empty() || clipped.empty()) return;
    if (solid) {
        fill(clipped, colorNative_);
    } else {
        // The outline is four one-pixel bands, each clipped by itself, so sides outside the
        // viewport disappear while the rest still draw.
        fillClipped({whole.x0, whole.y0, whole.x1, whole.y0 + 1}, colorNative_);
        fillClipped({whole.x0, whole.y0, whole.x0 + 1, whole.y1}, colorNative_);
        fillClipped({whole.x1 - 1, whole.y0, whole.x1, whole.y1}, colorNative_);
        fillClipped({whole.x0, whole.y1 - 1, whole.x1, whole.y1}, colorNative_);
    }
    damage(clipped);
}

namespace {

// The edges of an oval's row: [left, right).
struct Span {
    // Half-open: `right` is the first pixel past the span.
    int left, right;
};

// Clamping before floor and the cast keeps huge values within the int range.
int floorFar(float v) {
    constexpr float far = static_cast<float>(IntRect::kFar);
    return static_cast<int>(std::floor(std::clamp(v, -far, far)));
}

// Scales a circle of radius ry by k = width / height. A row outside the oval gets zero half-width,
// and its span is usually empty. Example: a 10 × 10 oval at (0,0) has cx 5.5, cy 4.5 and ry 5; row
// 4 gives d -0.5, half about 4.975 and span [0, 10).
Span ovalSpan(int y, float cx, float cy, float ry, float k) {
    const float d = static_cast<float>(y) - cy;
    const float inside = ry * ry - d * d;
    const float half = std::sqrt(inside > 0.0f ? inside : 0.0f) * k;
    return {floorFar(cx - half), floorFar(cx + half)};
}

}  // namespace

void Canvas::oval(int ox, int oy, int ow, int oh, bool solid) {
    const IntRect whole = IntRect::sized(std::int64_t{ox} + origin_.x, std::int64_t{oy} + origin_.y, ow, oh);
    const IntRect clipped = whole.intersect(viewport_);
    if (whole.empty() || clipped.empty()) return;
    // An oval reaching far outside the canvas is drawn as the one that fits
    // the pulled-in rectangle: only its visible rows differ, and only by
    // rounding.
    const int x = whole.x0, y = whole.y0, width = whole.width(), height = whole.height();
    // Measured from the clamped rectangle, as the comment above explains.
    const float ry = static_cast<float>(height) * 0.5f;
    const float k = static_cast<float>(width) / static_cast<float>(height);
    const float cx = static_cast<float>(x) + static_cast<float>(width) * 0.5f + 0.5f;
    const float cy = static_cast<float>(y) + ry - 0.5f;
    if (solid) {
        for (int row = clipped.y0; row < clipped.y1; ++row) {
            const Span s = ovalSpan(row, cx, cy, ry, k);
            // Empty spans, such as rows where the oval has no width, draw nothing.
            if (s.left < s.right) fillClipped({s.left, row, s.right, row + 1}, colorNative_);
        }
    } else {
        // `top` and `bottom` are the first and last rows of the unclipped oval.
        ovalOutline(clipped, cx, cy, ry, k, y, y + height - 1);
    }
    damage(clipped);
}

// Walks the upper half from its top row down to the middle row, and the lower half from its bottom
// row up to middle + 1. Each row draws from the span's edge to where the previous row's edge was,
// so steep stretches join without gaps. Each side still gets at least one pixel.
void Canvas::ovalOutline(const IntRect& clip, float cx, float cy, float ry, float k, int top, int bottom) {
    const int middle = static_cast<int>(std::floor(cy));
    const int centre = static_cast<int>(cx);  // truncated
    // Edges start at the truncated centre, so the first row draws from each edge in to the centre.
    auto walk = [&](int from, int to, int step) {
        int prevLeft = centre, prevRight = centre;
        for (int row = from; step > 0 ? row <= to : row >= to; row += step) {
            const Span s = ovalSpan(row, cx, cy, ry, k);
            fillClipped({s.left, row, std::max(prevLeft, s.left + 1), row + 1}, colorNative_);
            fillClipped({std::min(prevRight, s.right - 1), row, s.right, row + 1}, colorNative_);
            prevLeft = s.left;
            prevRight = s.right;
        }
    };
    // A half whose end is clipped away starts one row outside the clip, so
    // that the first visible row joins the hidden one.
    const int upperFrom = clip.y0 > top ? clip.y0 - 1 : top;
    // The upper half stops at the middle row or the last visible row, whichever comes first.
    walk(upperFrom, std::min(middle, clip.y1 - 1), 1);
    const int lowerFrom = clip.y1 - 1 < bottom ? clip.y1 : bottom;
    // Stops at middle + 1 so the middle row is drawn once, by the upper half.
    walk(lowerFrom, std::max(middle + 1, clip.y0), -1);
}

// Copies a w × h block from `source` at (sx, sy) so that the source's handle lands on (x, y) plus
// this canvas's origin. A non-solid copy skips source pixels equal to the source's mask colour.
// The destination is clipped to this viewport and the source to its own canvas, each cut moving
// the other side's edge by the same amount.
void Canvas::blit(std::int64_t x, std::int64_t y, const Canvas& sourceConst, int sx, int sy, int w, int h, bool solid) {
    auto& source = const_cast<Canvas&>(sourceConst);
    // Wide until clipped, for any int arguments.
    std::int64_t dx0 = x + origin_.x - source.handle_.x, dy0 = y + origin_.y - source.handle_.y;
    // Example: with the viewport starting at 0, dx0 = -10, w = 30 and sx = 0, clipping moves sx0
    // to 10 and dx0 to 0, so source columns 10..29 land on 0..19.
    std::int64_t dx1 = dx0 + w, dy1 = dy0 + h;
    std::int64_t sx0 = sx, sy0 = sy, sx1 = std::int64_t{sx} + w, sy1 = std::int64_t{sy} + h;
    // Clip the destination to the viewport, moving the source edges with it,
    // then the source to its canvas, moving the destination edges.
    if (dx0 < viewport_.x0) sx0 += viewport_.x0 - dx0, dx0 = viewport_.x0;
    if (dy0 < viewport_.y0) sy0 += viewport_.y0 - dy0, dy0 = viewport_.y0;
    if (dx1 > viewport_.x1) sx1 -= dx1 - viewport_.x1, dx1 = viewport_.x1;
    if (dy1 > viewport_.y1) sy1 -= dy1 - viewport_.y1, dy1 = viewport_.y1;
    if (sx0 < 0) dx0 -= sx0, sx0 = 0;
    if (sy0 < 0) dy0 -= sy0, sy0 = 0;
    if (sx1 > source.width_) dx1 -= sx1 - source.width_, sx1 = source.width_;
    if (sy1 > source.height_) dy1 -= sy1 - source.height_, sy1 = source.height_;
    // Nothing remains once either side clips away.
    if (dx0 >= dx1 || dy0 >= dy1) return;
    const int cw = static_cast<int>(dx1 - dx0), ch = static_cast<int>(dy1 - dy0);
    // For a canvas copying within its own pixels, one sync covers both reading and writing.
    const bool samePixels = source.sharesPixelsWith(*this);
    if (samePixels) {
        syncPixels();  // it reads this canvas too
    } else {
        prepareWrite();
        source.syncPixels();
    }

    const int sb = source.format_.bytesPerPixel(), db = format_.bytesPerPixel();
    const bool sameFormat = source.format_ == format_;
    // The source's mask colour, compared natively, before any conversion.
    const std::uint32_t key = source.maskNative_;
    // Only solid copies from a 32-bit source into an rgb888 canvas take the byte-copy path.
    const bool to24 = solid && source.format_.standard32() && format_ == PixelFormat::rgb888();
    // A whole row of the destination set, for the overlay's record.
    auto markRow = [&](int r) {
        if (recording_) markWritten({static_cast<int>(dx0), static_cast<int>(dy0) + r, static_cast<int>(dx1), static_cast<int>(dy0) + r + 1});
    };
    // Rows run bottom-up when a canvas copies onto itself lower down.
    const bool upward = samePixels && dy0 > sy0;
    // When copying onto the same pixels lower down, rows run bottom-up. Example: rows 0..9 copied
    // to 5..14 would otherwise overwrite rows 5..9 before reading them. memmove handles overlap
    // within a row.
    for (int j = 0; j < ch; ++j) {
        const int r = upward ? ch - 1 - j : j;
        const std::uint8_t* s = source.row(sy0 + r) + static_cast<std::ptrdiff_t>(sx0) * sb;
        std::uint8_t* d = row(dy0 + r) + static_cast<std::ptrdiff_t>(dx0) * db;
        // Same format and solid: whole rows are copied byte for byte.
        if (sameFormat && solid) {
            std::memmove(d, s, static_cast<std::size_t>(cw) * db);
            markRow(r);
        } else if (sameFormat && db == 4 && !samePixels) {
            // The four-pixel masked copy, used only between different pixel stores. The record
            // marks just the pixels it copied.
            copyMasked32(reinterpret_cast<std::uint32_t*>(d), reinterpret_cast<const std::uint32_t*>(s), cw, key);
            if (recording_) markUnmasked(static_cast<int>(dx0), static_cast<int>(dy0) + r, reinterpret_cast<const std::uint32_t*>(s), cw, key);
        } else if (sameFormat) {
            // Masked within one canvas or narrow formats: pixel by pixel, in
            // the direction that never reads a pixel already written.
            const bool backward = samePixels && dy0 == sy0 && dx0 > sx0;
            // A copy to the right on the same row runs from the right end.
            for (int i = 0; i < cw; ++i) {
                const int c = backward ? cw - 1 - i : i;
                const std::uint32_t n = format_.readNative(s + c * sb);
                if (solid || n != key) {
                    format_.writeNative(d + c * db, n);
                    if (recording_) markWritten(static_cast<int>(dx0) + c, static_cast<int>(dy0) + r);
                }
            }
        } else if (source.format_.standard32() && format_.standard32()) {
            // 32-bit ARGB both sides, differing only in having alpha: the
            // conversion is a mask, which the compiler vectorises.
            const std::uint32_t set = source.format_.mask(PixelFormat::A) ? 0 : 0xFF000000u;
            // Example: a source without alpha gets 0xFF000000 set, so its pixels become opaque. A
            // destination without alpha gets the top byte cleared.
            const std::uint32_t keep = format_.mask(PixelFormat::A) ? 0xFFFFFFFFu : 0x00FFFFFFu;
            auto read = [&](int i) {
                std::uint32_t n;
                std::memcpy(&n, s + i * 4, 4);
                return n;
            };
            if (solid) {
                for (int i = 0; i < cw; ++i) {
                    const std::uint32_t n = (read(i) | set) & keep;
                    std::memcpy(d + i * 4, &n, 4);
                }
                markRow(r);
            } else {
                for (int i = 0; i < cw; ++i) {
                    std::uint32_t n = read(i);
                    if (n == key) continue;
                    n = (n | set) & keep;
                    std::memcpy(d + i * 4, &n, 4);
                    if (recording_) markWritten(static_cast<int>(dx0) + i, static_cast<int>(dy0) + r);
                }
            }
        } else if (to24) {
            // Pictures into 24-bit textures: the colour bytes as they are.
            for (int i = 0; i < cw; ++i) std::memcpy(d + i * 3, s + i * 4, 3);
            // Copies the first three bytes of each four-byte pixel.
            markRow(r);
        } else {
            // The general path converts each pixel through ARGB and skips the mask colour unless
            // solid.
            for (int i = 0; i < cw; ++i) {
                const std::uint32_t n = source.format_.readNative(s + i * sb);
                if (!solid && n == key) continue;
                format_.writeNative(d + i * db, format_.toNative(source.format_.toArgb(n)));
                if (recording_) markWritten(static_cast<int>(dx0) + i, static_cast<int>(dy0) + r);
            }
        }
    }
    // The damage covers the whole clipped destination, even pixels a masked copy skipped.
    damage({static_cast<int>(dx0), static_cast<int>(dy0), static_cast<int>(dx1), static_cast<int>(dy1)});
}

// ---- pixels ----------------------------------------------------------------------

bool Canvas::lock() {
    // Only the outermost lock syncs. It records modCount_ so unlock can tell whether anything
    // changed. Every call returns true.
    if (lockDepth_++ == 0) {
        syncPixels();
        lockCount_ = modCount_;
    }
    return true;
}

void Canvas::unlock() {
    if (lockDepth_ == 0) return;
    // Extra unlocks are ignored. The mask is rebuilt over the whole canvas only when it exists and
    // a write happened since the outermost lock.
    if (--lockDepth_ == 0 && !mask_.empty() && modCount_ != lockCount_) computeMask(bounds());
}

std::uint32_t Canvas::getPixel(int x, int y) {
    x += origin_.x;
    y += origin_.y;
    // Outside the viewport, the mask colour is returned as ARGB.
    if (!viewport_.contains(x, y)) return format_.toArgb(maskNative_);
    lock();
    const std::uint32_t argb = format_.load(row(y) + static_cast<std::ptrdiff_t>(x) * format_.bytesPerPixel());
    unlock();
    return argb;
}

// Stores through the format, so the ARGB is converted. The write is counted but not damaged, so
// the mask update waits for unlock.
void Canvas::setPixel(int x, int y, std::uint32_t argb) {
    x += origin_.x;
    y += origin_.y;
    if (!viewport_.contains(x, y)) return;
    lock();
    format_.store(row(y) + static_cast<std::ptrdiff_t>(x) * format_.bytesPerPixel(), argb);
    ++modCount_;
    unlock();
}

// The fast variants use canvas coordinates, ignoring origin and viewport, and check only the
// canvas bounds. They neither lock nor touch the mask. A read outside the canvas returns 0.
std::uint32_t Canvas::getPixelFast(int x, int y) {
    if (!bounds().contains(x, y)) return 0;
    syncPixels();
    return format_.load(row(y) + static_cast<std::ptrdiff_t>(x) * format_.bytesPerPixel());
}

void Canvas::setPixelFast(int x, int y, std::uint32_t argb) {
    if (!bounds().contains(x, y)) return;
    syncPixels();
    format_.store(row(y) + static_cast<std::ptrdiff_t>(x) * format_.bytesPerPixel(), argb);
    ++modCount_;
}

namespace {

void rawCopy(Canvas& source, int sx, int sy, Canvas& dest, int dx, int dy) {
    const int bytes = dest.format().bytesPerPixel();
    // Copies raw bytes without conversion, only for 2- to 4-byte destinations whose source pixels
    // are at least as wide. Otherwise nothing happens.
    if (bytes < 2 || bytes > 4 || source.format().bytesPerPixel() < bytes) return;
    std::memcpy(dest.row(dy) + static_cast<std::ptrdiff_t>(dx) * bytes,
                source.row(sy) + static_cast<std::ptrdiff_t>(sx) * source.format().bytesPerPixel(),
                static_cast<std::size_t>(bytes));
}

}  // namespace

// Each canvas applies its own origin and viewport. The source is locked first and released last.
void Canvas::copyPixel(Canvas& source, int sx, int sy, Canvas& dest, int dx, int dy) {
    sx += source.origin_.x;
    sy += source.origin_.y;
    dx += dest.origin_.x;
    dy += dest.origin_.y;
    // A point outside either viewport copies nothing.
    if (!source.viewport_.contains(sx, sy) || !dest.viewport_.contains(dx, dy)) return;
    source.lock();
    dest.lock();
    rawCopy(source, sx, sy, dest, dx, dy);
    dest.unlock();
    source.unlock();
}

void Canvas::copyPixelFast(Canvas& source, int sx, int sy, Canvas& dest, int dx, int dy) {
    if (!source.bounds().contains(sx, sy) || !dest.bounds().contains(dx, dy)) return;
    source.syncPixels();
    dest.syncPixels();
    rawCopy(source, sx, sy, dest, dx, dy);
}

void Canvas::damage(const IntRect& r) {
    ++modCount_;
    // Only the part inside the canvas is recomputed, and only once a mask has been built.
    if (!mask_.empty()) computeMask(r.intersect(bounds()));
}

// ---- the overlay ------------------------------------------------------------------

void Canvas::startWriting() {
    // If the source does not overlay this canvas, its pixels are pulled in and nothing is
    // recorded.
    if (!source_->overlays(*this)) {
        source_->pullPixels(*this);
        return;
    }
    recording_ = true;
    // The buffers are built on the first recording and kept afterwards: one byte per pixel and one
    // per tile.
    if (written_.empty()) {
        written_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
        writtenTiles_.assign(static_cast<std::size_t>(tileColumns()) * static_cast<std::size_t>(tileRows()), 0);
    }
}

void Canvas::markWritten(const IntRect& r) {
    if (r.empty()) return;
    // Each pixel's byte becomes 0xFF. The tile loop sets every tile column from x0 / kTileWidth to
    // (x1 - 1) / kTileWidth, so a row spanning x0 0 to x1 kTileWidth + 1 marks two tiles.
    for (int y = r.y0; y < r.y1; ++y) std::memset(writtenAt(r.x0, y), 0xFF, static_cast<std::size_t>(r.width()));
    for (int row = r.y0 / kTileHeight; row <= (r.y1 - 1) / kTileHeight; ++row)
        std::memset(&writtenTiles_[tileIndex(r.x0 / kTileWidth, row)], 1,
                    static_cast<std::size_t>((r.x1 - 1) / kTileWidth - r.x0 / kTileWidth + 1));
}

// Marks only the pixels that the masked copy actually wrote.
void Canvas::markUnmasked(int x, int y, const std::uint32_t* source, int count, std::uint32_t key) {
    std::uint8_t* w = writtenAt(x, y);
    for (int i = 0; i < count; ++i)
        if (source[i] != key) {
            w[i] = 0xFF;
            writtenTiles_[tileIndex((x + i) / kTileWidth, y / kTileHeight)] = 1;
        }
}

std::vector<IntRect> Canvas::writtenRects() const {
    std::vector<IntRect> rects;
    // Nothing is reported while not recording.
    if (!recording_) return rects;
    const int columns = tileColumns(), rows = tileRows();
    // Runs of tiles along each tile row; a run just like one ending on the row
    // above extends that one down.
    for (int row = 0; row < rows; ++row) {
        // Only rectangles from earlier tile rows may be extended; the y1 test keeps those that end
        // right above this row.
        const std::size_t before = rects.size();
        for (int c = 0; c < columns;) {
            if (!writtenTiles_[tileIndex(c, row)]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && writtenTiles_[tileIndex(c, row)]) ++c;
            // Edges are clamped to the canvas, so partial tiles at the right or bottom do not
            // reach past it.
            const IntRect run{first * kTileWidth, row * kTileHeight, std::min(c * kTileWidth, width_),
                              std::min((row + 1) * kTileHeight, height_)};
            const auto above = std::find_if(rects.begin(), rects.begin() + static_cast<std::ptrdiff_t>(before),
                                            [&](const IntRect& r) { return r.x0 == run.x0 && r.x1 == run.x1 && r.y1 == run.y0; });
            // Example: tile columns 1..2 written on rows 0 and 1 give one rectangle two tiles
            // high. Columns 1..3 on row 1 start a new rectangle instead, because x1 differs.
            if (above != rects.begin() + static_cast<std::ptrdiff_t>(before)) above->y1 = run.y1;
            else rects.push_back(run);
        }
    }
    return rects;
}

void Canvas::stopRecording() {
    if (!recording_) return;
    // Only the bytes inside written rectangles are cleared, which covers every marked pixel
    // without sweeping the whole buffer.
    for (const IntRect& r : writtenRects())
        for (int y = r.y0; y < r.y1; ++y) std::memset(writtenAt(r.x0, y), 0, static_cast<std::size_t>(r.width()));
    // The buffers stay allocated for the next recording.
    std::fill(writtenTiles_.begin(), writtenTiles_.end(), 0);
    recording_ = false;
}

// ---- backup ---------------------------------------------------------------------

void Canvas::makeBackup() {
    // Cube maps and canvases with either system-memory flag get no backup. Only face 0 is saved.
    if ((flags_ & (kCanvasCubeMap | kCanvasSystemMemory | kCanvasArgbSystemMemory)) != 0) return;
    syncPixels();
    backup_ = (*faces_)[0];
}

void Canvas::restoreFromBackup() {
    // Without a backup this does nothing.
    if (backup_.empty()) return;
    (*faces_)[0] = backup_;
    damage(bounds());
}

// ---- bit mask and collisions --------------------------------------------------------

const std::vector<std::uint32_t>& Canvas::bitMask() {
    // The mask is built on first use. After that, damage and unlock keep it current as the canvas
    // is drawn on.
    if (mask_.empty()) {
        mask_.assign(static_cast<std::size_t>(maskWords_) * static_cast<std::size_t>(height_), 0);
        computeMask(bounds());
    }
    return mask_;
}

// An index past the mask is reported as a runtime error and the write is skipped.
bool Canvas::maskWordIndexOk(std::size_t index) {
    if (index < mask_.size()) return true;
    reportError("gxCanvas::updateBitMask dest out of range");
    return false;
}

void Canvas::computeMask(const IntRect& r) {
    if (r.empty() || mask_.empty()) return;
    syncPixels();
    // Alpha is ignored: a pixel sets its bit when its RGB differs from the mask colour's RGB. Bit
    // 31 is the leftmost pixel of a word.
    const std::uint32_t key = format_.toArgb(maskNative_) & 0xFFFFFFu;
    const int bpp = format_.bytesPerPixel();
    // Whole words are rebuilt. Example: x0 40 and x1 70 give words 1 and 2, covering columns
    // 32..95. Columns past width_ stay 0 because of xEnd.
    const int firstWord = r.x0 / 32, lastWord = (r.x1 + 31) / 32 - 1;
    for (int y = r.y0; y < r.y1; ++y) {
        const std::uint8_t* p = row(y);
        for (int w = firstWord; w <= lastWord; ++w) {
            std::uint32_t bits = 0;
            const int xEnd = std::min(w * 32 + 32, width_);
            for (int x = w * 32; x < xEnd; ++x)
                if ((format_.load(p + static_cast<std::ptrdiff_t>(x) * bpp) & 0xFFFFFFu) != key)
                    bits |= 0x80000000u >> (x & 31);
            const std::size_t index = static_cast<std::size_t>(y) * maskWords_ + static_cast<std::size_t>(w);
            if (maskWordIndexOk(index)) mask_[index] = bits;
        }
    }
}

namespace {

// Half-open boxes: boxes that only touch do not overlap.
bool boxesOverlap(std::int64_t ax, std::int64_t ay, std::int64_t aw, std::int64_t ah, std::int64_t bx,
                  std::int64_t by, std::int64_t bw, std::int64_t bh) {
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

}  // namespace

// Places each canvas at its position minus its handle, in 64 bits. When the boxes overlap and
// boxesOnly is false, compares mask bits row by row over the shared rows.
bool Canvas::collide(int x, int y, Canvas& other, int ox, int oy, bool boxesOnly) {
    const std::int64_t wax = std::int64_t{x} - handle_.x, way = std::int64_t{y} - handle_.y;
    const std::int64_t wbx = std::int64_t{ox} - other.handle_.x, wby = std::int64_t{oy} - other.handle_.y;
    // Uses only the box test when boxesOnly is set.
    if (!boxesOverlap(wax, way, width_, height_, wbx, wby, other.width_, other.height_)) return false;
    if (boxesOnly) return true;
    // Only the boxes' relative place matters; overlapping, they are within a
    // canvas size of each other.
    int ax = 0, ay = 0;
    // a sits at 0 and b at its offset from a.
    int bx = static_cast<int>(wbx - wax), by = static_cast<int>(wby - way);
    Canvas* a = this;
    Canvas* b = &other;
    const std::vector<std::uint32_t>* maskA = &a->bitMask();
    const std::vector<std::uint32_t>* maskB = &b->bitMask();
    // Puts the left-hand canvas in a, so b's offset is never negative.
    if (ax > bx) {
        std::swap(a, b);
        std::swap(maskA, maskB);
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int right = std::min(ax + a->width_, bx + b->width_);
    const int top = std::max(ay, by), bottom = std::min(ay + a->height_, by + b->height_);
    // Example: b is 40 columns right of a, so a's word 1 meets b's word 0, with b shifted right by
    // 8 and the previous b word's low 8 bits moved to the top.
    const int shift = (bx - ax) % 32;
    const int firstWord = (bx - ax) / 32, lastWord = (right - ax - 1) / 32;
    // Trims a's bits past the overlap. Example: right - ax = 50 gives a shift of 31 - 17 = 14,
    // keeping columns 32..49 of the last word.
    const std::uint32_t lastMask = 0xFFFFFFFFu << (31 - ((right - ax - 1) % 32));
    for (int y = top; y < bottom; ++y) {
        const std::ptrdiff_t aRow = static_cast<std::ptrdiff_t>(y - ay) * a->maskWords_;
        const std::ptrdiff_t bRow = static_cast<std::ptrdiff_t>(y - by) * b->maskWords_;
        std::uint32_t carry = 0;
        for (int k = firstWord, j = 0; k <= lastWord; ++k, ++j) {
            const std::ptrdiff_t ai = aRow + k, bi = bRow + j;
            // An index outside either mask is reported as a runtime error and counts as no
            // collision.
            if (ai < 0 || bi < 0) {
                reportError("gxCanvas::collide row underflow");
                return false;
            }
            if (ai >= static_cast<std::ptrdiff_t>(maskA->size()) || bi >= static_cast<std::ptrdiff_t>(maskB->size())) {
                reportError("gxCanvas::collide row overflow");
                return false;
            }
            const std::uint32_t bWord = (*maskB)[static_cast<std::size_t>(bi)];
            const std::uint32_t bBits = (bWord >> shift) | (shift ? carry << (32 - shift) : 0);
            carry = bWord;
            std::uint32_t aBits = (*maskA)[static_cast<std::size_t>(ai)];
            // Only a's last word is trimmed, since b's shifted bits past the overlap meet zeros in
            // a.
            if (k == lastWord) aBits &= lastMask;
            if (aBits & bBits) return true;
        }
    }
    return false;
}

bool Canvas::rectCollide(int x, int y, int rx, int ry, int rw, int rh, bool boxesOnly) {
    // The rectangle is given in the same space as the position minus the handle.
    const std::int64_t bx = std::int64_t{x} - handle_.x, by = std::int64_t{y} - handle_.y;
    if (!boxesOverlap(bx, by, width_, height_, rx, ry, rw, rh)) return false;
    if (boxesOnly) return true;
    // In the canvas's own coordinates.
    const IntRect clip = IntRect::sized(rx - bx, ry - by, rw, rh).intersect({0, 0, width_, height_});
    // The rectangle is converted to this canvas's coordinates, and the mask is tested only inside
    // the canvas.
    const std::vector<std::uint32_t>& m = bitMask();
    const int first = clip.x0 / 32, last = (clip.x1 - 1) / 32;
    // Example: a clip from x0 5 to x1 40 tests words 0 and 1. The left mask keeps columns 5..31
    // and the right mask, shifted by 24, keeps 32..39.
    const std::uint32_t leftMask = 0xFFFFFFFFu >> (clip.x0 % 32);
    const std::uint32_t rightMask = 0xFFFFFFFFu << (31 - ((clip.x1 - 1) % 32));
    for (int yy = clip.y0; yy < clip.y1; ++yy) {
        const std::size_t base = static_cast<std::size_t>(yy) * maskWords_;
        for (int w = first; w <= last; ++w) {
            std::uint32_t bits = m[base + static_cast<std::size_t>(w)];
            if (w == first) bits &= leftMask;
            if (w == last) bits &= rightMask;
            if (bits) return true;
        }
    }
    return false;
}

// Nearest-pixel scaling, ignoring origins, viewports and the mask colour. Only destination pixels
// on the canvas are visited. Source columns outside the source are skipped, so nothing is written
// for them.
void Canvas::stretchCopy(Canvas& dest, int dx, int dy, int dw, int dh, Canvas& source, int sx, int sy, int sw,
                         int sh) {
    // A zero or negative destination size draws nothing and avoids dividing by zero.
    if (dw <= 0 || dh <= 0) return;
    // Only what lands on the destination is visited, in 64 bits: a rectangle
    // of any size or place costs no more than the destination.
    const std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t{dx});
    // Example: dx = -5 with dw = 20 on a 10-wide canvas visits i = 5..14, which are columns 0..9.
    const std::int64_t i1 = std::max(i0, std::min<std::int64_t>(dw, std::int64_t{dest.width_} - dx));
    const std::int64_t j0 = std::max<std::int64_t>(0, -std::int64_t{dy});
    const std::int64_t j1 = std::max(j0, std::min<std::int64_t>(dh, std::int64_t{dest.height_} - dy));
    dest.lock();
    source.lock();
    const int db = dest.format_.bytesPerPixel(), sb = source.format_.bytesPerPixel();
    const bool same = dest.format_ == source.format_;
    for (std::int64_t j = j0; j < j1; ++j) {
        const int ty = static_cast<int>(dy + j);
        // Computed in 64 bits and truncated. Example: sh 2 over dh 4 gives rows 0, 0, 1, 1.
        const std::int64_t fy = sy + j * sh / dh;
        if (fy < 0 || fy >= source.height_) continue;
        for (std::int64_t i = i0; i < i1; ++i) {
            const int tx = static_cast<int>(dx + i);
            const std::int64_t fx = sx + i * sw / dw;
            if (fx < 0 || fx >= source.width_) continue;
            const std::uint32_t n =
                source.format_.readNative(source.row(static_cast<int>(fy)) + static_cast<std::ptrdiff_t>(fx) * sb);
            dest.format_.writeNative(dest.row(ty) + static_cast<std::ptrdiff_t>(tx) * db,
                                     same ? n : dest.format_.toNative(source.format_.toArgb(n)));
        }
    }
    source.unlock();
    // Damage runs before the last unlock, so the mask covers the pixels just written.
    dest.damage({static_cast<int>(dx + i0), static_cast<int>(dy + j0), static_cast<int>(dx + i1),
                 static_cast<int>(dy + j1)});
    dest.unlock();
}

// Out-of-range faces are ignored, so a flat canvas stays on face 0.
void Canvas::selectCubeFace(int face) {
    if (face < 0 || face >= faceCount()) return;
    face_ = face;
}

}  // namespace trelm
