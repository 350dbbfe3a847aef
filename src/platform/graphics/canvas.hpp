// A canvas: a CPU pixel store with everything needed to draw on it: its pixel
// format, a drawing state (colour, clear colour, mask colour, origin, viewport,
// handle, font), a nestable lock, a modification count, an optional backup
// copy, and an optional bit mask of its opaque pixels for pixel-exact
// collisions. Display buffers, image frames, font glyph sheets and textures
// are canvases. Pixels never get lost here (there is no video memory to lose),
// so a backup copy only matters where a program restores one on purpose.
//
// Rectangles are half-open. Colours at this interface are 32-bit ARGB.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/pixel_format.hpp"

namespace trelm {

class TextFont;
class Canvas;

struct IntRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    IntRect intersect(const IntRect& o) const;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    // The rectangle at (x, y) of that size, for any int arguments: sums are
    // taken wide and edges far outside every canvas are pulled in to
    // +-kFar, which clips the same.
    static constexpr std::int64_t kFar = std::int64_t{1} << 30;
    static IntRect sized(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
};

// An int sum taken wide and pulled in to +-IntRect::kFar.
int farClamped(std::int64_t v);

struct Point {
    int x = 0, y = 0;
};

// Where a canvas's pixels can be newer than its CPU copy (the back buffer after
// 3D drawing): asked to bring them over before any CPU access that reads.
class PixelSource {
public:
    virtual void pullPixels(Canvas& canvas) = 0;
    // Before drawing that sets whole pixels without reading any: true when the
    // source lays what is drawn over its newer pixels (the canvas then records
    // which pixels were written) instead of bringing them over first.
    virtual bool overlays(Canvas& canvas) = 0;

protected:
    ~PixelSource() = default;
};

// What the 3D device keeps beside a texture canvas (its GPU copy, compressed
// levels of a file); it dies with the canvas.
class CanvasAttachment {
public:
    virtual ~CanvasAttachment() = default;
};

// Canvas creation flags (shared with the texture flags of the 3D engine).
enum CanvasFlag : int {
    kCanvasColour = 1,
    kCanvasAlpha = 2,
    kCanvasMasked = 4,
    kCanvasMipmap = 8,
    kCanvasClampU = 16,
    kCanvasClampV = 32,
    kCanvasSphereMap = 64,
    kCanvasCubeMap = 128,
    kCanvasVideoMemory = 256,
    kCanvasSecondFormat = 512,
    kCanvasTexture = 0x10000,
    kCanvasSystemMemory = 0x20000,
    kCanvasArgbSystemMemory = 0x40000,
};

// Whether an image or texture of `frames` canvases of width x height may be
// made: at most 65,536 frames and 2^31 - 1 bytes of 32-bit pixels in all.
// Past that, making one would take the machine's memory a frame at a time.
bool frameSetFits(int width, int height, int frames);

class Canvas {
public:
    // Throws std::bad_alloc when the pixels cannot be had, or their bytes
    // would pass 2^31 - 1.
    Canvas(int width, int height, const PixelFormat& format, int flags = 0);
    // A second canvas on the same pixels (a window's front and back buffer),
    // with a drawing state of its own.
    struct SharePixels {};
    Canvas(Canvas& other, SharePixels);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return format_.depth(); }
    int flags() const { return flags_; }
    const PixelFormat& format() const { return format_; }
    IntRect bounds() const { return {0, 0, width_, height_}; }

    Point origin() const { return origin_; }
    Point handle() const { return handle_; }
    IntRect viewport() const { return viewport_; }
    void setOrigin(int x, int y) { origin_ = {x, y}; }
    void setHandle(int x, int y) { handle_ = {x, y}; }
    // Clipped to the canvas; no overlap leaves an empty viewport.
    void setViewport(int x, int y, int width, int height);

