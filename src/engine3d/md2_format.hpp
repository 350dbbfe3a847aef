// MD2 model files: a checked parser (bytes in, shared frame data out) and the
// table of packed normals. It touches nothing of the engine, so it runs on any input.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine3d/math3d.hpp"

namespace trelm::e3d {

struct Md2Frame {
    Vec3 scale, translate;  // reordered to the engine's axes
    // Per output vertex: the packed x, y, z (reordered) and the normal index.
    std::vector<std::array<std::uint8_t, 4>> packed;
};

struct Md2Geometry {
    int vertexCount = 0;  // output vertices
    std::vector<std::array<std::uint16_t, 3>> triangles;
    std::vector<std::array<float, 2>> uvs;
    std::vector<Md2Frame> frames;
    Vec3 boxMin{1e7f, 1e7f, 1e7f}, boxMax{-1e7f, -1e7f, -1e7f};
};

// Nothing when the bytes are not a usable MD2 model (identifier, version,
// data past the end, indices out of range, sizes the device cannot hold).
std::optional<Md2Geometry> parseMd2(std::string_view bytes);

// The file's (x, y, z) in the engine's axes: (y, z, x).
inline Vec3 md2Axes(float x, float y, float z) { return {y, z, x}; }

// The format's 162 unit normals that packed normal indices name, in the
// engine's axes.
inline constexpr int kMd2NormalCount = 162;
const std::array<Vec3, kMd2NormalCount>& md2Normals();

}  // namespace trelm::e3d
