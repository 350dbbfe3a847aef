// The back buffer as the 3D device draws it: a framebuffer of the back
// canvas's size (colour texture, 24-bit depth and 8-bit stencil). The picture
// lives in two places. After 3D drawing the GPU copy is newer: 2D drawing on
// the back canvas is then recorded as an overlay and laid over the GPU copy
// when the picture is next shown, drawn on or read; any CPU access that reads
// the canvas reads the picture back first (this is the canvas's pixel
// source). A later 3D draw first sends up what the CPU changed since.
#pragma once

#include <cstdint>
#include <vector>

#include <memory>

#include "platform/graphics/canvas.hpp"
#include "platform/graphics/presenter.hpp"
#include "platform/render/overlay_compositor.hpp"

namespace trelm {

class GlContext;

class RenderTarget final : public PixelSource {
public:
    // `front` is the window's front canvas when it shares the back's pixels.
    RenderTarget(GlContext& context, Canvas& back, Canvas* front);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool valid() const { return framebuffer_ != 0; }
    // Before any 3D drawing: CPU changes go up, the framebuffer is bound.
    // A clear about to paint over the whole picture needs none of them.
    void bind(bool wholePictureCleared = false);
    int width() const { return width_; }
    int height() const { return height_; }
    // 3D drawing changed the picture (counts as a modification of the canvas).
    void drawn();
    bool gpuNewer() const { return gpuNewer_; }
    // The picture as a texture, the overlay laid on and its samples resolved.
    GpuPicture picture() {
        composeOverlay();
        resolve();
        return {colour_, width_, height_};
    }
    // Antialiasing: 3D drawing goes to a multisampled copy of the picture,
    // resolved into it whenever the picture is read or shown. False when the
    // driver has no multisampling (drawing then stays as it is).
    bool setMultisample(bool on);
    bool multisampled() const { return msFramebuffer_ != 0; }
    // The CPU copy is the picture from now on (full-screen Flip traded it).
    void cpuReplaced() { syncedCount_ = back_.modificationCount() - 1; gpuNewer_ = false; }
    bool alphaChannel() const { return back_.format().mask(PixelFormat::A) != 0; }
    std::uint64_t readbacks() const { return readbacks_; }
    std::uint64_t uploads() const { return uploads_; }

    void pullPixels(Canvas& canvas) override;
    bool overlays(Canvas& canvas) override;

private:
    void upload();
    void composeOverlay();
    void resolve();
    void freeMultisample();

    GlContext& context_;
    Canvas& back_;
    Canvas* front_;
    int width_, height_;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    unsigned msFramebuffer_ = 0, msColour_ = 0, msDepth_ = 0;
    bool gpuNewer_ = false;
    bool msNewer_ = false;  // the multisampled copy holds drawing not yet resolved
    std::uint32_t syncedCount_;
    std::vector<std::uint32_t> scratch_;
    std::unique_ptr<OverlayCompositor> compositor_;
    std::uint64_t readbacks_ = 0, uploads_ = 0;
};

}  // namespace trelm