    void setColor(std::uint32_t argb);
    std::uint32_t color() const;  // as the format reads it back
    void setClsColor(std::uint32_t argb) { clsNative_ = format_.toNative(argb); }
    std::uint32_t clsColor() const { return format_.toArgb(clsNative_); }
    void setMaskColor(std::uint32_t argb) { maskNative_ = format_.toNative(argb); }
    std::uint32_t maskColor() const { return format_.toArgb(maskNative_); }
    std::uint32_t maskNative() const { return maskNative_; }
    void setFont(TextFont* font) { font_ = font; }
    TextFont* font() const { return font_; }

    // Drawing with the canvas's state (origin added, viewport clipped).
    void cls();
    void plot(int x, int y);
    void line(int x1, int y1, int x2, int y2);
    void rect(int x, int y, int width, int height, bool solid);
    void oval(int x, int y, int width, int height, bool solid);
    // Copies (sx, sy, w, h) of `source` to (x, y) minus the source's handle;
    // unless solid, source pixels equal to its mask colour are left out.
    void blit(std::int64_t x, std::int64_t y, const Canvas& source, int sx, int sy, int w, int h, bool solid);
    // Fills a rectangle (no origin, already clipped by the caller) with a native value.
    void fill(const IntRect& r, std::uint32_t native);

    // Nestable; the bit mask is brought up to date at the last unlock.
    bool lock();
    void unlock();
    bool locked() const { return lockDepth_ > 0; }

    // Origin added; outside the viewport get returns the mask colour and set
    // does nothing.
    std::uint32_t getPixel(int x, int y);
    void setPixel(int x, int y, std::uint32_t argb);
    // No origin, no viewport; outside the canvas nothing happens (0 is read).
    std::uint32_t getPixelFast(int x, int y);
    void setPixelFast(int x, int y, std::uint32_t argb);
    // Raw copy of one pixel (the destination's size of bytes), both points with
    // their canvas's origin and inside their viewports; counts no modification.
    static void copyPixel(Canvas& source, int sx, int sy, Canvas& dest, int dx, int dy);
    static void copyPixelFast(Canvas& source, int sx, int sy, Canvas& dest, int dx, int dy);

    // A drawing operation changed `r`: the modification count goes up and an
    // existing bit mask is recomputed over it.
    void damage(const IntRect& r);
    std::uint32_t modificationCount() const { return modCount_; }
    void countModification() { ++modCount_; }

    void makeBackup();
    bool hasBackup() const { return !backup_.empty(); }
    void restoreFromBackup();

    // Pixel-exact (or box) collision of this canvas at (x, y) with `other` at
    // (ox, oy); each canvas's handle is subtracted from its position.
    bool collide(int x, int y, Canvas& other, int ox, int oy, bool boxesOnly);
    bool rectCollide(int x, int y, int rx, int ry, int rw, int rh, bool boxesOnly);

    // dest (dx, dy, dw, dh) from source (sx, sy, sw, sh), nearest pixel.
    static void stretchCopy(Canvas& dest, int dx, int dy, int dw, int dh, Canvas& source, int sx, int sy, int sw,
                            int sh);

    // Cube maps draw on one face at a time: 0 -X, 1 +Z, 2 +X, 3 -Z, 4 +Y, 5 -Y.
    void selectCubeFace(int face);
    int cubeFace() const { return face_; }
    int cubeMode() const { return cubeMode_; }
    void setCubeMode(int mode) { cubeMode_ = mode; }
    // The modification count at the last mipmap build (kept for the 3D device).
    std::uint32_t mipmapCount() const { return mipmapCount_; }
    void setMipmapCount(std::uint32_t count) { mipmapCount_ = count; }

    // The pixels of the drawing surface (the selected face of a cube map).
    std::uint8_t* pixels() { return (*faces_)[face_].data(); }
    const std::uint8_t* pixels() const { return (*faces_)[face_].data(); }
    std::uint8_t* pixelsOfFace(int face) { return (*faces_)[face].data(); }
    int faceCount() const { return static_cast<int>(faces_->size()); }
    bool sharesPixelsWith(const Canvas& other) const { return faces_ == other.faces_; }
    // Full-screen Flip: the two buffers trade their pixels.
    static void exchangePixels(Canvas& a, Canvas& b) { std::swap(a.faces_, b.faces_); }
    int pitch() const { return pitch_; }
    std::uint8_t* row(int y) { return pixels() + static_cast<std::ptrdiff_t>(y) * pitch_; }
    const std::uint8_t* row(int y) const { return pixels() + static_cast<std::ptrdiff_t>(y) * pitch_; }

