/*
 * Composites a canvas's recorded 2D writes over a GL framebuffer. ready() builds the shader
 * program and an empty vertex array once, on its first call. compose() recreates two full-size
 * textures whenever the canvas size changes. It then uploads each written rectangle into both
 * textures, the colour and a one-byte-per-pixel cover mask. Finally it draws one four-vertex strip
 * per rectangle, discarding fragments whose cover byte is below half. Unpack state is set around
 * the uploads and put back to GL's defaults afterwards.
 */
#include "platform/render/overlay_compositor.hpp"

#include <epoxy/gl.h>

#include "platform/graphics/canvas.hpp"
#include "platform/render/gl_context.hpp"

namespace trelm {

namespace {

// One quad over the area, its edges on pixel edges: every sample of a pixel
// inside is drawn and none outside (a scissor would leave samples of the
// edge pixels out on some multisampling rasterisers).
const char* const kVertexShader = R"(#version 330 core
uniform vec4 area;  // x0, y0, x1, y1 in pixels
uniform vec2 size;
out float gl_ClipDistance[1];
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 p = mix(area.xy, area.zw, corner);
    gl_Position = vec4(p / size * 2.0 - 1.0, 0.0, 1.0);
    gl_ClipDistance[0] = 1.0;  // the 3D device may have a clip plane on
}
)";

// Pixel for pixel: the framebuffer's row r is the canvas's row r, and so is
// the textures'.
const char* const kFragmentShader = R"(#version 330 core
out vec4 colour;
uniform sampler2D picture;
uniform sampler2D cover;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (texelFetch(cover, p, 0).r < 0.5) discard;
    colour = texelFetch(picture, p, 0);
}
)";

