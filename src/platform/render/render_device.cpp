/*
 * Drives a GL-based 3D device over a canvas render target. Setters record state in members and,
 * for anything the shaders read, in a CPU copy of the uniform block, tracking the changed byte
 * range. renderMesh then brings transforms, lights and fixed GL state up to date, binds texture
 * layers as stages, picks a program by key, sends only the dirty uniform bytes and draws. Layers
 * beyond the stages in use are drawn as extra unlit blended passes. Devices come from create(),
 * which runs init() and returns null when the target is not valid.
 */
#include "platform/render/render_device.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/graphics/canvas.hpp"
#include "platform/render/device_mesh.hpp"
#include "platform/render/gl_context.hpp"
#include "platform/render/gpu_texture.hpp"
#include "platform/render/render_target.hpp"

namespace trelm {

namespace {

// Matrices are 16 floats in row-major order used with row vectors, so the translation sits in
// elements 12 to 14.
constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Expands twelve floats (three rotation rows, then the translation) into a 4 x 4 by adding the 0,
// 0, 0, 1 column; null gives identity.
std::array<float, 16> fromRows(const float* m) {
    if (!m) return kIdentity;
    return {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, m[9], m[10], m[11], 1};
}

// Plain row-major product a * b; with row vectors the result applies a first, so world * view
// takes model space to view space.
std::array<float, 16> multiply(const std::array<float, 16>& a, const std::array<float, 16>& b) {
    std::array<float, 16> r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[static_cast<std::size_t>(i * 4 + k)] * b[static_cast<std::size_t>(k * 4 + j)];
            r[static_cast<std::size_t>(i * 4 + j)] = s;
        }
    return r;
}

// Normals go through the inverse transpose of the 3 x 3 part (row vectors:
// n' = n * inverse(M)^T), kept as rows of a 4 x 4.
std::array<float, 16> normalMatrix(const std::array<float, 16>& m) {
    // Only the upper 3 x 3 is used; translation does not affect normals.
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    float det = a * A + b * B + c * C;
    // A determinant whose magnitude is below 1e-30 is replaced by 1e-30 before the division.
    if (std::fabs(det) < 1e-30f) det = 1e-30f;
    const float k = 1.0f / det;
    // inverse = adjugate / det, adjugate = cofactor^T; its transpose is the cofactor matrix.
    return {A * k, B * k, C * k, 0, D * k, E * k, F * k, 0, G * k, H * k, I * k, 0, 0, 0, 0, 1};
}

// Blend factors are already stored as GL enum values; this only changes the type.
GLenum blendFactor(std::uint32_t f) { return static_cast<GLenum>(f); }

// Matches the GL_RENDERER string against names of software rasterisers; a null string counts as
// not software.
bool softwareRasteriser() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    const std::string name(renderer);
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
           name.find("Software Rasterizer") != std::string::npos;
}

}  // namespace

RenderDevice::RenderDevice(GlContext& context, Canvas& back)
    : context_(context), back_(back), blendSrc_(GL_SRC_ALPHA), blendDst_(GL_ONE_MINUS_SRC_ALPHA) {
    view_ = kIdentity;
    world_ = kIdentity;
}

std::unique_ptr<RenderDevice> RenderDevice::create(GlContext& context, Canvas& back, Canvas* sharedFront) {
    std::unique_ptr<RenderDevice> d(new RenderDevice(context, back));
    // A failed init discards the device, so callers never hold one without a valid target.
    if (!d->init(sharedFront)) return nullptr;
    return d;
}

