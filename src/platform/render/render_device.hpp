// The 3D device: draws the engine's batches into the back buffer through
// OpenGL 3.3 core, standing in for a fixed-function pipeline (per-vertex
// lights, materials, fog, Z modes, culling, alpha test, blending, eight
// texture layers with texture-coordinate generation). Everything the engine
// sets is kept here; at each draw only what differs reaches GL (through the
// context's state cache), the uniform block is sent only when a value in it
// changed, and programs come from a cache keyed by what changes their code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>

#include "platform/render/render_types.hpp"
#include "platform/render/shader_programs.hpp"

namespace trelm {

class Canvas;
class DeviceMesh;
class GlContext;
class RenderTarget;

class RenderDevice {
public:
    // Null when the back buffer cannot be drawn into.
    static std::unique_ptr<RenderDevice> create(GlContext& context, Canvas& back, Canvas* sharedFront);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // Disables every texture stage and takes the lights (at most 8) as they are now.
    bool beginScene(std::span<DeviceLight* const> lights);
    void endScene();
    // Colour components 0-1; the whole viewport.
    void clearTarget(float red, float green, float blue, float alpha, float z, bool clearColour, bool clearZ);
    void setViewport(int x, int y, int width, int height);
    void setPerspective(float nearZ, float farZ, float width, float height);
    void setOrtho(float nearZ, float farZ, float width, float height);
    // 12 floats: rows 0-2 of the 3 x 3 part, then the position; null is the identity.
    void setViewMatrix(const float* m12);
    void setWorldMatrix(const float* m12);
    void setAmbient(float red, float green, float blue);
    void setAltAmbient(float red, float green, float blue);
    void setFogColor(float red, float green, float blue);
    void setFogRange(float nearZ, float farZ);
    void setFogMode(int mode);
    void setZMode(int mode);
    // Pixels that unblended depth-tested drawing covers for good can be
    // marked, and later drawing kept to the pixels not marked: drawing that
    // would only show where nothing covers it (a sky drawn first) can go last
    // and cost only what shows. `clearCover` unmarks the viewport.
    enum class Cover { Off, Mark, Unmarked };
    void setCover(Cover cover) { cover_ = cover; }
    void clearCover();
    void setFlippedTris(bool flipped);
    // A view-space plane (a, b, c, d): only what lies on its positive side is
    // drawn (the world behind a mirror); null draws everything.
    void setClipPlane(const float* plane);
    void setRenderState(const RenderState& state);
    void renderMesh(DeviceMesh& mesh, int firstVertex, int vertexCount, int firstTriangle, int triangleCount);

    DeviceLight* createLight(int type);
    void freeLight(DeviceLight* light);

    int trisRendered() const { return tris_; }
    void resetTrisRendered() { tris_ = 0; }
    void setHWMultiTex(bool enable);
    // There is no W-buffer (a 24-bit depth buffer): this changes nothing.
    void setWBuffer(bool) {}
    void setDither(bool enable) { dither_ = enable; }
    // The framebuffer is single-sampled: stored only.
    // Multisampling where the driver has it; without it, nothing changes.
    void setAntiAlias(bool enable);
    bool antiAliased() const { return antiAlias_; }
    void setWireframe(bool enable) { wireframe_ = enable; }
    int hwTexUnits() const { return stagesInUse_; }
    int gfxDriverCaps3D() const { return 110; }

    // Texture-stage filter states of every stage: 16 magnification, 17
    // minification, 18 mip filter, 21 maximum anisotropy; and the mip LOD bias.
    void setTextureStageState(int state, int value);
    void setMipmapLodBias(float bias);

    bool s3tc() const { return s3tc_; }
    int maxTextureSize() const { return maxTextureSize_; }
    RenderTarget& target() { return *target_; }
    GlContext& context() { return context_; }
    // For tests and benchmarks.
    std::uint64_t glCalls() const;
    std::uint64_t shaderCompilations() const { return programs_.compilations(); }
    int drawCalls() const { return draws_; }

private:
    struct Stage {
        RenderLayer layer;
        StageKey key;
    };

    RenderDevice(GlContext& context, Canvas& back);
    bool init(Canvas* sharedFront);
    void applyFixedState();
    void applyBlend(int blend);
    void applyFog();
    void updateTransforms();
    void updateLights();
    void updateAmbient();
    void makeSamplers();
    Stage stageFor(const RenderLayer& layer) const;
    void bindStage(int unit, const Stage& stage);
    void draw(const ProgramKey& key, DeviceMesh& mesh, int firstVertex, int firstTriangle, int triangleCount);
    ProgramKey baseKey() const;
    template <std::size_t N>
    void put(float (&field)[N], const float* values);
    void uploadUniforms();

    GlContext& context_;
    Canvas& back_;
    std::unique_ptr<RenderTarget> target_;
    ProgramCache programs_;
    unsigned ubo_ = 0;
    FrameUniforms uniforms_{};
    std::size_t dirtyLo_ = 0, dirtyHi_ = 0;
    std::array<unsigned, 8> samplers_{};  // clamp U (1), clamp V (2), mipmapped (4)
    bool s3tc_ = false, anisotropic_ = false;
    int maxTextureSize_ = 256;
    float maxAnisotropy_ = 1;

    // Settings.
    bool dither_ = true, antiAlias_ = false, wireframe_ = false, flipped_ = false;
    std::array<int, 3> ambient_{127, 127, 127}, altAmbient_{0, 0, 0};
    std::array<float, 3> fogColour_{0, 0, 0};
    float fogNear_ = 1, fogFar_ = 1000;
    int fogMode_ = 0, zMode_ = 0;
    Cover cover_ = Cover::Off;
    bool clip_ = false, glClip_ = false;
    std::array<int, 4> viewport_{};
    std::array<float, 16> view_{}, world_{};
    bool transformsDirty_ = true, lightsDirty_ = true;
    RenderState state_;
    int alphaRef_ = 128;
    int stagesInUse_ = 1, units_ = 1;
    std::array<Stage, 8> bound_{};
    int boundCount_ = 0;
    std::array<DeviceLight, 8> sceneLights_{DeviceLight(1), DeviceLight(1), DeviceLight(1), DeviceLight(1),
                                            DeviceLight(1), DeviceLight(1), DeviceLight(1), DeviceLight(1)};
    int sceneLightCount_ = 0;
    int litCount_ = 0;
    std::uint8_t litTypes_ = 0;
    int lightFilter_ = -1;  // 0 all lights, 1 none (full-bright), 2 no directional ones
    std::set<std::unique_ptr<DeviceLight>> lights_;
    int tris_ = 0, draws_ = 0;
    std::uint32_t blendSrc_, blendDst_;  // the factors last set: multiply-twice passes keep them
    // Filtering asked for through the texture-stage states.
    int magFilter_ = 2, minFilter_ = 2, mipFilter_ = 3, anisotropy_ = 1;
    float lodBias_ = 0;
};

}  // namespace trelm
