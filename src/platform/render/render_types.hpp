// The records the 3D engine hands to the device: vertices, per-batch
// material state with its texture layers, and lights.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace trelm {

class Canvas;

struct DeviceVertex {
    float x, y, z, nx, ny, nz;
    std::uint32_t argb;
    float u0, v0, u1, v1;
    std::uint32_t pad = 0;  // 48 bytes: a stride of whole 16-byte units
};
static_assert(sizeof(DeviceVertex) == 48);

struct RenderLayer {
    Canvas* canvas = nullptr;
    // 12 floats, 4 rows of 3, for the row vector (u, v, 1):
    // u' = u*m0 + v*m3 + m6, v' = u*m1 + v*m4 + m7. Null: none.
    const float* matrix = nullptr;
    std::int32_t blend = 0;   // 0 unused, 1 alpha, 2 multiply, 3 add, 4 dot-3, 5 multiply twice
    std::int32_t coords = 0;  // UV set 0 or 1
};

// fx bits of a RenderState.
enum RenderFx : std::int32_t {
    kFxFullBright = 1,
    kFxVertexColour = 2,
    kFxFlat = 4,
    kFxNoFog = 8,
    kFxNoCull = 16,
    kFxAlphaRefZero = 32,
    kFxAlphaTest = 0x2000,
    kFxAltLighting = 0x4000,
    kFxEmissiveVertexColour = 0x8000,
};

// The engine compares states byte for byte: every byte is a field.
struct RenderState {
    float red = 1, green = 1, blue = 1, shininess = 0, alpha = 1;
    std::int32_t blend = 0;  // 0 none, 1 alpha, 2 multiply, 3 add
    std::int32_t fx = 0;
    std::int32_t pad = 0;
    std::array<RenderLayer, 8> layers{};
};
static_assert(offsetof(RenderState, blend) == 20 && offsetof(RenderState, pad) == 28 &&
              offsetof(RenderState, layers) == 32);
static_assert(sizeof(RenderLayer) == 2 * sizeof(void*) + 8 && sizeof(RenderLayer) % alignof(void*) == 0);
static_assert(sizeof(RenderState) == 32 + 8 * sizeof(RenderLayer));

enum class LightType : int { Directional = 1, Point = 2, Spot = 3 };

class DeviceLight {
public:
    explicit DeviceLight(int type) : type(type) {}

    int type;
    float r = 1, g = 1, b = 1;  // diffuse colour, written by the engine

    // Range r gives linear attenuation 1/r; the light itself reaches everywhere.
    void setRange(float range) { attenuation1 = range != 0 ? 1.0f / range : 0.0f; }
    void setPosition(float x, float y, float z) { position = {x, y, z}; }
    void setDirection(float x, float y, float z) { direction = {x, y, z}; }
    // Full cone angles in radians.
    void setConeAngles(float innerAngle, float outerAngle) {
        inner = innerAngle;
        outer = outerAngle;
    }

    std::array<float, 3> position{0, 0, 0};
    std::array<float, 3> direction{0, 0, 1};
    float range = 1.8446743e19f;
    float falloff = 1;
    float attenuation0 = 0, attenuation1 = 0.001f, attenuation2 = 0;
    float inner = 0, outer = 3.14159265f / 2;
};

}  // namespace trelm