// Allocates storage only (null data) and reuses an existing name. Nearest filtering and a
// base-only level range keep the single-level texture complete for texelFetch.
void makeTexture(GlState& gl, unsigned& id, GLint internal, GLenum format, int width, int height) {
    if (!id) glGenTextures(1, &id);
    gl.textureForUpload(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

}  // namespace

bool OverlayCompositor::ready() {
    // tried_ keeps a failed init from running again: every later call returns the stored result.
    if (!tried_) {
        tried_ = true;
        ready_ = init();
    }
    return ready_;
}

bool OverlayCompositor::init() {
    context_.makeCurrent();
    program_ = buildProgram(kVertexShader, kFragmentShader);
    // On failure nothing else is made, and ready() stays false for good.
    if (!program_) return false;
    GlState& gl = context_.state();
    gl.program(program_);
    // Texture units are fixed here: picture on unit 0 and cover on unit 1, matching the units
    // compose binds.
    glUniform1i(glGetUniformLocation(program_, "picture"), 0);
    glUniform1i(glGetUniformLocation(program_, "cover"), 1);
    areaLocation_ = glGetUniformLocation(program_, "area");
    sizeLocation_ = glGetUniformLocation(program_, "size");
    glGenVertexArrays(1, &vao_);
    return true;
}

OverlayCompositor::~OverlayCompositor() {
    context_.makeCurrent();
    GlState& gl = context_.state();
    // Each name is forgotten in the state cache before deletion so the cache keeps no binding to a
    // deleted object.
    for (unsigned* t : {&colour_, &cover_})
        if (*t) {
            gl.forgetTexture(*t);
            glDeleteTextures(1, t);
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

void OverlayCompositor::upload(const Canvas& canvas, const IntRect& a) {
    GlState& gl = context_.state();
    const PixelFormat& f = canvas.format();
    // Points at the rectangle's first pixel in canvas memory. For 32-bit formats, GL reads
    // straight from the canvas with the row length set to the pitch in pixels.
    const void* pixels = canvas.row(a.y0) + static_cast<std::ptrdiff_t>(a.x0) * f.bytesPerPixel();
    int rowLength = canvas.pitch() / f.bytesPerPixel();
    // Other depths are converted into scratch_ as 32-bit values, packed tightly so the row length
    // becomes the rectangle's width. Example: a 10 x 3 area fills 30 entries.
    if (!f.standard32()) {
        scratch_.resize(static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height()));
        std::uint32_t* out = scratch_.data();
        for (int y = a.y0; y < a.y1; ++y) {
            const std::uint8_t* in = canvas.row(y);
            for (int x = a.x0; x < a.x1; ++x) *out++ = f.load(in + static_cast<std::ptrdiff_t>(x) * f.bytesPerPixel());
        }
        pixels = scratch_.data();
        rowLength = a.width();
    }
    gl.textureForUpload(GL_TEXTURE_2D, colour_);
    gl.call(glPixelStorei, static_cast<GLenum>(GL_UNPACK_ROW_LENGTH), rowLength);
    gl.call(glTexSubImage2D, static_cast<GLenum>(GL_TEXTURE_2D), 0, a.x0, a.y0, a.width(), a.height(),
            static_cast<GLenum>(GL_RGBA), static_cast<GLenum>(GL_UNSIGNED_BYTE), pixels);
    gl.textureForUpload(GL_TEXTURE_2D, cover_);
    // The cover bytes have their own pitch at one byte per pixel, so the row length is set again
    // before this second upload.
    gl.call(glPixelStorei, static_cast<GLenum>(GL_UNPACK_ROW_LENGTH), canvas.writtenPitch());
    gl.call(glTexSubImage2D, static_cast<GLenum>(GL_TEXTURE_2D), 0, a.x0, a.y0, a.width(), a.height(),
            static_cast<GLenum>(GL_RED), static_cast<GLenum>(GL_UNSIGNED_BYTE),
            static_cast<const void*>(canvas.writtenRow(a.y0) + a.x0));
}

void OverlayCompositor::compose(const Canvas& canvas, unsigned framebuffer) {
    // With no written rectangles there is nothing to upload or draw, and the context is not even
    // made current.
    const std::vector<IntRect> rects = canvas.writtenRects();
    if (rects.empty()) return;
    context_.makeCurrent();
    GlState& gl = context_.state();
    // Textures are reallocated only when the size changes, which drops their old contents;
    // otherwise only the written rectangles are refreshed.
    if (canvas.width() != width_ || canvas.height() != height_) {
        width_ = canvas.width();
        height_ = canvas.height();
        makeTexture(gl, colour_, GL_RGBA8, GL_RGBA, width_, height_);
        makeTexture(gl, cover_, GL_R8, GL_RED, width_, height_);
    }
    // Byte alignment is needed because one-byte cover rows and odd pitches need not be multiples
    // of four.
    gl.call(glPixelStorei, static_cast<GLenum>(GL_UNPACK_ALIGNMENT), 1);
    for (const IntRect& r : rects) upload(canvas, r);
    gl.call(glPixelStorei, static_cast<GLenum>(GL_UNPACK_ROW_LENGTH), 0);
    gl.call(glPixelStorei, static_cast<GLenum>(GL_UNPACK_ALIGNMENT), 4);

    gl.framebuffer(framebuffer);
    gl.viewport(0, 0, width_, height_);
    gl.copyPixels();
    gl.program(program_);
    gl.texture(0, GL_TEXTURE_2D, colour_);
    // Sampler 0 unbinds any sampler object, so the textures' own nearest parameters apply.
    gl.sampler(0, 0);
    gl.texture(1, GL_TEXTURE_2D, cover_);
    gl.sampler(1, 0);
    gl.vertexArray(vao_);
    gl.call(glUniform2f, sizeLocation_, static_cast<float>(width_), static_cast<float>(height_));
    // One draw per rectangle: the vertex shader places the corners from area and size, and
    // gl_VertexID picks them, so the vertex array carries no attributes.
    for (const IntRect& r : rects) {
        gl.call(glUniform4f, areaLocation_, static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1),
                static_cast<float>(r.y1));
        gl.call(glDrawArrays, static_cast<GLenum>(GL_TRIANGLE_STRIP), 0, 4);
    }
}

}  // namespace trelm
