/*
 * Gives each canvas an attached GL texture, uploaded again only when the canvas's modification
 * count moves or the display's context has changed. update decides whether the name is reusable,
 * then sends attached DXT levels (compressed when s3tc is true, else decoded on the CPU) or the
 * canvas pixels, with a mip chain when the canvas asks. Pixels go up as RGBA bytes and a
 * per-texture swizzle restores the channel order. The name is deleted only while its context still
 * lives.
 */
#include "platform/render/gpu_texture.hpp"

#include <epoxy/gl.h>

#include <cstring>

#include "platform/render/gl_context.hpp"
#include "platform/render/mipmaps.hpp"

namespace trelm {

namespace {

// Canvas faces 0 -X, 1 +Z, 2 +X, 3 -Z, 4 +Y, 5 -Y. Both conventions pick a
// face and its (s, t) from a direction the same way, with row 0 first, so the
// engine's left-handed directions sample the faces as they are stored.
constexpr GLenum kCubeFace[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                                 GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                                 GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};

GLenum compressedFormat(DxtFormat f) {
    switch (f) {
        case DxtFormat::Dxt1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        case DxtFormat::Dxt3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        case DxtFormat::Dxt5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
    return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
}

// Reads each row at canvas.pitch() into tightly packed ARGB rows, dropping any row padding.
ArgbLevel faceArgb(Canvas& canvas, int face) {
    ArgbLevel level;
    level.width = canvas.width();
    level.height = canvas.height();
    level.argb.resize(static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height));
    const PixelFormat& f = canvas.format();
    const int bpp = f.bytesPerPixel();
    const std::uint8_t* pixels = canvas.pixelsOfFace(face);
    // 32-bit ARGB canvases need at most their alpha set: a loop the compiler vectorises.
    const std::uint32_t opaque = f.mask(PixelFormat::A) ? 0 : 0xFF000000u;
    for (int y = 0; y < level.height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * canvas.pitch();
        std::uint32_t* out = level.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width);
        if (f.standard32()) {
            std::memcpy(out, row, static_cast<std::size_t>(level.width) * 4);
            for (int x = 0; x < level.width; ++x) out[x] |= opaque;
        } else {
            for (int x = 0; x < level.width; ++x) out[x] = f.load(row + static_cast<std::ptrdiff_t>(x) * bpp);
        }
    }
    return level;
}

// ARGB words are blue, green, red, alpha in memory: they go up as RGBA bytes
// and the texture's swizzle puts the channels back.
void setSwizzle(GLenum target, bool alpha) {
    // Without alpha the sampled alpha reads as 1.
    const GLint swizzle[4] = {GL_BLUE, GL_GREEN, GL_RED, alpha ? GL_ALPHA : GL_ONE};
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

}  // namespace

GpuTexture::~GpuTexture() {
    if (!id_) return;
    // If the context is gone, its names went with it and nothing is deleted.
    if (GlContext* context = liveContext(life_)) {
        // Forgotten first so a later texture given this name is not skipped as already bound.
        context->state().forgetTexture(id_);
        glDeleteTextures(1, &id_);
    }
}

GpuTexture& GpuTexture::of(Canvas& canvas) {
    // The canvas owns the attachment, created once on first request.
    if (auto* t = dynamic_cast<GpuTexture*>(canvas.attachment())) return *t;
    std::unique_ptr<GpuTexture> t(new GpuTexture());
    GpuTexture& ref = *t;
    canvas.setAttachment(std::move(t));
    return ref;
}

void GpuTexture::attachCompressed(Canvas& canvas, CompressedLevels levels) {
    GpuTexture& t = of(canvas);
    t.compressed_ = std::make_unique<CompressedLevels>(std::move(levels));
    // The count records which canvas state these levels describe; later drawing makes update drop
    // them.
    t.compressedCount_ = canvas.modificationCount();
}

const CompressedLevels* GpuTexture::compressedOf(const Canvas& canvas) {
    auto* t = dynamic_cast<const GpuTexture*>(canvas.attachment());
    return t ? t->compressed_.get() : nullptr;
}

unsigned GpuTexture::update(Canvas& canvas, GlContext& context, bool s3tc) {
    // Reused when the canvas is unchanged since the upload and its context still lives.
    if (uploaded_ && canvas.modificationCount() == uploadedCount_ && life_.lock()) return id_;
    if (!life_.lock()) {
        // First use, or a new display's context: the old name went with the old one.
        life_ = context.life();
        id_ = 0;
    }
    GlState& gl = context.state();
    cube_ = canvas.faceCount() == 6;
    const GLenum target = cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    if (!id_) gl.call(glGenTextures, 1, &id_);
    // The scratch unit becomes active, so the upload calls below act on this texture.
    gl.textureForUpload(target, id_);
    if (compressed_ && canvas.modificationCount() != compressedCount_) compressed_.reset();  // drawn on since
    // uploadCompressed returns true in every path, so pixels are sent only when no compressed
    // levels remain.
    if (!compressed_ || !uploadCompressed(context, s3tc)) uploadPixels(canvas, context);
    // Caps sampling at the levels sent: 9 levels give a maximum of 8.
    gl.call(glTexParameteri, target, static_cast<GLenum>(GL_TEXTURE_MAX_LEVEL), levels_ - 1);
    uploaded_ = true;
    uploadedCount_ = canvas.modificationCount();
    canvas.setMipmapCount(uploadedCount_);
    ++uploads_;
    return id_;
}

bool GpuTexture::uploadCompressed(GlContext& context, bool s3tc) {
    GlState& gl = context.state();
    const CompressedLevels& c = *compressed_;
    int w = c.width, h = c.height;
    gl.call(glPixelStorei, static_cast<GLenum>(GL_UNPACK_ALIGNMENT), 1);
    if (!s3tc) {
        // Decoded words are B, G, R, A in memory and go up as RGBA, so red and blue are swapped
        // back; compressed data need no swap.
        const GLint swizzle[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA};
        gl.call(glTexParameteriv, static_cast<GLenum>(GL_TEXTURE_2D), static_cast<GLenum>(GL_TEXTURE_SWIZZLE_RGBA),
                static_cast<const GLint*>(swizzle));
    } else {
        const GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        gl.call(glTexParameteriv, static_cast<GLenum>(GL_TEXTURE_2D), static_cast<GLenum>(GL_TEXTURE_SWIZZLE_RGBA),
                static_cast<const GLint*>(swizzle));
    }
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
        const GLint level = static_cast<GLint>(i);
        if (s3tc) {
            gl.call(glCompressedTexImage2D, static_cast<GLenum>(GL_TEXTURE_2D), level, compressedFormat(c.format), w, h,
                    0, static_cast<GLsizei>(c.levels[i].size()), static_cast<const void*>(c.levels[i].data()));
        } else {
            const std::vector<std::uint32_t> argb = decodeDxtLevel(c.format, c.levels[i].data(), w, h);
            gl.call(glTexImage2D, static_cast<GLenum>(GL_TEXTURE_2D), level, static_cast<GLint>(GL_RGBA8), w, h, 0,
                    static_cast<GLenum>(GL_RGBA), static_cast<GLenum>(GL_UNSIGNED_BYTE),
                    static_cast<const void*>(argb.data()));
        }
        // Sides halve down to 1: 256 x 64 gives 128 x 32, ..., 2 x 1, 1 x 1.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    levels_ = static_cast<int>(c.levels.size());
    return true;
}

void GpuTexture::uploadPixels(Canvas& canvas, GlContext& context) {
    GlState& gl = context.state();
    const PixelFormat& f = canvas.format();
    const bool mipmap = (canvas.flags() & kCanvasMipmap) != 0;
    const GLenum target = cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl.call(setSwizzle, target, f.mask(PixelFormat::A) != 0);
    gl.call(glPixelStorei, static_cast<GLenum>(GL_UNPACK_ALIGNMENT), 4);
    levels_ = 1;
    for (int face = 0; face < canvas.faceCount(); ++face) {
        const GLenum faceTarget = cube_ ? kCubeFace[face] : GL_TEXTURE_2D;
        auto send = [&](int level, int w, int h, const void* data) {
            gl.call(glTexImage2D, faceTarget, level, static_cast<GLint>(GL_RGBA8), w, h, 0, static_cast<GLenum>(GL_RGBA),
                    static_cast<GLenum>(GL_UNSIGNED_BYTE), data);
        };
        // 32-bit ARGB canvases without mipmaps go straight from canvas memory.
        if (f.standard32() && !mipmap) {
            send(0, canvas.width(), canvas.height(), canvas.pixelsOfFace(face));
            continue;
        }
        const ArgbLevel top = faceArgb(canvas, face);
        send(0, top.width, top.height, top.argb.data());
        if (!mipmap) continue;
        // The chain starts one level below the top, hence its size plus one.
        const std::vector<ArgbLevel> chain = buildMipChain(top, f);
        for (std::size_t i = 0; i < chain.size(); ++i)
            send(static_cast<int>(i) + 1, chain[i].width, chain[i].height, chain[i].argb.data());
        levels_ = static_cast<int>(chain.size()) + 1;
    }
}

}  // namespace trelm
