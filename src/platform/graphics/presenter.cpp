/*
 * Draws a canvas or a GPU picture into the window with one shader program, one vertex array and
 * one texture, made by init on the given context and deleted by the destructor. Both present and
 * readWindow go through draw, which uploads the canvas again only when its buffer, modification
 * count or size differ from the last upload. openGl33Available probes once for a 3.3 context.
 */
#include "platform/graphics/presenter.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "platform/graphics/canvas.hpp"
#include "platform/render/gl_context.hpp"

namespace trelm {

namespace {

// Vertex IDs 0 to 3 give corners (0,0), (1,0), (0,1), (1,1); uv's y is flipped, so vertex 2, at
// clip (-1,1) in the top left, samples texture row 0.
const char* const kVertexShader = R"(#version 330 core
out vec2 uv;
void main() {
    // One triangle strip over the viewport; canvas row 0 is the top.
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Canvases keep blue, green, red in memory order for 24 and 32 bits; they go
// up as they are and the shader puts the channels back in place.
const char* const kFragmentShader = R"(#version 330 core
in vec2 uv;
out vec4 colour;
uniform sampler2D picture;
uniform bool swizzle;
void main() {
    vec4 t = texture(picture, uv);
    colour = vec4(swizzle ? t.bgr : t.rgb, 1.0);
}
)";

}  // namespace

// When init fails, the half-made presenter is destroyed, and the destructor deletes only the
// objects that got names.
std::unique_ptr<Presenter> Presenter::create(GlContext& context) {
    std::unique_ptr<Presenter> p(new Presenter(context));
    if (!p->init()) return nullptr;
    return p;
}

bool Presenter::init() {
    context_.makeCurrent();
    program_ = buildProgram(kVertexShader, kFragmentShader);
    if (!program_) return false;
    swizzleLocation_ = glGetUniformLocation(program_, "swizzle");
    glGenVertexArrays(1, &vao_);
    glGenTextures(1, &texture_);
    context_.state().textureForUpload(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    nvxMemory_ = epoxy_has_gl_extension("GL_NVX_gpu_memory_info");
    atiMemory_ = epoxy_has_gl_extension("GL_ATI_meminfo");
    if (nvxMemory_) {
        GLint kib = 0;
        glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &kib);
        // The extension reports KiB, so 2097152 becomes 2 GiB in bytes.
        totalMemory_ = std::int64_t{kib} * 1024;
    } else if (atiMemory_) {
        GLint info[4] = {};
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, info);
        totalMemory_ = std::int64_t{info[0]} * 1024;  // the best figure it gives
    }
    return true;
}

Presenter::~Presenter() {
    context_.makeCurrent();
    GlState& gl = context_.state();
    // Each name leaves the tracked state before it is deleted, since GL may hand the same name to
    // a later object and a stale record would match it.
    if (texture_) {
        gl.forgetTexture(texture_);
        glDeleteTextures(1, &texture_);
    }
    if (vao_) {
        gl.forgetVertexArray(vao_);
        glDeleteVertexArrays(1, &vao_);
    }
    if (program_) {
        gl.forgetProgram(program_);
        glDeleteProgram(program_);
    }
}

std::int64_t Presenter::availableVideoMemory() const {
    context_.makeCurrent();
    GLint info[4] = {};
    if (nvxMemory_) {
        glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, info);
        return std::int64_t{info[0]} * 1024;
    }
    if (atiMemory_) {
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, info);
        return std::int64_t{info[0]} * 1024;
    }
    return 0;
}

