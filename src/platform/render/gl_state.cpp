/*
 * Remembers the last value set for each piece of GL state and calls GL through call only when a
 * request differs, counting each call. Cached values start at -1 or kUnknown; the forget methods
 * and blitColour reset a value to unknown or 0 when GL changed it outside the cache or an object
 * is deleted. Texture binds switch the active unit first, since glBindTexture acts on it.
 */
#include "platform/render/gl_state.hpp"

namespace trelm {

namespace {

// Indexed by GlState::Cap, so the order must match that enum.
constexpr GLenum kCapEnum[GlState::kCapCount] = {GL_BLEND,  GL_DEPTH_TEST,  GL_CULL_FACE,   GL_SCISSOR_TEST,
                                                 GL_DITHER, GL_MULTISAMPLE, GL_STENCIL_TEST};

}  // namespace

void GlState::enable(Cap cap, bool on) {
    // caps_ starts at -1, which equals neither 0 nor 1, so the first request for each capability
    // reaches GL.
    const signed char want = on ? 1 : 0;
    if (caps_[cap] == want) return;
    caps_[cap] = want;
    if (on) call(glEnable, kCapEnum[cap]);
    else call(glDisable, kCapEnum[cap]);
}

void GlState::blendFunc(GLenum src, GLenum dst) {
    if (src == blendSrc_ && dst == blendDst_) return;
    blendSrc_ = src;
    blendDst_ = dst;
    call(glBlendFunc, src, dst);
}

void GlState::depthFunc(GLenum func) {
    if (func == depthFunc_) return;
    depthFunc_ = func;
    call(glDepthFunc, func);
}

void GlState::depthMask(bool on) {
    if (depthMask_ == (on ? 1 : 0)) return;
    depthMask_ = on ? 1 : 0;
    call(glDepthMask, static_cast<GLboolean>(on ? GL_TRUE : GL_FALSE));
}

void GlState::stencilFunc(GLenum func, int ref) {
    if (func == stencilFunc_ && ref == stencilRef_) return;
    stencilFunc_ = func;
    stencilRef_ = ref;
    call(glStencilFunc, func, ref, 0xFFu);
}

void GlState::stencilPass(GLenum depthPass) {
    if (depthPass == stencilPass_) return;
    stencilPass_ = depthPass;
    // Stencil and depth failures keep the stored value; only the depth-pass action varies.
    call(glStencilOp, static_cast<GLenum>(GL_KEEP), static_cast<GLenum>(GL_KEEP), depthPass);
}

void GlState::frontFace(GLenum face) {
    if (face == frontFace_) return;
    frontFace_ = face;
    call(glFrontFace, face);
}

void GlState::polygonMode(GLenum mode) {
    if (mode == polygonMode_) return;
    polygonMode_ = mode;
    call(glPolygonMode, static_cast<GLenum>(GL_FRONT_AND_BACK), mode);
}

void GlState::colorMask(bool rgb, bool alpha) {
    // rgb on and alpha off packs to 1, both on to 3; the starting -1 matches neither.
    const signed char want = static_cast<signed char>((rgb ? 1 : 0) | (alpha ? 2 : 0));
    if (colorMask_ == want) return;
    colorMask_ = want;
    const GLboolean c = rgb ? GL_TRUE : GL_FALSE, a = alpha ? GL_TRUE : GL_FALSE;
    call(glColorMask, c, c, c, a);
}

void GlState::copyPixels() {
    // Each goes through enable, so only caps not already off cost a call; Multisample is left as
    // it is.
    for (Cap cap : {Blend, StencilTest, DepthTest, CullFace, ScissorTest, Dither}) enable(cap, false);
    polygonMode(GL_FILL);
    colorMask(true, true);
}

void GlState::viewport(int x, int y, int w, int h) {
    // Any change among the four values resends the whole rectangle.
    const std::array<int, 4> v = {x, y, w, h};
    if (v == viewport_) return;
    viewport_ = v;
    call(glViewport, x, y, w, h);
}

void GlState::scissor(int x, int y, int w, int h) {
    const std::array<int, 4> v = {x, y, w, h};
    if (v == scissor_) return;
    scissor_ = v;
    call(glScissor, x, y, w, h);
}

void GlState::clearColor(float r, float g, float b, float a) {
    const std::array<float, 4> v = {r, g, b, a};
    if (v == clearColor_) return;
    clearColor_ = v;
    call(glClearColor, r, g, b, a);
}

void GlState::clearDepth(float z) {
    if (z == clearDepth_) return;
    clearDepth_ = z;
    call(glClearDepth, static_cast<double>(z));
}

void GlState::framebuffer(unsigned id) {
    if (id == framebuffer_) return;
    framebuffer_ = id;
    call(glBindFramebuffer, static_cast<GLenum>(GL_FRAMEBUFFER), id);
}

void GlState::program(unsigned id) {
    if (id == program_) return;
    program_ = id;
    call(glUseProgram, id);
}

void GlState::vertexArray(unsigned id) {
    if (id == vertexArray_) return;
    vertexArray_ = id;
    call(glBindVertexArray, id);
}

void GlState::uniformBuffer(unsigned index, unsigned id) {
    // One block binding point is used (index 0).
    if (index == 0 && id == uniformBuffer_) return;
    if (index == 0) uniformBuffer_ = id;
    call(glBindBufferBase, static_cast<GLenum>(GL_UNIFORM_BUFFER), index, id);
}

void GlState::activeUnit(int unit) {
    if (unit == activeUnit_) return;
    activeUnit_ = unit;
    call(glActiveTexture, static_cast<GLenum>(GL_TEXTURE0 + unit));
}

void GlState::texture(int unit, GLenum target, unsigned id) {
    // 2D and cube bindings are tracked apart for each unit.
    auto& slot = (target == GL_TEXTURE_CUBE_MAP ? textureCube_ : texture2d_)[static_cast<std::size_t>(unit)];
    if (slot == id) return;  // a fresh context has 0 everywhere
    slot = id;
    // glBindTexture acts on the active unit, so that unit is switched first.
    activeUnit(unit);
    call(glBindTexture, target, id);
}

void GlState::sampler(int unit, unsigned id) {
    auto& slot = sampler_[static_cast<std::size_t>(unit)];
    if (slot == id) return;
    slot = id;
    call(glBindSampler, static_cast<GLuint>(unit), id);
}

void GlState::forgetTexture(unsigned id) {
    for (auto* slots : {&texture2d_, &textureCube_})
        for (unsigned& s : *slots)
            if (s == id) s = 0;  // GL unbinds a deleted texture
}

void GlState::forgetProgram(unsigned id) {
    // Unknown rather than 0, so the next program call reaches GL whatever id it names.
    if (program_ == id) program_ = kUnknown;
}

void GlState::forgetVertexArray(unsigned id) {
    if (vertexArray_ == id) vertexArray_ = kUnknown;
}

void GlState::blitColour(unsigned from, unsigned to, int width, int height) {
    // The scissor and the colour mask apply to blits too.
    enable(ScissorTest, false);
    colorMask(true, true);
    call(glBindFramebuffer, static_cast<GLenum>(GL_READ_FRAMEBUFFER), from);
    call(glBindFramebuffer, static_cast<GLenum>(GL_DRAW_FRAMEBUFFER), to);
    call(glBlitFramebuffer, 0, 0, width, height, 0, 0, width, height, static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT),
         static_cast<GLenum>(GL_NEAREST));
    // Read and draw were bound separately, which one cached framebuffer cannot describe.
    framebuffer_ = kUnknown;
}

void GlState::forgetFramebuffer(unsigned id) {
    if (framebuffer_ == id) framebuffer_ = kUnknown;
}

void GlState::forgetSampler(unsigned id) {
    // Zero matches GL, which unbinds a deleted sampler from its units.
    for (unsigned& s : sampler_)
        if (s == id) s = 0;
}

}  // namespace trelm
