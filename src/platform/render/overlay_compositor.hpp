// Lays 2D drawing recorded on a canvas (its overlay: the pixels set since the
// 3D picture became newer on the GPU) over that picture, on the GPU: only the
// written area goes up, with a byte per pixel saying which pixels were set,
// and one quad puts exactly those pixels into the framebuffer. The picture is
// never read back for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace trelm {

class Canvas;
class GlContext;
struct IntRect;

class OverlayCompositor {
public:
    explicit OverlayCompositor(GlContext& context) : context_(context) {}
    ~OverlayCompositor();
    OverlayCompositor(const OverlayCompositor&) = delete;
    OverlayCompositor& operator=(const OverlayCompositor&) = delete;

    // Whether it can work on its context. The shaders are made on the first
    // call: a program that never draws 2D over 3D does not wait for them.
    bool ready();

    // Draws the pixels `canvas` recorded as written into `framebuffer`, which
    // is the canvas's size with rows from the top, as the canvas holds them
    // (all four bytes of a 32-bit pixel; other depths as 32-bit ARGB).
    void compose(const Canvas& canvas, unsigned framebuffer);

private:
    bool init();
    void upload(const Canvas& canvas, const IntRect& area);

    GlContext& context_;
    unsigned program_ = 0, vao_ = 0, colour_ = 0, cover_ = 0;
    int areaLocation_ = -1, sizeLocation_ = -1;
    int width_ = 0, height_ = 0;
    bool tried_ = false, ready_ = false;
    std::vector<std::uint32_t> scratch_;
};

}  // namespace trelm
