// What a model file holds once parsed, before anything of the engine exists:
// textures and brushes by index, and nodes (parents before children) with
// their transforms, geometry, keys and animators. The parsers make it from
// untrusted bytes and check every index and count; the builder trusts a
// description that `wellFormed` accepts.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine3d/animation.hpp"
#include "engine3d/math3d.hpp"

namespace trelm::e3d::model {

// Load modes (a bit set).
inline constexpr int kNoAnimation = 1;
inline constexpr int kAnimationOnly = 2;

// Limits for untrusted files: far above any real model, low enough that a
// crafted count cannot make a load take minutes or gigabytes.
inline constexpr std::uint64_t kMaxFileBytes = 256u << 20;
inline constexpr int kMaxDepth = 128;
inline constexpr std::size_t kMaxNodes = 100000;

struct Texture {
    std::string file;
    int flags = 0;
    std::optional<int> blend;  // unset: the texture keeps its default
    bool coordSet1 = false;
    float uPosition = 0, vPosition = 0, uScale = 1, vScale = 1, rotation = 0;  // as the texture commands take them
};

// A texture of default flags from a file.
inline Texture textureNamed(std::string file) {
    Texture t;
    t.file = std::move(file);
    return t;
}

struct Brush {
    float red = 1, green = 1, blue = 1, alpha = 1, shininess = 0;
    int blend = 0, fx = 0;
    std::array<int, 8> textures{-1, -1, -1, -1, -1, -1, -1, -1};  // indices into the texture list
};

struct Vertex {
    Vec3 position, normal;
    std::uint32_t argb = 0xFFFFFFFF;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    std::array<std::uint8_t, 4> bones{255, 255, 255, 255};
    std::array<float, 4> weights{};
};

// The triangles that go to one surface.
struct Group {
    int brush = -1;  // -1: a default brush
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<Group> groups;
    bool computeNormals = true;
};

// The group of each brush in one geometry, found without a scan.
class GroupIndex {
public:
    Group& of(Geometry& g, int brush) {
        const auto [it, added] = at_.try_emplace(brush, g.groups.size());
        if (added) g.groups.push_back(Group{brush, {}});
        return g.groups[it->second];
    }

private:
    std::map<int, std::size_t> at_;
};

struct Node {
    std::string name;
    int parent = -1;  // an earlier node, or -1: the load's parent (node 0 only)
    bool pivot = false;  // a pivot (a bone) rather than a mesh
    // The local transform: a matrix when given, else position, scale and rotation.
    std::optional<Transform> matrix;
    Vec3 position, scale{1, 1, 1};
    Quat rotation;
    std::vector<Geometry> parts;  // geometry of this mesh; several parts are added as AddMesh does
    int brush = -1;  // the entity brush
    KeySet keys;
    std::optional<int> animator;  // a keyframe animator of this many frames, made after the subtree
    std::optional<std::vector<int>> bones;  // skinned: the bone nodes, in the order read
};

// Moving a node under another one (after every node exists), with its new local transform.
struct Reparent {
    int node = 0, parent = 0;
    Transform local;
};

struct Description {
    std::vector<Texture> textures;
    std::vector<Brush> brushes;
    std::vector<Node> nodes;  // node 0 is the root
    std::vector<Reparent> reparents;
};

// Whether every index names something that exists and every parent comes first.
bool wellFormed(const Description& d);

// Normalised weights, largest first; a new influence goes before the first weaker
// one (after equal ones) and the weakest falls out past four. Bones above 254 are dropped.
void addInfluence(Vertex& v, int bone, float weight);
void normaliseWeights(Vertex& v);

}  // namespace trelm::e3d::model
