// The collision figures' scene, described once for ours and the reference
// engine's program: 54 marbles (spheres of radius 20) rolling over a
// 20,000-triangle field, each moved every update along a curving path and
// pulled down, so that every move meets the ground. Pure data.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "standard_scene.hpp"

namespace collision_scene {

constexpr int kMarbles = 54;
constexpr float kRadius = 20;
constexpr float kScale = 20;  // the standard field, twenty times larger
constexpr float kSpeed = 9, kFall = 4;

inline void field(std::vector<standard_scene::FieldVertex>& vertices, std::vector<std::uint16_t>& indices) {
    standard_scene::fieldGeometry(vertices, indices);
    for (auto& v : vertices) {
        v.x *= kScale;
        v.y *= kScale;
        v.z *= kScale;
    }
}

inline float groundAt(float x, float z) { return kScale * standard_scene::fieldHeight(x / kScale, z / kScale); }

struct Point {
    float x, y, z;
};

inline Point start(int i) {
    const float x = static_cast<float>(i % 9 - 4) * 150, z = static_cast<float>(i / 9) * 150 - 375;
    return {x, groundAt(x, z) + kRadius + 5, z};
}

// The move of marble i at update `step`.
inline Point move(int i, int step) {
    const float a = static_cast<float>(i) * 0.7f + static_cast<float>(step) * 0.05f;
    return {std::cos(a) * kSpeed, -kFall, std::sin(a) * kSpeed};
}

}  // namespace collision_scene