bool RenderDevice::init(Canvas* sharedFront) {
    context_.makeCurrent();
    target_ = std::make_unique<RenderTarget>(context_, back_, sharedFront);
    if (!target_->valid()) return false;
    GLint units = 0, size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // One texture unit is held back from the stages, and the count stays between 1 and 8. Example:
    // 16 units give 8 stages, and 2 give 1.
    units_ = std::clamp(units - 1, 1, 8);
    stagesInUse_ = units_;
    // At least 64, even if the query leaves 0.
    maxTextureSize_ = std::max(size, 64);
    s3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    // A software rasteriser offers anisotropic filtering at about three times the cost of a whole
    // frame, so there the device is one without it (as a card lacking the capability): filters
    // asking for it get trilinear filtering.
    anisotropic_ = !softwareRasteriser() &&
                   (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                    epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"));
    if (anisotropic_) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
    // Seamless filtering across cube faces applies to every cube map sampled in this context.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glGenBuffers(1, &ubo_);
    // Binding the buffer at point 0 first makes the glBufferData below allocate its storage.
    context_.state().uniformBuffer(0, ubo_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUniforms), nullptr, GL_DYNAMIC_DRAW);
    makeSamplers();
    // The device's first state: viewport over the whole target, perspective(1, 1000, 1, 1),
    // fog black from 1 to 1000, white material, everything to be sent.
    viewport_ = {0, 0, back_.width(), back_.height()};
    setPerspective(1, 1000, 1, 1);
    std::memcpy(uniforms_.normalMatrix, kIdentity.data(), sizeof kIdentity);
    std::memcpy(uniforms_.cubeMatrix, kIdentity.data(), sizeof kIdentity);
    setFogRange(1, 1000);
    state_ = RenderState{};
    const float diffuse[4] = {1, 1, 1, 1}, ambient[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 0};
    put(uniforms_.matDiffuse, diffuse);
    put(uniforms_.matAmbient, ambient);
    put(uniforms_.matSpecular, zero);
    // Marking the whole block dirty makes the first draw send every field, including those never
    // set through put.
    dirtyLo_ = 0;
    dirtyHi_ = sizeof(FrameUniforms);
    // Runs last so it sees the freshly reset state_.
    updateAmbient();
    return true;
}

RenderDevice::~RenderDevice() {
    context_.makeCurrent();
    GlState& gl = context_.state();
    // Programs, samplers and the buffer are released while the context is current, and the target
    // goes last.
    programs_.release(gl);
    for (unsigned& s : samplers_) {
        gl.forgetSampler(s);
        glDeleteSamplers(1, &s);
    }
    if (ubo_) {
        gl.uniformBuffer(0, 0);
        glDeleteBuffers(1, &ubo_);
    }
    target_.reset();
}

std::uint64_t RenderDevice::glCalls() const { return context_.state().calls(); }

// ---- uniforms -------------------------------------------------------------------

template <std::size_t N>
void RenderDevice::put(float (&field)[N], const float* values) {
    // Unchanged values cost nothing: the block is only marked dirty when the bytes actually
    // differ.
    if (std::memcmp(field, values, sizeof field) == 0) return;
    std::memcpy(field, values, sizeof field);
    // The field's byte offset within uniforms_ bounds the dirty range. An empty range (hi <= lo)
    // is replaced; otherwise the range grows to cover both, so changes at offsets 0 and 256
    // re-send everything in between.
    const std::size_t lo = static_cast<std::size_t>(reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&uniforms_));
    const std::size_t hi = lo + sizeof field;
    if (dirtyHi_ <= dirtyLo_) {
        dirtyLo_ = lo;
        dirtyHi_ = hi;
    } else {
        dirtyLo_ = std::min(dirtyLo_, lo);
        dirtyHi_ = std::max(dirtyHi_, hi);
    }
}

void RenderDevice::uploadUniforms() {
    GlState& gl = context_.state();
    gl.uniformBuffer(0, ubo_);
    // The buffer is bound even when nothing is dirty; only the upload is skipped.
    if (dirtyHi_ <= dirtyLo_) return;
    gl.call(glBufferSubData, static_cast<GLenum>(GL_UNIFORM_BUFFER), static_cast<GLintptr>(dirtyLo_),
            static_cast<GLsizeiptr>(dirtyHi_ - dirtyLo_),
            static_cast<const void*>(reinterpret_cast<const char*>(&uniforms_) + dirtyLo_));
    // Setting both to 0 gives the empty range that put recognises.
    dirtyLo_ = dirtyHi_ = 0;
}

// ---- scene ---------------------------------------------------------------------

bool RenderDevice::beginScene(std::span<DeviceLight* const> lights) {
    if (!target_ || !target_->valid()) return false;
    // Bound layers are cleared each scene, so setRenderState must run again before the first mesh.
    boundCount_ = 0;
    sceneLightCount_ = 0;
    for (DeviceLight* l : lights) {
        // Null lights are skipped and at most eight are copied. Because they are copies, later
        // changes to a DeviceLight show only at the next beginScene.
        if (!l || sceneLightCount_ == 8) continue;
        sceneLights_[static_cast<std::size_t>(sceneLightCount_++)] = *l;
    }
    lightsDirty_ = true;
    return true;
}

void RenderDevice::setAntiAlias(bool enable) {
    if (!target_ || !target_->valid()) return;
    // Anti-aliasing counts as on only when it was asked for and the target accepted the
    // multisample change.
    antiAlias_ = target_->setMultisample(enable) && enable;
}

