// The one cache of OpenGL state for the display's context: the presenter and
// the 3D device both set state only through it, so only differences reach GL,
// and every GL call they make is counted (tests read the count to prove that
// a repeated state costs nothing).
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

namespace trelm {

class GlState {
public:
    enum Cap { Blend, DepthTest, CullFace, ScissorTest, Dither, Multisample, StencilTest, kCapCount };
    static constexpr int kUnits = 9;  // eight texture stages and one for uploads

    // Calls GL through the counter: gl.call(glDrawArrays, GL_TRIANGLES, 0, 3).
    template <class F, class... A>
    auto call(F f, A... args) {
        ++calls_;
        return f(args...);
    }
    std::uint64_t calls() const { return calls_; }

    void enable(Cap cap, bool on);
    void blendFunc(GLenum src, GLenum dst);
    void depthFunc(GLenum func);
    void depthMask(bool on);
    // Reference and test mask 0xFF; the write mask stays 0xFF (clears need it).
    void stencilFunc(GLenum func, int ref);
    void stencilPass(GLenum depthPass);  // fails keep the value
    void frontFace(GLenum face);
    void polygonMode(GLenum mode);
    void colorMask(bool rgb, bool alpha);
    // Pixels copied as they are (a picture shown, an overlay laid on): no
    // blending, tests, culling, scissor or dither; filled; every channel.
    void copyPixels();
    void viewport(int x, int y, int w, int h);
    void scissor(int x, int y, int w, int h);
    void clearColor(float r, float g, float b, float a);
    void clearDepth(float z);
    void framebuffer(unsigned id);
    void program(unsigned id);
    void vertexArray(unsigned id);
    void uniformBuffer(unsigned index, unsigned id);
    void texture(int unit, GLenum target, unsigned id);
    void sampler(int unit, unsigned id);
    // A texture, buffer or program being deleted must not stay "bound" here.
    void forgetTexture(unsigned id);
    void forgetProgram(unsigned id);
    void programChangedBehindCache() { program_ = kUnknown; }
    void forgetVertexArray(unsigned id);
    void forgetFramebuffer(unsigned id);
    // Copies the colour of one framebuffer onto another of the same size
    // (resolving or replicating samples); the bindings are unknown afterwards.
    void blitColour(unsigned from, unsigned to, int width, int height);
    void forgetSampler(unsigned id);
    // Binds a texture on a scratch unit (the last) and makes that unit active,
    // for calls that act on the active unit's texture.
    void textureForUpload(GLenum target, unsigned id) {
        texture(kUnits - 1, target, id);
        activeUnit(kUnits - 1);
    }

private:
    void activeUnit(int unit);

    static constexpr unsigned kUnknown = 0xFFFFFFFFu;
    std::uint64_t calls_ = 0;
    std::array<signed char, kCapCount> caps_ = {-1, -1, -1, -1, -1, -1, -1};
    GLenum stencilFunc_ = kUnknown, stencilPass_ = kUnknown;
    int stencilRef_ = -1;
    GLenum blendSrc_ = kUnknown, blendDst_ = kUnknown, depthFunc_ = kUnknown, frontFace_ = kUnknown,
           polygonMode_ = kUnknown;
    signed char depthMask_ = -1, colorMask_ = -1;  // colorMask_: bit 0 rgb, bit 1 alpha
    std::array<int, 4> viewport_ = {-1, -1, -1, -1}, scissor_ = {-1, -1, -1, -1};
    std::array<float, 4> clearColor_ = {-1, -1, -1, -1};
    float clearDepth_ = -1;
    unsigned framebuffer_ = kUnknown, program_ = kUnknown, vertexArray_ = kUnknown, uniformBuffer_ = kUnknown;
    int activeUnit_ = -1;
    std::array<unsigned, kUnits> texture2d_{}, textureCube_{}, sampler_{};
};

}  // namespace trelm