    // The bit mask of opaque pixels, made on first need.
    const std::vector<std::uint32_t>& bitMask();
    int maskWordsPerRow() const { return maskWords_; }

    CanvasAttachment* attachment() const { return attachment_.get(); }
    void setAttachment(std::unique_ptr<CanvasAttachment> a) { attachment_ = std::move(a); }

    void setPixelSource(PixelSource* source) { source_ = source; }
    PixelSource* pixelSource() const { return source_; }
    // Brings pixels that are newer elsewhere over (every CPU access that
    // reads does this).
    void syncPixels() {
        if (source_) source_->pullPixels(*this);
    }
    // Before drawing that only sets whole pixels: over a picture newer
    // elsewhere, the pixels drawn are recorded (an overlay) and nothing is
    // brought over.
    void prepareWrite() {
        if (source_ && !recording_) startWriting();
    }
    // The overlay: which pixels drawing set since recording started (a byte
    // per pixel, 0 or 255), kept in tiles so that text in the corners does not
    // make the whole picture count as drawn on.
    bool recordingWrites() const { return recording_; }
    void markWritten(const IntRect& r);
    void markWritten(int x, int y) {
        *writtenAt(x, y) = 0xFF;
        writtenTiles_[tileIndex(x / kTileWidth, y / kTileHeight)] = 1;
    }
    // The tiles holding written pixels, as few rectangles (clipped to the canvas).
    std::vector<IntRect> writtenRects() const;
    const std::uint8_t* writtenRow(int y) const {
        return written_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    int writtenPitch() const { return width_; }
    // The source took the overlay in (or it was painted over): recording ends.
    void stopRecording();

private:
    void fillClipped(IntRect r, std::uint32_t native);  // clipped to the viewport first
    void ovalOutline(const IntRect& clip, float cx, float cy, float ry, float k, int top, int bottom);
    void computeMask(const IntRect& r);
    bool maskWordIndexOk(std::size_t index);
    void startWriting();
    static constexpr int kTileWidth = 32, kTileHeight = 16;
    int tileColumns() const { return (width_ + kTileWidth - 1) / kTileWidth; }
    int tileRows() const { return (height_ + kTileHeight - 1) / kTileHeight; }
    std::size_t tileIndex(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(tileColumns()) + static_cast<std::size_t>(column);
    }
    std::uint8_t* writtenAt(int x, int y) {
        return written_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    void markUnmasked(int x, int y, const std::uint32_t* source, int count, std::uint32_t key);

    int width_, height_;
    PixelFormat format_;
    int flags_;
    int pitch_;
    std::shared_ptr<std::vector<std::vector<std::uint8_t>>> faces_;
    int face_ = 0;
    int cubeMode_ = 1;
    std::uint32_t modCount_ = 0;
    int lockDepth_ = 0;
    std::uint32_t lockCount_ = 0;
    std::vector<std::uint32_t> mask_;
    int maskWords_;
    Point origin_, handle_;
    IntRect viewport_;
    std::uint32_t maskNative_ = 0;
    std::uint32_t colorNative_ = 0;
    std::uint32_t clsNative_ = 0;
    TextFont* font_ = nullptr;
    std::vector<std::uint8_t> backup_;
    std::uint32_t mipmapCount_ = 0;
    PixelSource* source_ = nullptr;
    bool recording_ = false;
    std::vector<std::uint8_t> written_;
    std::vector<std::uint8_t> writtenTiles_;
    std::unique_ptr<CanvasAttachment> attachment_;
};

}  // namespace trelm
