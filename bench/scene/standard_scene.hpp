// The standard scene of the rendering figures, described once for both
// programs that draw it (ours and the reference engine's): 54 textured,
// sphere-mapped spheres of 16 segments lit by a point light on a 20,000-
// triangle textured field, inside a full-bright sky box, seen by one camera at
// 800 x 600. Pure data: no engine code here.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace standard_scene {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kSpheres = 54, kSphereSegments = 16;
constexpr int kFieldCells = 100;  // 100 x 100 quads: 20,000 triangles
constexpr float kFieldSize = 200;
constexpr int kTextureSize = 256;
constexpr int kMarbleTextures = 6;
constexpr float kSphereScale = 2.5f;

struct Place {
    float x, y, z;
};

constexpr Place kCamera{0, 22, -70};
constexpr float kCameraPitch = 20;  // degrees, nose down
constexpr Place kLight{0, 30, -10};
constexpr float kLightRange = 120;
// Horizontal field of view 90 degrees; the vertical follows the 4:3 view.
inline float verticalFov() { return 2 * std::atan(std::tan(0.785398163f) * kHeight / kWidth); }

inline float fieldHeight(float x, float z) { return 2.0f * std::sin(x * 0.07f) * std::cos(z * 0.05f); }

inline Place spherePlace(int i) {
    const int column = i % 9, row = i / 9;
    const float x = (static_cast<float>(column) - 4) * 9, z = (static_cast<float>(row) - 2.5f) * 9;
    return {x, fieldHeight(x, z) + 3, z};
}

// ARGB pixels of the textures, row 0 at the top.
inline std::vector<std::uint32_t> marblePixels(int which) {
    static const std::uint32_t base[kMarbleTextures] = {0xC83030, 0x3060D0, 0xE0B830, 0x40B050, 0xA040C0, 0xE08030};
    std::vector<std::uint32_t> p(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            const float swirl = 0.5f + 0.5f * std::sin(x * 0.05f + 4 * std::sin(y * 0.03f + which));
            const std::uint32_t c = base[which % kMarbleTextures];
            auto ch = [&](int shift) {
                const float v = static_cast<float>((c >> shift) & 255) * (0.55f + 0.45f * swirl) + 60 * swirl;
                return static_cast<std::uint32_t>(v > 255 ? 255 : v) << shift;
            };
            p[static_cast<std::size_t>(y * kTextureSize + x)] = 0xFF000000u | ch(16) | ch(8) | ch(0);
        }
    return p;
}

inline std::vector<std::uint32_t> shinePixels() {
    std::vector<std::uint32_t> p(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            const float dx = (x - kTextureSize * 0.35f) / kTextureSize, dy = (y - kTextureSize * 0.35f) / kTextureSize;
            const float v = 165 + std::exp(-(dx * dx + dy * dy) * 40) * 90;
            const auto b = static_cast<std::uint32_t>(v);
            p[static_cast<std::size_t>(y * kTextureSize + x)] = 0xFF000000u | b << 16 | b << 8 | b;
        }
    return p;
}

inline std::vector<std::uint32_t> fieldPixels() {
    std::vector<std::uint32_t> p(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            const bool check = ((x / 32) + (y / 32)) % 2 == 0;
            const std::uint32_t g = check ? 150u : 110u;
            p[static_cast<std::size_t>(y * kTextureSize + x)] = 0xFF000000u | (g / 2) << 16 | g << 8 | (g / 3);
        }
    return p;
}

inline std::vector<std::uint32_t> skyPixels() {
    std::vector<std::uint32_t> p(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            const auto t = static_cast<std::uint32_t>(y * 120 / kTextureSize);
            p[static_cast<std::size_t>(y * kTextureSize + x)] = 0xFF000000u | (70 + t) << 16 | (120 + t / 2) << 8 | 220u;
        }
    return p;
}

struct FieldVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// The field: (kFieldCells + 1)^2 vertices, two triangles per cell, each
// triangle listed clockwise seen from above.
inline void fieldGeometry(std::vector<FieldVertex>& vertices, std::vector<std::uint16_t>& indices) {
    const int n = kFieldCells;
    const float step = kFieldSize / n, half = kFieldSize / 2;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float px = x * step - half, pz = z * step - half;
            const float e = 0.01f;
            const float dx = (fieldHeight(px + e, pz) - fieldHeight(px - e, pz)) / (2 * e);
            const float dz = (fieldHeight(px, pz + e) - fieldHeight(px, pz - e)) / (2 * e);
            const float l = std::sqrt(dx * dx + 1 + dz * dz);
            vertices.push_back({px, fieldHeight(px, pz), pz, -dx / l, 1 / l, -dz / l, x / 4.0f, z / 4.0f});
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const auto a = static_cast<std::uint16_t>(z * (n + 1) + x);
            const auto b = static_cast<std::uint16_t>(a + n + 1);
            indices.insert(indices.end(), {a, b, static_cast<std::uint16_t>(b + 1)});
            indices.insert(indices.end(), {a, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(a + 1)});
        }
}

}  // namespace standard_scene