// Sends the pixels in memory order: 32 bits as RGBA bytes and 24 as RGB (the shader swaps the
// channels back), 16 as packed 5-6-5 values.
void Presenter::upload(Canvas& canvas) {
    canvas.syncPixels();
    const int w = canvas.width(), h = canvas.height(), depth = canvas.depth();
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, internal = GL_RGBA8;
    if (depth == 24) {
        format = GL_RGB;
        internal = GL_RGB8;
    } else if (depth == 16) {
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        internal = GL_RGB8;
    }
    context_.state().textureForUpload(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row length in pixels comes from the pitch, so row padding is skipped: a 24-bit canvas with
    // pitch 12 has rows of 4 pixels; alignment 1 stops GL from adding padding of its own.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, canvas.pitch() / (depth / 8));
    // Storage is remade only for a new size or depth; otherwise the existing texture is
    // overwritten in place.
    if (w != textureWidth_ || h != textureHeight_ || depth != textureDepth_) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, canvas.pixels());
        textureWidth_ = w;
        textureHeight_ = h;
        textureDepth_ = depth;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, type, canvas.pixels());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Remembered so draw can recognise an unchanged canvas and skip the upload.
    uploadedPixels_ = canvas.pixels();
    uploadedCount_ = canvas.modificationCount();
}

void Presenter::present(Canvas& canvas, const GpuPicture* gpu, bool stretch, bool vsync) {
    context_.makeCurrent();
    const int interval = vsync ? 1 : 0;
    // swapInterval_ starts at -1, so the first present always sets it.
    if (interval != swapInterval_) {
        SDL_GL_SetSwapInterval(interval);
        swapInterval_ = interval;
    }
    draw(canvas, gpu, stretch);
    SDL_GL_SwapWindow(context_.window());
}

void Presenter::draw(Canvas& canvas, const GpuPicture* gpu, bool stretch) {
    if (!gpu && (canvas.pixels() != uploadedPixels_ || canvas.modificationCount() != uploadedCount_ ||
                 canvas.width() != textureWidth_ || canvas.height() != textureHeight_))
        upload(canvas);
    const int width = gpu ? gpu->width : canvas.width(), height = gpu ? gpu->height : canvas.height();
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(context_.window(), &ww, &wh);
    GlState& gl = context_.state();
    gl.framebuffer(0);
    gl.copyPixels();
    // The quad covers the window unless a plain window is larger than its picture.
    if (!stretch && (width < ww || height < wh)) {
        gl.viewport(0, 0, ww, wh);
        gl.clearColor(0, 0, 0, 1);
        gl.call(glClear, static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT));
    }
    if (stretch) gl.viewport(0, 0, ww, wh);
    else gl.viewport(0, wh - height, width, height);
    gl.program(program_);
    // Packed 5-6-5 pixels arrive already in RGB order; the GPU picture and 24- or 32-bit canvases
    // need the swap.
    gl.call(glUniform1i, swizzleLocation_, gpu || canvas.depth() != 16 ? 1 : 0);
    gl.texture(0, GL_TEXTURE_2D, gpu ? gpu->texture : texture_);
    gl.sampler(0, 0);
    gl.vertexArray(vao_);
    // There are no vertex buffers: the empty vertex array is bound only because core profile draws
    // need one, and the shader makes the corners.
    gl.call(glDrawArrays, static_cast<GLenum>(GL_TRIANGLE_STRIP), 0, 4);
}

bool Presenter::readWindow(Canvas& canvas, const GpuPicture* gpu, bool stretch, std::vector<std::uint32_t>& argb,
                           int& width, int& height) {
    context_.makeCurrent();
    SDL_GL_GetDrawableSize(context_.window(), &width, &height);
    if (width <= 0 || height <= 0) return false;
    draw(canvas, gpu, stretch);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // GL returns rows from the bottom, so output row y takes row height-1-y, and its red,
            // green and blue bytes are packed as opaque ARGB.
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
            argb[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    return glGetError() == GL_NO_ERROR;
}

bool openGl33Available() {
    // Asked before the video system runs, the answer is not known yet: not kept.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // The probe runs once, on the first call after video init, and its answer is kept for the
    // process.
    static const bool available = [] {
        requestCoreContext();
        SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (!probe) return false;
        SDL_GLContext context = SDL_GL_CreateContext(probe);
        const bool ok = context && epoxy_gl_version() >= 33;
        if (context) SDL_GL_MakeCurrent(probe, nullptr);
        AppRuntime* app = currentApp();
        // A passing context goes to the app to keep; a failing one, or any context when no app
        // runs, is deleted.
        if (ok && app) app->keepSpareGlContext(context);
        else if (context) SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(probe);
        return ok;
    }();
    return available;
}

}  // namespace trelm
