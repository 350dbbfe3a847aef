/*
 * Builds a new canvas from a source canvas transformed about its handle by a 2x2 matrix. The four
 * corners, taken relative to the handle, are mapped forward to find a bounding box that sets the
 * new size and puts the new handle at the box's offset. Each output pixel centre is then mapped
 * back through the inverse matrix and read from the locked source, either nearest or blended from
 * four neighbours; samples outside the source viewport take the mask colour.
 */
#include <algorithm>
#include <cmath>

#include "platform/graphics/canvas.hpp"
#include "platform/graphics/display.hpp"
#include "platform/graphics/images.hpp"

namespace trelm {

namespace {

// A sample position as a pixel index; far outside any canvas when the matrix
// sent it beyond the int range.
int pixelIndex(float v) {
    // 3.7 gives 3 and -0.2 gives -1; beyond a million either way, -1000000 is returned instead of
    // an overflowing cast.
    const float f = std::floor(v);
    return f > -1.0e6f && f < 1.0e6f ? static_cast<int>(f) : -1000000;
}

}  // namespace

std::unique_ptr<Canvas> transformCanvas(Canvas& source, float a, float b, float c, float d, bool filter,
                                        const GraphicsDisplay& display) {
    const float hx = static_cast<float>(source.handle().x), hy = static_cast<float>(source.handle().y);
    const float w = static_cast<float>(source.width()), h = static_cast<float>(source.height());
    // A 10x10 source with handle (5, 5) has corners from -5 to 5 on each axis.
    const float cornersX[4] = {-hx, w - hx, w - hx, -hx};
    const float cornersY[4] = {-hy, -hy, h - hy, h - hy};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const float x = a * cornersX[i] + c * cornersY[i];
        const float y = b * cornersX[i] + d * cornersY[i];
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y > maxY) maxY = y;
    }
    // Scaling that source by 2 maps the corners to -10 .. 10, giving a 20x20 canvas with handle
    // (10, 10).
    const float fx0 = std::floor(minX), fy0 = std::floor(minY), fx1 = std::ceil(maxX), fy1 = std::ceil(maxY);
    // A degenerate or enormous result has nothing sensible to draw.
    if (!(fx1 - fx0 >= 1.0f && fy1 - fy0 >= 1.0f && fx1 - fx0 <= 16384.0f && fy1 - fy0 <= 16384.0f)) return nullptr;
    const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
    const int width = static_cast<int>(fx1) - x0, height = static_cast<int>(fy1) - y0;
    auto out = std::make_unique<Canvas>(width, height, display.formatFor(source.flags()), source.flags());
    out->setHandle(-x0, -y0);
    out->setMaskColor(source.maskColor());
    const float det = a * d - b * c;
    // A singular matrix has no inverse, so the sized canvas is returned unsampled.
    if (det == 0.0f) return out;
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    source.lock();
    out->lock();
    // What getPixel gives, without its lock per pixel: the source stays locked.
    const Point origin = source.origin();
    const IntRect view = source.viewport();
    const std::uint32_t outside = source.maskColor();
    const PixelFormat& format = source.format();
    const int bytes = format.bytesPerPixel();
    auto pixel = [&](int x, int y) {
        x += origin.x;
        y += origin.y;
        if (!view.contains(x, y)) return outside;
        return format.load(source.row(y) + static_cast<std::ptrdiff_t>(x) * bytes);
    };
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const float px = static_cast<float>(x0 + i) + 0.5f, py = static_cast<float>(y0 + j) + 0.5f;
            float sx = ia * px + ic * py + hx;
            float sy = ib * px + id * py + hy;
            std::uint32_t argb;
            if (filter) {
                // The half-pixel shift puts source pixel centres on whole coordinates; sx = 3.75
                // becomes 3.25, blending 75% of column 3 with 25% of column 4. Only the three
                // colour bytes are blended, so the alpha byte stays 0.
                sx -= 0.5f;
                sy -= 0.5f;
                const float fx = std::floor(sx), fy = std::floor(sy);
                const int ix = pixelIndex(sx), iy = pixelIndex(sy);
                const float tx = sx - fx, ty = sy - fy;
                const std::uint32_t p00 = pixel(ix, iy), p10 = pixel(ix + 1, iy);
                const std::uint32_t p01 = pixel(ix, iy + 1), p11 = pixel(ix + 1, iy + 1);
                argb = 0;
                for (int shift : {16, 8, 0}) {
                    auto ch = [shift](std::uint32_t p) { return static_cast<float>((p >> shift) & 0xFF); };
                    const float top = ch(p00) + (ch(p10) - ch(p00)) * tx;
                    const float bottom = ch(p01) + (ch(p11) - ch(p01)) * tx;
                    // The + 0.5 makes the truncating cast round to nearest.
                    const float v = top + (bottom - top) * ty + 0.5f;
                    argb |= static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)) << shift;
                }
            } else {
                argb = pixel(pixelIndex(sx), pixelIndex(sy));
            }
            out->setPixel(i, j, argb);
        }
    }
    // Locks are released in reverse order of taking them.
    out->unlock();
    source.unlock();
    return out;
}

}  // namespace trelm
