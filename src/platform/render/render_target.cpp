/*
 * Keeps the back canvas's picture in step between CPU memory and a GL framebuffer, using the
 * canvas's modification count against syncedCount_ to tell which copy is newer. The constructor
 * builds a colour texture with a depth-stencil renderbuffer, sends the canvas up once and becomes
 * the pixel source of the back canvas (and of a front canvas that shares its pixels); the
 * destructor reads the picture back before letting go. bind() brings CPU changes up before 3D
 * drawing by one of three routes, drawn() marks the GPU copy newer, and pullPixels() lays on the
 * overlay, resolves samples and reads the pixels back in the canvas's own format. Multisampling
 * adds a second framebuffer that drawing goes to, with msNewer_ recording when it still has to be
 * resolved into the texture.
 */
#include "platform/render/render_target.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/render/gl_context.hpp"

namespace trelm {

RenderTarget::RenderTarget(GlContext& context, Canvas& back, Canvas* front)
    : context_(context), back_(back), front_(front), width_(back.width()), height_(back.height()) {
    // GL names and calls belong to the current context, so it is made current before anything is
    // created.
    context_.makeCurrent();
    GlState& gl = context_.state();
    glGenTextures(1, &colour_);
    gl.textureForUpload(GL_TEXTURE_2D, colour_);
    // A null data pointer only allocates the storage; upload() fills it below.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A single level with nearest filters makes the texture complete without mipmaps and samples
    // its pixels unblended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    glGenFramebuffers(1, &framebuffer_);
    gl.framebuffer(framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // On failure framebuffer_ stays 0 so valid() reports false; no compositor is made and neither
    // canvas gets this target as its pixel source, while the texture and renderbuffer are still
    // deleted by the destructor.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.forgetFramebuffer(framebuffer_);
        glDeleteFramebuffers(1, &framebuffer_);
        framebuffer_ = 0;
        return;
    }
    compositor_ = std::make_unique<OverlayCompositor>(context_);
    // The framebuffer starts as the canvas is.
    syncedCount_ = back_.modificationCount() - 1;
    // upload() sends the whole canvas and records its count; only after that do reads of the
    // canvas start going through pullPixels().
    upload();
    back_.setPixelSource(this);
    if (front_) front_->setPixelSource(this);
}

RenderTarget::~RenderTarget() {
    freeMultisample();
    if (back_.pixelSource() == this) {
        // Copies a GPU-newer picture into the canvas before detaching, so the canvas keeps the
        // last 3D drawing once the GL objects are gone.
        pullPixels(back_);
        back_.setPixelSource(nullptr);
    }
    if (front_ && front_->pixelSource() == this) front_->setPixelSource(nullptr);
    context_.makeCurrent();
    GlState& gl = context_.state();
    if (framebuffer_) {
        gl.forgetFramebuffer(framebuffer_);
        glDeleteFramebuffers(1, &framebuffer_);
    }
    // The state cache drops the name first so it keeps no binding for a deleted texture.
    gl.forgetTexture(colour_);
    glDeleteTextures(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
}

void RenderTarget::bind(bool wholePictureCleared) {
    GlState& gl = context_.state();
    // A differing count means the CPU changed the canvas since the GPU copy was last in step; with
    // no difference the framebuffer is just bound.
    if (back_.modificationCount() != syncedCount_) {
        if (wholePictureCleared) {
            // The clear will cover every pixel, so the CPU changes and any recorded overlay are
            // dropped and the count is simply accepted as synced.
            back_.stopRecording();
            syncedCount_ = back_.modificationCount();
            gpuNewer_ = false;
        } else if (back_.recordingWrites()) {
            // All the CPU changed since is in the overlay.
            composeOverlay();
            syncedCount_ = back_.modificationCount();
        } else {
            upload();
            // What the CPU drew goes on under the samples too.
            if (msFramebuffer_) gl.blitColour(framebuffer_, msFramebuffer_, width_, height_);
        }
    }
    // With multisampling on, drawing goes to the samples; resolve() copies them into the texture
    // when the picture is read or shown.
    gl.framebuffer(msFramebuffer_ ? msFramebuffer_ : framebuffer_);
}

void RenderTarget::drawn() {
    // Bumping the canvas's count and taking it as synced leaves bind() seeing no CPU change, while
    // gpuNewer_ tells pullPixels() a readback is needed.
    back_.countModification();
    syncedCount_ = back_.modificationCount();
    gpuNewer_ = true;
    if (msFramebuffer_) msNewer_ = true;
}

bool RenderTarget::setMultisample(bool on) {
    // Already in the asked state: true with nothing done.
    if (on == (msFramebuffer_ != 0)) return true;
    context_.makeCurrent();
    GlState& gl = context_.state();
    if (!on) {
        // The samples are resolved before the renderbuffers go, so drawing held only there reaches
        // the texture.
        resolve();
        freeMultisample();
        return true;
    }
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // At most 4 samples: a driver reporting 8 gets 4, one reporting 1 or 0 returns false with
    // nothing allocated.
    const GLsizei samples = std::min<GLint>(most, 4);
    if (samples < 2) return false;
    glGenRenderbuffers(1, &msColour_);
    glBindRenderbuffer(GL_RENDERBUFFER, msColour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width_, height_);
    glGenRenderbuffers(1, &msDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width_, height_);
    glGenFramebuffers(1, &msFramebuffer_);
    gl.framebuffer(msFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Deletes the partial objects and zeroes their names, so multisampled() stays false.
        freeMultisample();
        return false;
    }
    // The picture so far carries on in the samples (its depth starts afresh).
    gl.blitColour(framebuffer_, msFramebuffer_, width_, height_);
    return true;
}

void RenderTarget::resolve() {
    // The flag is cleared before the blit, so a second call without new drawing copies nothing.
    if (!msNewer_) return;
    msNewer_ = false;
    context_.makeCurrent();
    context_.state().blitColour(msFramebuffer_, framebuffer_, width_, height_);
}

void RenderTarget::freeMultisample() {
    // Nothing allocated: returns before making the context current.
    if (!msFramebuffer_ && !msColour_ && !msDepth_) return;
    context_.makeCurrent();
    GlState& gl = context_.state();
    if (msFramebuffer_) {
        gl.forgetFramebuffer(msFramebuffer_);
        glDeleteFramebuffers(1, &msFramebuffer_);
    }
    glDeleteRenderbuffers(1, &msColour_);
    glDeleteRenderbuffers(1, &msDepth_);
    msFramebuffer_ = msColour_ = msDepth_ = 0;
    msNewer_ = false;
}

void RenderTarget::upload() {
    GlState& gl = context_.state();
    const PixelFormat& f = back_.format();
    const void* data = back_.pixels();
    // A canvas in another layout is converted pixel by pixel into one 32-bit word each through the
    // format's load; rows come through row(y), so the canvas's row pitch does not matter. A 640 x
    // 480 canvas needs 307200 words of scratch.
    if (!f.standard32()) {
        scratch_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* row = back_.row(y);
            std::uint32_t* out = scratch_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
            for (int x = 0; x < width_; ++x) out[x] = f.load(row + static_cast<std::ptrdiff_t>(x) * f.bytesPerPixel());
        }
        data = scratch_.data();
    }
    gl.textureForUpload(GL_TEXTURE_2D, colour_);
    gl.call(glPixelStorei, static_cast<GLenum>(GL_UNPACK_ALIGNMENT), 4);
    gl.call(glTexSubImage2D, static_cast<GLenum>(GL_TEXTURE_2D), 0, 0, 0, width_, height_, static_cast<GLenum>(GL_RGBA),
            static_cast<GLenum>(GL_UNSIGNED_BYTE), data);
    syncedCount_ = back_.modificationCount();
    gpuNewer_ = false;
    ++uploads_;
}

// The canvas may record CPU writes as an overlay only for the back canvas, while the GPU copy is
// newer and the compositor reports ready.
bool RenderTarget::overlays(Canvas& canvas) { return gpuNewer_ && &canvas == &back_ && compositor_ && compositor_->ready(); }

void RenderTarget::composeOverlay() {
    if (!back_.recordingWrites()) return;
    // The overlay goes onto whichever framebuffer drawing uses; on the samples it sits unresolved,
    // hence msNewer_.
    compositor_->compose(back_, msFramebuffer_ ? msFramebuffer_ : framebuffer_);
    if (msFramebuffer_) msNewer_ = true;
    back_.stopRecording();
}

void RenderTarget::pullPixels(Canvas&) {
    if (!gpuNewer_) return;
    // Order matters: the overlay is laid on, the samples resolved into the texture, and only then
    // is the single-sampled framebuffer read.
    composeOverlay();
    gpuNewer_ = false;
    resolve();
    context_.makeCurrent();
    GlState& gl = context_.state();
    gl.framebuffer(framebuffer_);
    gl.call(glPixelStorei, static_cast<GLenum>(GL_PACK_ALIGNMENT), 4);
    const PixelFormat& f = back_.format();
    ++readbacks_;
    // Framebuffer row 0 is the top row, since the vertex shader flips y, so the rows land in
    // canvas order without flipping.
    if (f.standard32()) {
        gl.call(glReadPixels, 0, 0, width_, height_, static_cast<GLenum>(GL_RGBA), static_cast<GLenum>(GL_UNSIGNED_BYTE),
                static_cast<void*>(back_.pixels()));
        return;
    }
    scratch_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    gl.call(glReadPixels, 0, 0, width_, height_, static_cast<GLenum>(GL_RGBA), static_cast<GLenum>(GL_UNSIGNED_BYTE),
            static_cast<void*>(scratch_.data()));
    // Other layouts are read into scratch_ and stored back pixel by pixel through the format's
    // store.
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* row = back_.row(y);
        const std::uint32_t* in = scratch_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        for (int x = 0; x < width_; ++x) f.store(row + static_cast<std::ptrdiff_t>(x) * f.bytesPerPixel(), in[x]);
    }
}

}  // namespace trelm