void RenderDevice::endScene() {
    if (target_) target_->drawn();
}

void RenderDevice::clearTarget(float red, float green, float blue, float alpha, float z, bool clearColour,
                               bool clearZ) {
    if (!clearColour && !clearZ) return;
    context_.makeCurrent();
    GlState& gl = context_.state();
    // 2D drawing since the last frame need not go up when this clear covers it all.
    target_->bind(clearColour && viewport_[0] <= 0 && viewport_[1] <= 0 &&
                  viewport_[0] + viewport_[2] >= target_->width() && viewport_[1] + viewport_[3] >= target_->height());
    // Each channel is quantised to a byte first, truncating: 0.5 becomes 127/255.
    auto byte = [](float v) { return static_cast<float>(std::clamp(static_cast<int>(v * 255.0f), 0, 255)) / 255.0f; };
    gl.viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    gl.enable(GlState::ScissorTest, true);
    // glClear ignores the viewport, so the scissor is what limits it to the viewport rectangle.
    gl.scissor(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    GLbitfield mask = 0;
    if (clearColour) {
        // Alpha is written only when the target has an alpha channel.
        gl.colorMask(true, target_->alphaChannel());
        gl.clearColor(byte(blue), byte(green), byte(red), byte(alpha));  // the target's byte order
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearZ) {
        gl.depthMask(true);
        // Depth is clamped to GL's 0 to 1 range.
        gl.clearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    gl.call(glClear, mask);
    gl.enable(GlState::ScissorTest, false);
    target_->drawn();
}

void RenderDevice::clearCover() {
    if (!target_ || !target_->valid()) return;
    context_.makeCurrent();
    GlState& gl = context_.state();
    target_->bind();
    gl.enable(GlState::ScissorTest, true);
    gl.scissor(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    // Clears only the stencil inside the viewport, which removes marks drawn under Cover::Mark.
    gl.call(glClear, static_cast<GLbitfield>(GL_STENCIL_BUFFER_BIT));
    gl.enable(GlState::ScissorTest, false);
}

// Negative sizes become 0; the viewport is only applied at the next clear or draw.
void RenderDevice::setViewport(int x, int y, int width, int height) { viewport_ = {x, y, std::max(width, 0), std::max(height, 0)}; }

// Maps view depth nearZ to 0 and farZ to 1 after the divide by w, which m[11] = 1 sets to view z.
// Example: with near 1 and far 1000, z = 1 gives (1000/999 - 1000/999) / 1 = 0, and z = 1000 gives
// 1000 / 1000 = 1.
void RenderDevice::setPerspective(float nearZ, float farZ, float width, float height) {
    float m[16] = {};
    m[0] = 2 * nearZ / width;
    m[5] = 2 * nearZ / height;
    m[10] = farZ / (farZ - nearZ);
    m[14] = -nearZ * farZ / (farZ - nearZ);
    m[11] = 1;
    put(uniforms_.projection, m);
}

// Linear depth: nearZ maps to 0 and farZ to 1 with w fixed at 1; width and height span clip space
// from -1 to 1.
void RenderDevice::setOrtho(float nearZ, float farZ, float width, float height) {
    float m[16] = {};
    m[0] = 2 / width;
    m[5] = 2 / height;
    m[10] = 1 / (farZ - nearZ);
    m[14] = -nearZ / (farZ - nearZ);
    m[15] = 1;
    put(uniforms_.projection, m);
}

void RenderDevice::setViewMatrix(const float* m12) {
    const std::array<float, 16> v = fromRows(m12);
    // An unchanged matrix marks nothing dirty.
    if (v == view_) return;
    view_ = v;
    // Cube maps look up in world space: the transposed view rotation.
    const float cube[16] = {v[0], v[4], v[8], 0, v[1], v[5], v[9], 0, v[2], v[6], v[10], 0, 0, 0, 0, 1};
    put(uniforms_.cubeMatrix, cube);
    // A view change also moves the lights, whose positions are sent in view space.
    transformsDirty_ = true;
    lightsDirty_ = true;
}

void RenderDevice::setWorldMatrix(const float* m12) {
    const std::array<float, 16> w = fromRows(m12);
    if (w == world_) return;
    world_ = w;
    // The combined matrix is recomputed only later, in updateTransforms at the next draw.
    transformsDirty_ = true;
}

void RenderDevice::updateTransforms() {
    if (!transformsDirty_) return;
    transformsDirty_ = false;
    // Example: a world translation of (5, 0, 0) with an identity view leaves 5 in element 12 of
    // wv.
    const std::array<float, 16> wv = multiply(world_, view_);
    put(uniforms_.worldView, wv.data());
    put(uniforms_.normalMatrix, normalMatrix(wv).data());
}

void RenderDevice::setAmbient(float red, float green, float blue) {
    // Colours are kept as truncated 0 to 255 integers (0.5 becomes 127); out-of-range values are
    // only clamped in updateAmbient.
    ambient_ = {static_cast<int>(red * 255), static_cast<int>(green * 255), static_cast<int>(blue * 255)};
    updateAmbient();
}

void RenderDevice::setAltAmbient(float red, float green, float blue) {
    altAmbient_ = {static_cast<int>(red * 255), static_cast<int>(green * 255), static_cast<int>(blue * 255)};
    updateAmbient();
}

void RenderDevice::updateAmbient() {
    std::array<int, 3> c = ambient_;
    // Full-bright wins over the alternate ambient when both flags are set.
    if (state_.fx & kFxFullBright) c = {255, 255, 255};
    else if (state_.fx & kFxAltLighting) c = altAmbient_;
    const float a[4] = {static_cast<float>(std::clamp(c[0], 0, 255)) / 255.0f,
                        static_cast<float>(std::clamp(c[1], 0, 255)) / 255.0f,
                        static_cast<float>(std::clamp(c[2], 0, 255)) / 255.0f, 0};
    put(uniforms_.ambient, a);
}

void RenderDevice::setFogColor(float red, float green, float blue) {
    fogColour_ = {red, green, blue};
    const float c[4] = {red, green, blue, 0};
    put(uniforms_.fogColour, c);
}

void RenderDevice::setFogRange(float nearZ, float farZ) {
    fogNear_ = nearZ;
    fogFar_ = farZ;
    applyFog();
}

// Only recorded here; baseKey reads it to put fog in the program key.
void RenderDevice::setFogMode(int mode) { fogMode_ = mode; }

void RenderDevice::applyFog() {
    // The alpha-test reference shares this vector with the fog range, so both setters go through
    // here.
    const float p[4] = {fogNear_, fogFar_, static_cast<float>(alphaRef_), 0};
    put(uniforms_.fogParams, p);
}

void RenderDevice::setZMode(int mode) { zMode_ = mode; }

void RenderDevice::setClipPlane(const float* plane) {
    clip_ = plane != nullptr;
    // A null plane turns clipping off and leaves the last plane in the uniforms.
    if (plane) put(uniforms_.clipPlane, plane);
}

void RenderDevice::setFlippedTris(bool flipped) { flipped_ = flipped; }

void RenderDevice::setHWMultiTex(bool enable) {
    // With multitexture off, only one layer goes in the main pass. Clearing boundCount_ means the
    // layers must be set again through setRenderState.
    stagesInUse_ = enable ? units_ : 1;
    boundCount_ = 0;
}

// ---- lights ----------------------------------------------------------------------

DeviceLight* RenderDevice::createLight(int type) {
    // The device owns each light; the returned pointer stays valid until freeLight.
    auto light = std::make_unique<DeviceLight>(type);
    DeviceLight* p = light.get();
    lights_.insert(std::move(light));
    return p;
}

void RenderDevice::freeLight(DeviceLight* light) {
    // Linear search; a pointer the device does not hold is ignored.
    for (auto it = lights_.begin(); it != lights_.end(); ++it)
        if (it->get() == light) {
            lights_.erase(it);
            return;
        }
}

void RenderDevice::updateLights() {
    // Filter 1 is full-bright, 2 the alternate lighting, 0 normal. A change of filter alone also
    // rebuilds the light uniforms.
    const int filter = (state_.fx & kFxFullBright) ? 1 : (state_.fx & kFxAltLighting) ? 2 : 0;
    if (!lightsDirty_ && filter == lightFilter_) return;
    lightsDirty_ = false;
    lightFilter_ = filter;
    litCount_ = 0;
    litTypes_ = 0;
    // Full-bright uses no lights: litCount_ stays 0.
    if (filter == 1) return;
    const std::array<float, 16>& v = view_;
    for (int i = 0; i < sceneLightCount_; ++i) {
        const DeviceLight& l = sceneLights_[static_cast<std::size_t>(i)];
        // Types are clamped to 1 to 3. Under the alternate filter, type 1 lights are left out, and
        // each light kept sets bit 1 << type in litTypes_.
        const int type = std::clamp(l.type, 1, 3);
        if (filter == 2 && type == 1) continue;
        const std::size_t n = static_cast<std::size_t>(litCount_++);
        litTypes_ = static_cast<std::uint8_t>(litTypes_ | (1 << type));
        const auto& p = l.position;
        const auto& d = l.direction;
        // The position goes through the full view matrix and the direction through its rotation
        // only, both as row vectors. w carries the type in pos and the range in dir.
        float pos[4] = {p[0] * v[0] + p[1] * v[4] + p[2] * v[8] + v[12], p[0] * v[1] + p[1] * v[5] + p[2] * v[9] + v[13],
                        p[0] * v[2] + p[1] * v[6] + p[2] * v[10] + v[14], static_cast<float>(type)};
        float dir[4] = {d[0] * v[0] + d[1] * v[4] + d[2] * v[8], d[0] * v[1] + d[1] * v[5] + d[2] * v[9],
                        d[0] * v[2] + d[1] * v[6] + d[2] * v[10], l.range};
        const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // A zero direction stays zero instead of being divided.
        if (len > 0)
            for (int k = 0; k < 3; ++k) dir[k] /= len;
        const float colour[4] = {l.r, l.g, l.b, 1};
        const float atten[4] = {l.attenuation0, l.attenuation1, l.attenuation2, l.falloff};
        // Cone angles are halved before the cosine, so an outer angle of pi gives cos(pi / 2) = 0.
        const float cone[4] = {std::cos(l.inner / 2), std::cos(l.outer / 2), 0, 0};
        put(uniforms_.lightPos[n], pos);
        put(uniforms_.lightDir[n], dir);
        put(uniforms_.lightColour[n], colour);
        put(uniforms_.lightAtten[n], atten);
        put(uniforms_.lightCone[n], cone);
    }
}

// ---- render state ------------------------------------------------------------------

void RenderDevice::setRenderState(const RenderState& s) {
    // Material colours are sent again only when a channel changed; the ambient material uses the
    // same colour with alpha 1.
    if (s.red != state_.red || s.green != state_.green || s.blue != state_.blue || s.alpha != state_.alpha) {
        const float diffuse[4] = {s.red, s.green, s.blue, s.alpha}, ambient[4] = {s.red, s.green, s.blue, 1};
        put(uniforms_.matDiffuse, diffuse);
        put(uniforms_.matAmbient, ambient);
    }
    if (s.shininess != state_.shininess) {
        const float k = std::clamp(s.shininess, 0.0f, 1.0f);
        // The specular colour is shininess clamped to 0 to 1, and the exponent is shininess times
        // 128, unclamped: 0.5 gives grey 0.5 with exponent 64.
        const float specular[4] = {k, k, k, s.shininess * 128};
        put(uniforms_.matSpecular, specular);
    }
    const int oldFx = state_.fx;
    state_.red = s.red;
    state_.green = s.green;
    state_.blue = s.blue;
    state_.alpha = s.alpha;
    state_.shininess = s.shininess;
    state_.blend = s.blend;
    state_.fx = s.fx;
    // Ambient depends only on the full-bright and alternate-lighting bits, so it is recomputed
    // only when one of them flips.
    if ((oldFx ^ s.fx) & (kFxFullBright | kFxAltLighting)) updateAmbient();
    if (s.fx & kFxAlphaTest) {
        // The reference is 0 with the zero flag, otherwise alpha times 128 truncated: alpha 1
        // gives 128.
        alphaRef_ = (s.fx & kFxAlphaRefZero) ? 0 : static_cast<int>(s.alpha * 128);
        applyFog();
    }
    // The layers: each with a texture and a blend is the next bound one.
    boundCount_ = 0;
    for (const RenderLayer& layer : s.layers) {
        // A layer with no canvas or with blend 0 is skipped without leaving a gap, so the third
        // layer can become the second stage.
        if (!layer.canvas || layer.blend == 0) continue;
        bound_[static_cast<std::size_t>(boundCount_++)] = stageFor(layer);
    }
}

RenderDevice::Stage RenderDevice::stageFor(const RenderLayer& layer) const {
    Stage st;
    st.layer = layer;
    const int flags = layer.canvas->flags();
    StageKey& k = st.key;
    // The blend op is clamped to 0 to 5; op 6 is set only for the extra passes in renderMesh.
    k.op = static_cast<std::uint8_t>(std::clamp(layer.blend, 0, 5));
    const bool sphere = (flags & kCanvasSphereMap) && !(flags & kCanvasCubeMap);
    // The sphere and cube flags cancel each other when both are set, and a cube lookup also needs
    // six faces; otherwise the layer uses its UV set.
    const bool cube = (flags & kCanvasCubeMap) && !(flags & kCanvasSphereMap) && layer.canvas->faceCount() == 6;
    if (sphere) {
        k.coords = TexCoords::Sphere;
    } else if (cube) {
        const int mode = layer.canvas->cubeMode();
        // The mode's low two bits pick the lookup: 2 normal, 3 position, anything else reflection.
        // With bit value 4 clear, the stage also uses the cube matrix.
        k.coords = (mode & 3) == 2 ? TexCoords::CubeNormal : (mode & 3) == 3 ? TexCoords::CubePosition : TexCoords::CubeReflection;
        if (!(mode & 4)) k.flags |= kStageMatrix;
    } else {
        k.coords = layer.coords == 1 ? TexCoords::Uv1 : TexCoords::Uv0;
        if (layer.matrix) k.flags |= kStageMatrix;
    }
    // kStageCube follows the face count alone, even when no cube lookup was chosen.
    if (layer.canvas->faceCount() == 6) k.flags |= kStageCube;
    if (flags & kCanvasAlpha) k.flags |= kStageTextureAlpha;
    return st;
}

ProgramKey RenderDevice::baseKey() const {
    ProgramKey key;
    const int fx = state_.fx;
    // Lighting is on in every base key; the extra passes strip it.
    key.flags = kKeyLighting;
    key.lights = static_cast<std::uint8_t>(litCount_);
    key.lightTypes = litTypes_;
    // Emissive vertex colour wins over plain vertex colour.
    if (fx & kFxEmissiveVertexColour) key.flags |= kKeyEmissiveVertexColour;
    else if (fx & kFxVertexColour) key.flags |= kKeyVertexColour;
    if (fx & kFxFlat) key.flags |= kKeyFlat;
    if (state_.shininess > 0) key.flags |= kKeySpecular;
    // Fog needs fog mode 1 and no no-fog flag.
    if (fogMode_ == 1 && !(fx & kFxNoFog)) key.flags |= kKeyFog;
    if (fx & kFxAlphaTest) key.flags |= kKeyAlphaTest;
    if (clip_) key.flags |= kKeyClip;
    return key;
}

void RenderDevice::applyBlend(int blend) {
    GlState& gl = context_.state();
    // Blend values 1 to 3 set the factors, any other nonzero value keeps the last stored factors
    // (including those left by an extra pass), and 0 disables blending.
    switch (blend) {
        case 1: blendSrc_ = GL_SRC_ALPHA; blendDst_ = GL_ONE_MINUS_SRC_ALPHA; break;
        case 2: blendSrc_ = GL_DST_COLOR; blendDst_ = GL_ZERO; break;
        case 3: blendSrc_ = GL_SRC_ALPHA; blendDst_ = GL_ONE; break;
        default: break;
    }
    gl.enable(GlState::Blend, blend != 0);
    if (blend != 0) gl.blendFunc(blendFactor(blendSrc_), blendFactor(blendDst_));
}

void RenderDevice::applyFixedState() {
    GlState& gl = context_.state();
    // The clip-distance enable is tracked here in glClip_ instead of through GlState.
    if (clip_ != glClip_) {
        gl.call(clip_ ? glEnable : glDisable, static_cast<GLenum>(GL_CLIP_DISTANCE0));
        glClip_ = clip_;
    }
    gl.viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    gl.enable(GlState::ScissorTest, false);
    gl.colorMask(true, target_->alphaChannel());
    // Depth mode 1 turns the test off, 0 tests and writes, and any other value tests without
    // writing.
    gl.enable(GlState::DepthTest, zMode_ != 1);
    gl.depthMask(zMode_ == 0);
    // LEQUAL lets a later pass over the same triangles pass the depth test.
    gl.depthFunc(GL_LEQUAL);
    const bool cull = !(state_.fx & kFxNoCull);
    gl.enable(GlState::CullFace, cull);
    // Rows run from the top of the target, which mirrors the winding: a
    // triangle clockwise on screen is counter-clockwise to GL here.
    if (cull) gl.frontFace(flipped_ ? GL_CW : GL_CCW);
    gl.polygonMode(wireframe_ ? GL_LINE : GL_FILL);
    gl.enable(GlState::Dither, dither_);
    // Cover::Mark writes 1 into the stencil wherever it draws; Cover::Unmarked draws only where
    // the stencil is still 0.
    gl.enable(GlState::StencilTest, cover_ != Cover::Off);
    if (cover_ == Cover::Mark) {
        gl.stencilFunc(GL_ALWAYS, 1);
        gl.stencilPass(GL_REPLACE);
    } else if (cover_ == Cover::Unmarked) {
        gl.stencilFunc(GL_EQUAL, 0);
        gl.stencilPass(GL_KEEP);
    }
    applyBlend(state_.blend);
}

void RenderDevice::bindStage(int unit, const Stage& stage) {
    GlState& gl = context_.state();
    Canvas& canvas = *stage.layer.canvas;
    GpuTexture& texture = GpuTexture::of(canvas);
    // Uploads the canvas only if it changed since its last upload.
    const unsigned id = texture.update(canvas, context_, s3tc_);
    gl.texture(unit, texture.cube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, id);
    const int flags = canvas.flags();
    // Sampler index: value 1 clamps U, 2 clamps V, 4 means mipmapped, matching the layout in
    // makeSamplers. Example: clamp V on a mipmapped texture picks samplers_[6].
    const int sampler = ((flags & kCanvasClampU) ? 1 : 0) | ((flags & kCanvasClampV) ? 2 : 0) | (texture.mipmapped() ? 4 : 0);
    gl.sampler(unit, samplers_[static_cast<std::size_t>(sampler)]);
    if ((stage.key.flags & kStageMatrix) && !(stage.key.flags & kStageCube) && stage.layer.matrix) {
        const float* m = stage.layer.matrix;
        // The layer matrix is read as three rows of three; its first two columns become this
        // unit's u and v rows in texRows.
        const float u[4] = {m[0], m[3], m[6], 0}, v[4] = {m[1], m[4], m[7], 0};
        put(uniforms_.texRows[2 * unit], u);
        put(uniforms_.texRows[2 * unit + 1], v);
    }
}

void RenderDevice::draw(const ProgramKey& key, DeviceMesh& mesh, int firstVertex, int firstTriangle, int triangleCount) {
    GlState& gl = context_.state();
    // Programs are fetched or built by key; when there is no program, the draw is skipped.
    const unsigned program = programs_.get(key, gl);
    if (!program) return;
    gl.program(program);
    (void)mesh;
    // Uniforms are sent after bindStage and every put, so each pass draws with its own values.
    uploadUniforms();
    // Indices are 16-bit, three per triangle; the offset is in bytes into the bound index buffer,
    // and firstVertex is added to each index. Example: firstTriangle 10 starts 60 bytes in.
    gl.call(glDrawElementsBaseVertex, static_cast<GLenum>(GL_TRIANGLES), triangleCount * 3,
            static_cast<GLenum>(GL_UNSIGNED_SHORT),
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(firstTriangle) * 3 * sizeof(std::uint16_t)), firstVertex);
    ++draws_;
    tris_ += triangleCount;
}

void RenderDevice::renderMesh(DeviceMesh& mesh, int firstVertex, int vertexCount, int firstTriangle,
                              int triangleCount) {
    if (!target_ || !target_->valid()) return;
    // Negative starts or counts, an empty triangle range, or a span past the mesh's limits draw
    // nothing.
    if (firstVertex < 0 || vertexCount < 0 || firstTriangle < 0 || triangleCount <= 0) return;
    if (firstVertex > mesh.maxVertices() || firstTriangle + triangleCount > mesh.maxTriangles()) return;
    context_.makeCurrent();
    target_->bind();
    // Order matters: the target and mesh are bound and the derived uniforms computed before the
    // fixed state and the stages that read them.
    mesh.prepareDraw();
    updateTransforms();
    updateLights();
    applyFixedState();

    ProgramKey key = baseKey();
    // Only as many layers as there are stages in use go into the main pass.
    const int mainStages = std::min(boundCount_, stagesInUse_);
    key.stages = static_cast<std::uint8_t>(mainStages);
    for (int i = 0; i < mainStages; ++i) {
        key.stage[static_cast<std::size_t>(i)] = bound_[static_cast<std::size_t>(i)].key;
        bindStage(i, bound_[static_cast<std::size_t>(i)]);
    }
    draw(key, mesh, firstVertex, firstTriangle, triangleCount);

    if (boundCount_ > mainStages) {
        // Each further layer in a pass of its own: the texture alone, unlit,
        // blended over what is there.
        GlState& gl = context_.state();
        // Blending is forced on for the extra passes, whatever the state's own blend.
        gl.enable(GlState::Blend, true);
        for (int i = mainStages; i < boundCount_; ++i) {
            const Stage& st = bound_[static_cast<std::size_t>(i)];
            // Extra-pass factors: 1 is alpha blend, 3 additive, 2 and 4 multiply with the
            // destination.
            switch (st.layer.blend) {
                case 1: blendSrc_ = GL_SRC_ALPHA; blendDst_ = GL_ONE_MINUS_SRC_ALPHA; break;
                case 3: blendSrc_ = GL_ONE; blendDst_ = GL_ONE; break;
                case 2:
                case 4: blendSrc_ = GL_DST_COLOR; blendDst_ = GL_ZERO; break;
                default: break;  // multiply twice keeps the factors of the pass before
            }
            gl.blendFunc(blendFactor(blendSrc_), blendFactor(blendDst_));
            ProgramKey pass = baseKey();
            // The pass key keeps fog, alpha test and clip but drops lighting, specular, vertex
            // colour and flat.
            pass.flags = static_cast<std::uint8_t>(pass.flags & ~(kKeyLighting | kKeySpecular | kKeyVertexColour |
                                                                  kKeyEmissiveVertexColour | kKeyFlat));
            pass.lights = 0;
            pass.lightTypes = 0;
            pass.stages = 1;
            pass.stage[0] = st.key;
            // Op 6 marks the single stage of an extra pass.
            pass.stage[0].op = 6;
            // Each extra layer reuses unit 0.
            bindStage(0, st);
            draw(pass, mesh, firstVertex, firstTriangle, triangleCount);
        }
    }
    target_->drawn();
}

// ---- texture filtering ------------------------------------------------------------

void RenderDevice::makeSamplers() {
    GlState& gl = context_.state();
    // One sampler per combination of the index bits. All of them carry the filters, so all are
    // rebuilt whenever a filter setting changes.
    for (std::size_t i = 0; i < samplers_.size(); ++i) {
        unsigned& s = samplers_[i];
        if (!s) glGenSamplers(1, &s);
        const bool mip = i & 4;
        gl.call(glSamplerParameteri, s, static_cast<GLenum>(GL_TEXTURE_WRAP_S), (i & 1) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        gl.call(glSamplerParameteri, s, static_cast<GLenum>(GL_TEXTURE_WRAP_T), (i & 2) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        gl.call(glSamplerParameteri, s, static_cast<GLenum>(GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
        // Magnification is nearest only for filter value 1; every other value is linear.
        gl.call(glSamplerParameteri, s, static_cast<GLenum>(GL_TEXTURE_MAG_FILTER), magFilter_ == 1 ? GL_NEAREST : GL_LINEAR);
        GLint min = minFilter_ == 1 ? GL_NEAREST : GL_LINEAR;
        // Mip filter 2 picks the nearest level and 3 or more blends levels; lower values, and
        // samplers without the mip bit, use no mipmaps.
        if (mip && mipFilter_ == 2) min = minFilter_ == 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
        if (mip && mipFilter_ >= 3) min = minFilter_ == 1 ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
        gl.call(glSamplerParameteri, s, static_cast<GLenum>(GL_TEXTURE_MIN_FILTER), min);
        gl.call(glSamplerParameterf, s, static_cast<GLenum>(GL_TEXTURE_LOD_BIAS), lodBias_);
        if (anisotropic_) {
            // Anisotropy applies when minFilter_ is 3 or magFilter_ is 5, clamped between 1 and
            // the device maximum; otherwise it is set back to 1.
            const bool aniso = minFilter_ == 3 || magFilter_ == 5;
            const float level = aniso ? std::clamp(static_cast<float>(anisotropy_), 1.0f, maxAnisotropy_) : 1.0f;
            gl.call(glSamplerParameterf, s, static_cast<GLenum>(GL_TEXTURE_MAX_ANISOTROPY_EXT), level);
        }
    }
}

void RenderDevice::setTextureStageState(int state, int value) {
    switch (state) {
        // Only these state numbers change filtering; any other returns before the samplers are
        // rebuilt.
        case 16: magFilter_ = value; break;
        case 17: minFilter_ = value; break;
        case 18: mipFilter_ = value; break;
        case 21: anisotropy_ = value; break;
        default: return;
    }
    context_.makeCurrent();
    makeSamplers();
}

void RenderDevice::setMipmapLodBias(float bias) {
    lodBias_ = bias;
    // The bias lives in the samplers, so all of them are rebuilt.
    context_.makeCurrent();
    makeSamplers();
}

}  // namespace trelm
