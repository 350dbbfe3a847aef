// BSP level files (version 46): a checked parser that turns the lumps into
// the engine's axes and builds the drawable geometry, the node tree and the
// collision triangles. It touches nothing of the engine, so it runs on any input.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine3d/math3d.hpp"

namespace trelm::e3d {

struct BspVertex {
    Vec3 position, normal;
    float u0 = 0, v0 = 0;  // lightmap coordinates
    float u1 = 0, v1 = 0;  // texture coordinates
    std::uint32_t argb = 0xFFFFFFFF;
};

struct BspBounds {
    Vec3 min, max;
};

struct BspNode {
    Vec3 normal;
    float distance = 0;
    std::array<int, 2> children{};  // >= 0 a node, < 0 the leaf -(child + 1)
    BspBounds box;
};

struct BspLeaf {
    int cluster = -1;
    BspBounds box;
    // A range of BspLevel::leafFaces (ranges of leaves may overlap).
    int firstFace = 0, faceCount = 0;
};

// A run of triangles in one draw group's buffers.
struct BspFace {
    int group = 0;
    int firstTriangle = 0, triangleCount = 0;
};

// The geometry of one (texture, lightmap) pair; a pair whose geometry passes
// the device's 16-bit indices takes several groups in a row.
struct BspGroup {
    int texture = -1, lightmap = -1;
    std::vector<BspVertex> vertices;
    std::vector<std::array<std::uint16_t, 3>> triangles;
};

struct BspTexture {
    std::string name;
    std::int32_t surfaceFlags = 0, contents = 0;
};

struct BspLevel {
    std::vector<BspTexture> textures;
    std::vector<std::string> lightmaps;  // 128 x 128 x 3 bytes each
    std::vector<BspGroup> groups;        // ordered by texture, then lightmap
    std::vector<BspFace> faces;          // by file face index; count 0 when not drawn
    std::vector<BspNode> nodes;
    std::vector<BspLeaf> leaves;
    std::vector<int> leafFaces;  // indices into faces
    int clusters = 0, rowBytes = 0;
    std::string visibility;
    // Collision triangles, front faces clockwise.
    std::vector<Vec3> collisionPositions;
    std::vector<std::array<int, 3>> collisionTriangles;
};

inline constexpr int kBspLightmapBytes = 128 * 128 * 3;

// Nothing when the bytes are not a usable level (identifier, version, lumps
// past the end, indices outside their lumps, patch sizes that are not odd,
// counts beyond what the data can hold).
std::optional<BspLevel> parseBsp(std::string_view bytes);

// Lightmap bytes through the gamma adjustment: 255 (i / 255) ^ (1 - adjust), truncated.
std::array<std::uint8_t, 256> bspGammaTable(float adjust);

// The leaf that holds `p` (local space), or -1 for a level without leaves.
int bspLeafAt(const BspLevel& level, const Vec3& p);
// Whether leaf cluster `to` can be seen from cluster `from` (-1: everything);
// without visibility rows for the pair, it can.
bool bspClusterVisible(const BspLevel& level, int from, int to);

}  // namespace trelm::e3d
