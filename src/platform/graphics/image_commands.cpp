// The image commands, and LoadBuffer, which loads a picture into a buffer.
#include <cmath>
#include <string>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/graphics/bmp_writer.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "platform/graphics/picture_loader.hpp"

namespace trelm {

namespace {

// Any handle the registry does not hold, including 0, raises "Image does not exist", so callers
// use the reference without further checks.
ImageObject& imageFor(std::int32_t image) {
    ImageObject* i = graphicsState().images.find(image);
    if (!i) raiseRuntimeError("Image does not exist");
    return *i;
}

Canvas& frameOf(ImageObject& image, std::int32_t frame) {
    // Only the index is checked; the canvas lookup below is dereferenced unchecked, so every
    // stored frame handle must still belong to the display.
    if (frame < 0 || frame >= static_cast<std::int32_t>(image.frames.size())) raiseRuntimeError("Image frame out of range");
    return *display().canvas(image.frames[static_cast<std::size_t>(frame)]);
}

Canvas& frameOf(std::int32_t image, std::int32_t frame) { return frameOf(imageFor(image), frame); }

// Integer halves: a 5x3 frame gets the handle (2, 1).
void midHandle(Canvas& c) { c.setHandle(c.width() / 2, c.height() / 2); }

// A frame is ready: it keeps a backup and takes the automatic mid-handle.
std::int32_t addFrame(ImageObject& image, std::unique_ptr<Canvas> canvas, bool applyAutoMidHandle) {
    // The backup is made while the canvas is still held here; once adoptCanvas takes it, the image
    // keeps only the returned handle.
    canvas->makeBackup();
    if (applyAutoMidHandle && graphicsState().autoMidHandle) midHandle(*canvas);
    const std::int32_t handle = display().adoptCanvas(std::move(canvas));
    image.frames.push_back(handle);
    return handle;
}

// The registry owns the moved frame list and hands back the new image's handle.
std::int32_t addImage(ImageObject image) {
    return graphicsState().images.add(std::make_unique<ImageObject>(std::move(image)));
}

void freeFrames(const ImageObject& image) {
    GraphicsState& g = graphicsState();
    for (std::int32_t frame : image.frames) {
        // A frame that is the current buffer is left for the front buffer before it is freed, so
        // the state never names a freed canvas. The ImageObject itself stays registered; callers
        // remove it.
        if (g.buffer == frame) selectBuffer(g.display->frontHandle());
        g.display->freeCanvas(frame);
    }
}

// Replaces every frame by its transform; the current buffer leaves a frame first.
void transformImage(std::int32_t handle, float a, float b, float c, float d) {
    ImageObject& image = imageFor(handle);
    GraphicsState& g = graphicsState();
    // Every frame is checked before any is replaced, because the second loop gives each frame a
    // new handle.
    for (std::int32_t frame : image.frames)
        if (g.buffer == frame) selectBuffer(g.display->frontHandle());
    for (std::int32_t& frame : image.frames) {
        Canvas& old = *g.display->canvas(frame);
        std::unique_ptr<Canvas> next = transformCanvas(old, a, b, c, d, g.transformFilter, *g.display);
        // A degenerate transform, or one over 16384 pixels on a side, leaves that frame's old
        // canvas and handle in place.
        if (!next) continue;
        next->makeBackup();
        // The replacement is adopted before the old canvas is freed, and `frame` is a reference,
        // so the list takes the new handle in place.
        const std::int32_t replacement = g.display->adoptCanvas(std::move(next));
        g.display->freeCanvas(frame);
        frame = replacement;
    }
}

void drawFrame(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t frame, bool solid) {
    Canvas& f = frameOf(image, frame);
    currentBuffer().blit(x, y, f, 0, 0, f.width(), f.height(), solid);
}

void drawFrameRect(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t rx, std::int32_t ry,
                   std::int32_t rw, std::int32_t rh, std::int32_t frame, bool solid) {
    Canvas& f = frameOf(image, frame);
    currentBuffer().blit(x, y, f, rx, ry, rw, rh, solid);
}

// The remainder of a into 0 .. m - 1 (a negative a lands in 1 .. m, as tiling wants).
int tileOffset(std::int64_t a, int m) { return static_cast<int>(a < 0 ? m - ((-a) % m) : a % m); }

void tile(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t frame, bool solid) {
    Canvas& f = frameOf(image, frame);
    Canvas& b = currentBuffer();
    const int w = f.width(), h = f.height();
    // An empty frame would divide by zero in tileOffset.
    if (w <= 0 || h <= 0) return;
    const IntRect v = b.viewport();
    // Taken wide: handles and origins are any ints too.
    const std::int64_t ex = std::int64_t{v.x0} + f.handle().x - b.origin().x;
    const std::int64_t ey = std::int64_t{v.y0} + f.handle().y - b.origin().y;
    // fx, fy give the offset at which a tile starts so that tiles line up with x, y; the loops
    // start at -1 to cover the strip before that offset. Example: viewport width 100, w = 32, ex =
    // 0, x = 10 gives fx = 10 and tiles at -22, 10, 42, 74, 106.
    const int fx = tileOffset(x - ex, w), fy = tileOffset(y - ey, h);
    for (int j = -1; j * h < v.height(); ++j)
        for (int i = -1; i * w < v.width(); ++i)
            b.blit(ex + fx + i * w, ey + fy + j * h, f, 0, 0, w, h, solid);
}

}  // namespace

void freeAllImages() {
    GraphicsState& g = graphicsState();
    // Without a display there are no canvases to free, so only the registry is emptied.
    if (!g.display) {
        g.images.clear();
        return;
    }
    // Frames are freed, and the current buffer moved off them, before the registry drops the
    // images.
    g.images.forEach([](std::int32_t, const ImageObject& image) { freeFrames(image); });
    g.images.clear();
}

extern "C" {

std::int32_t cmd_LoadImage(RuntimeString* bmpfile) {
    const std::string file = takeString(bmpfile);
    std::unique_ptr<Canvas> canvas = loadPicture(file, 0, display());
    // A picture that does not load gives handle 0 rather than an error.
    if (!canvas) return 0;
    ImageObject image;
    addFrame(image, std::move(canvas), true);
    return addImage(std::move(image));
}

std::int32_t cmd_LoadAnimImage(RuntimeString* bmpfile, std::int32_t cellwidth, std::int32_t cellheight,
                               std::int32_t first, std::int32_t count) {
    const std::string file = takeString(bmpfile);
    // A bad count or first frame raises, but a non-positive cell size quietly returns 0 before the
    // file is read.
    if (count <= 0) raiseRuntimeError("Illegal frame count");
    if (first < 0) raiseRuntimeError("Illegal first frame");
    if (cellwidth <= 0 || cellheight <= 0) return 0;
    // The strip is only copied from; each cell is a new canvas in the display's format for flags
    // 0.
    std::unique_ptr<Canvas> strip = loadPicture(file, kCanvasSystemMemory, display());
    if (!strip) return 0;
    // Example: a 100x64 strip with 32x32 cells gives across = 3, down = 2, six cells; first = 4
    // with count = 2 fits, count = 3 raises. The product is taken in 64 bits so first + count
    // cannot overflow, and a zero product always raises, so across is never 0 below.
    const int across = strip->width() / cellwidth, down = strip->height() / cellheight;
    if (static_cast<std::int64_t>(across) * down < static_cast<std::int64_t>(first) + count)
        raiseRuntimeError("Not enough frames in bitmap");
    ImageObject image;
    // Cells are counted row by row: first = 4 with across = 3 starts at x = 32, y = 32.
    int x = cellwidth * (first % across), y = cellheight * (first / across);
    for (std::int32_t n = 0; n < count; ++n) {
        auto cell = std::make_unique<Canvas>(cellwidth, cellheight, display().formatFor(0));
        cell->blit(0, 0, *strip, x, y, cellwidth, cellheight, true);
        addFrame(image, std::move(cell), true);
        // Moves right while another whole cell fits in the row, else wraps to the next row: in a
        // 100-wide strip with 32-wide cells, x goes 0, 32, 64, then back to 0.
        if (strip->width() >= x + 2 * cellwidth) {
            x += cellwidth;
        } else {
            x = 0;
            y += cellheight;
        }
    }
    return addImage(std::move(image));
}

std::int32_t cmd_CopyImage(std::int32_t handle) {
    ImageObject& source = imageFor(handle);
    ImageObject copy;
    for (std::int32_t frame : source.frames) {
        Canvas& f = *display().canvas(frame);
        auto c = std::make_unique<Canvas>(f.width(), f.height(), f.format(), f.flags());
        const Point h = f.handle();
        // The source handle is cleared so the blit copies from the frame's corner, then restored
        // on both canvases; addFrame gets false so AutoMidHandle cannot replace the copied handle.
        f.setHandle(0, 0);
        c->blit(0, 0, f, 0, 0, f.width(), f.height(), true);
        f.setHandle(h.x, h.y);
        c->setHandle(h.x, h.y);
        c->setMaskColor(f.maskColor());
        addFrame(copy, std::move(c), false);
    }
    return addImage(std::move(copy));
}

std::int32_t cmd_CreateImage(std::int32_t width, std::int32_t height, std::int32_t frames) {
    // frames of 0 or less passes the size check as one frame but builds an image with no frames,
    // on which ImageWidth and the like raise "Image frame out of range".
    if (!frameSetFits(width, height, std::max(frames, 1))) return 0;
    ImageObject image;
    for (std::int32_t n = 0; n < frames; ++n) {
        std::unique_ptr<Canvas> c;
        try {
            c = std::make_unique<Canvas>(width, height, display().formatFor(0));
        } catch (const std::bad_alloc&) {
            // Frames already made are freed, so a failed allocation leaves no partial image
            // behind.
            freeFrames(image);
            return 0;
        }
        addFrame(image, std::move(c), true);
    }
    return addImage(std::move(image));
}

void cmd_FreeImage(std::int32_t handle) {
    GraphicsState& g = graphicsState();
    ImageObject* image = g.images.find(handle);
    // An unknown handle is ignored rather than raising.
    if (!image) return;
    freeFrames(*image);
    g.images.remove(handle);
}

std::int32_t cmd_SaveImage(std::int32_t image, RuntimeString* bmpfile, std::int32_t frame) {
    const std::string file = takeString(bmpfile);
    return saveBmp(frameOf(image, frame), file) ? 1 : 0;
}

void cmd_GrabImage(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t frame) {
    Canvas& f = frameOf(image, frame);
    Canvas& b = currentBuffer();
    const Point h = f.handle();
    // Handle and origin are zeroed and the viewport widened to the whole frame so the copy fills
    // it from (0, 0). The source point is shifted by the buffer origin and back by the handle, so
    // the handle lands on (x, y): handle (8, 8) with x = 100 reads from column 92.
    f.setHandle(0, 0);
    const Point o = f.origin();
    f.setOrigin(0, 0);
    f.setViewport(0, 0, f.width(), f.height());
    f.blit(0, 0, b, x + b.origin().x - h.x, y + b.origin().y - h.y, f.width(), f.height(), true);
    f.setOrigin(o.x, o.y);
    f.setHandle(h.x, h.y);
    // The backup is refreshed from the grabbed pixels.
    f.makeBackup();
}

std::int32_t cmd_ImageBuffer(std::int32_t image, std::int32_t frame) {
    ImageObject& i = imageFor(image);
    // Called only to validate the frame index; its result is discarded.
    frameOf(i, frame);
    return i.frames[static_cast<std::size_t>(frame)];
}

void cmd_DrawImage(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t frame) {
    drawFrame(image, x, y, frame, false);
}

void cmd_DrawBlock(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t frame) {
    drawFrame(image, x, y, frame, true);
}

void cmd_DrawImageRect(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t rect_x, std::int32_t rect_y,
                       std::int32_t rect_width, std::int32_t rect_height, std::int32_t frame) {
    drawFrameRect(image, x, y, rect_x, rect_y, rect_width, rect_height, frame, false);
}

void cmd_DrawBlockRect(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t rect_x, std::int32_t rect_y,
                       std::int32_t rect_width, std::int32_t rect_height, std::int32_t frame) {
    drawFrameRect(image, x, y, rect_x, rect_y, rect_width, rect_height, frame, true);
}

void cmd_TileImage(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t frame) { tile(image, x, y, frame, false); }
void cmd_TileBlock(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t frame) { tile(image, x, y, frame, true); }

void cmd_MaskImage(std::int32_t image, std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Packs 0xRRGGBB: (255, 0, 128) becomes 0xFF0080.
    const std::uint32_t rgb = (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) |
                              static_cast<std::uint32_t>(blue);
    for (std::int32_t frame : imageFor(image).frames) display().canvas(frame)->setMaskColor(rgb);
}

void cmd_HandleImage(std::int32_t image, std::int32_t x, std::int32_t y) {
    for (std::int32_t frame : imageFor(image).frames) display().canvas(frame)->setHandle(x, y);
}

void cmd_MidHandle(std::int32_t image) {
    for (std::int32_t frame : imageFor(image).frames) midHandle(*display().canvas(frame));
}

void cmd_AutoMidHandle(std::int32_t enable) { graphicsState().autoMidHandle = enable != 0; }
// Size and handle queries read frame 0, so an image with no frames raises.
std::int32_t cmd_ImageWidth(std::int32_t image) { return frameOf(image, 0).width(); }
std::int32_t cmd_ImageHeight(std::int32_t image) { return frameOf(image, 0).height(); }
std::int32_t cmd_ImageXHandle(std::int32_t image) { return frameOf(image, 0).handle().x; }
std::int32_t cmd_ImageYHandle(std::int32_t image) { return frameOf(image, 0).handle().y; }

std::int32_t cmd_ImagesOverlap(std::int32_t image1, std::int32_t x1, std::int32_t y1, std::int32_t image2,
                               std::int32_t x2, std::int32_t y2) {
    Canvas& a = frameOf(image1, 0);
    // Overlap always tests frame 0 of each image and passes true; ImagesCollide takes frames and
    // passes false.
    return a.collide(x1, y1, frameOf(image2, 0), x2, y2, true) ? 1 : 0;
}

std::int32_t cmd_ImagesCollide(std::int32_t image1, std::int32_t x1, std::int32_t y1, std::int32_t frame1,
                               std::int32_t image2, std::int32_t x2, std::int32_t y2, std::int32_t frame2) {
    Canvas& a = frameOf(image1, frame1);
    return a.collide(x1, y1, frameOf(image2, frame2), x2, y2, false) ? 1 : 0;
}

std::int32_t cmd_RectsOverlap(std::int32_t x1, std::int32_t y1, std::int32_t width1, std::int32_t height1,
                              std::int32_t x2, std::int32_t y2, std::int32_t width2, std::int32_t height2) {
    // Widened so x + width cannot overflow. Touching edges do not overlap: (0, 0, 10, 10) and (10,
    // 0, 10, 10) give 10 < 10, so 0.
    const std::int64_t ax = x1, ay = y1, bx = x2, by = y2;
    return bx < ax + width1 && ax < bx + width2 && by < ay + height1 && ay < by + height2 ? 1 : 0;
}

std::int32_t cmd_ImageRectOverlap(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t rect_x,
                                  std::int32_t rect_y, std::int32_t rect_width, std::int32_t rect_height) {
    return frameOf(image, 0).rectCollide(x, y, rect_x, rect_y, rect_width, rect_height, true) ? 1 : 0;
}

std::int32_t cmd_ImageRectCollide(std::int32_t image, std::int32_t x, std::int32_t y, std::int32_t frame,
                                  std::int32_t rect_x, std::int32_t rect_y, std::int32_t rect_width,
                                  std::int32_t rect_height) {
    return frameOf(image, frame).rectCollide(x, y, rect_x, rect_y, rect_width, rect_height, false) ? 1 : 0;
}

void cmd_TFormImage(std::int32_t image, float a, float b, float c, float d) { transformImage(image, a, b, c, d); }

void cmd_ScaleImage(std::int32_t image, float xscale, float yscale) { transformImage(image, xscale, 0, 0, yscale); }

void cmd_ResizeImage(std::int32_t image, float width, float height) {
    Canvas& f = frameOf(image, 0);
    // Sizes become scale factors from frame 0: asking 128 of a 64-wide frame gives 2.
    transformImage(image, width / static_cast<float>(f.width()), 0, 0, height / static_cast<float>(f.height()));
}

void cmd_RotateImage(std::int32_t image, float angle) {
    // Degrees to radians, negated: angle 90 gives t = -pi/2 and the matrix (0, 1; -1, 0).
    const float t = -angle * 3.14159265f / 180.0f;
    transformImage(image, std::cos(t), -std::sin(t), std::sin(t), std::cos(t));
}

void cmd_TFormFilter(std::int32_t enable) { graphicsState().transformFilter = enable != 0; }

std::int32_t cmd_LoadBuffer(std::int32_t buffer, RuntimeString* bmpfile) {
    const std::string file = takeString(bmpfile);
    Canvas& target = bufferFor(buffer);
    std::unique_ptr<Canvas> picture = loadPicture(file, 0, display());
    if (!picture) return 0;
    // The picture is stretched to the buffer's size; when transformCanvas returns null, the
    // unscaled picture is copied instead.
    std::unique_ptr<Canvas> scaled = transformCanvas(
        *picture, static_cast<float>(target.width()) / static_cast<float>(picture->width()), 0, 0,
        static_cast<float>(target.height()) / static_cast<float>(picture->height()), graphicsState().transformFilter,
        display());
    Canvas& source = scaled ? *scaled : *picture;
    // Handle and target origin are zeroed so the picture lands at the buffer's top-left corner;
    // the origin is put back afterwards.
    source.setHandle(0, 0);
    const Point o = target.origin();
    target.setOrigin(0, 0);
    target.blit(0, 0, source, 0, 0, source.width(), source.height(), true);
    target.setOrigin(o.x, o.y);
    return 1;
}

}  // extern "C"

void linkImageCommands(Registrar& r) {
    TRELM_COMMAND(r, "%LoadImage$bmpfile", cmd_LoadImage);
    TRELM_COMMAND(r, "%LoadAnimImage$bmpfile%cellwidth%cellheight%first%count", cmd_LoadAnimImage);
    TRELM_COMMAND(r, "%CopyImage%image", cmd_CopyImage);
    TRELM_COMMAND(r, "%CreateImage%width%height%frames=1", cmd_CreateImage);
    TRELM_COMMAND(r, "FreeImage%image", cmd_FreeImage);
    TRELM_COMMAND(r, "%SaveImage%image$bmpfile%frame=0", cmd_SaveImage);
    TRELM_COMMAND(r, "GrabImage%image%x%y%frame=0", cmd_GrabImage);
    TRELM_COMMAND(r, "%ImageBuffer%image%frame=0", cmd_ImageBuffer);
    TRELM_COMMAND(r, "DrawImage%image%x%y%frame=0", cmd_DrawImage);
    TRELM_COMMAND(r, "DrawBlock%image%x%y%frame=0", cmd_DrawBlock);
    TRELM_COMMAND(r, "DrawImageRect%image%x%y%rect_x%rect_y%rect_width%rect_height%frame=0", cmd_DrawImageRect);
    TRELM_COMMAND(r, "DrawBlockRect%image%x%y%rect_x%rect_y%rect_width%rect_height%frame=0", cmd_DrawBlockRect);
    TRELM_COMMAND(r, "TileImage%image%x=0%y=0%frame=0", cmd_TileImage);
    TRELM_COMMAND(r, "TileBlock%image%x=0%y=0%frame=0", cmd_TileBlock);
    TRELM_COMMAND(r, "MaskImage%image%red%green%blue", cmd_MaskImage);
    TRELM_COMMAND(r, "HandleImage%image%x%y", cmd_HandleImage);
    TRELM_COMMAND(r, "MidHandle%image", cmd_MidHandle);
    TRELM_COMMAND(r, "AutoMidHandle%enable", cmd_AutoMidHandle);
    TRELM_COMMAND(r, "%ImageWidth%image", cmd_ImageWidth);
    TRELM_COMMAND(r, "%ImageHeight%image", cmd_ImageHeight);
    TRELM_COMMAND(r, "%ImageXHandle%image", cmd_ImageXHandle);
    TRELM_COMMAND(r, "%ImageYHandle%image", cmd_ImageYHandle);
    TRELM_COMMAND(r, "%ImagesOverlap%image1%x1%y1%image2%x2%y2", cmd_ImagesOverlap);
    TRELM_COMMAND(r, "%ImagesCollide%image1%x1%y1%frame1%image2%x2%y2%frame2", cmd_ImagesCollide);
    TRELM_COMMAND(r, "%RectsOverlap%x1%y1%width1%height1%x2%y2%width2%height2", cmd_RectsOverlap);
    TRELM_COMMAND(r, "%ImageRectOverlap%image%x%y%rect_x%rect_y%rect_width%rect_height", cmd_ImageRectOverlap);
    TRELM_COMMAND(r, "%ImageRectCollide%image%x%y%frame%rect_x%rect_y%rect_width%rect_height", cmd_ImageRectCollide);
    TRELM_COMMAND(r, "TFormImage%image#a#b#c#d", cmd_TFormImage);
    TRELM_COMMAND(r, "ScaleImage%image#xscale#yscale", cmd_ScaleImage);
    TRELM_COMMAND(r, "ResizeImage%image#width#height", cmd_ResizeImage);
    TRELM_COMMAND(r, "RotateImage%image#angle", cmd_RotateImage);
    TRELM_COMMAND(r, "TFormFilter%enable", cmd_TFormFilter);
    linkMovieCommands(r);
    TRELM_COMMAND(r, "%LoadBuffer%buffer$bmpfile", cmd_LoadBuffer);
}

}  // namespace trelm
