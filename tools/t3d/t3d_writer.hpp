// Writing "t3d" model files: textures, brushes and a node hierarchy with
// meshes (normals, colours, two UV sets), bone weights and keys. No part of
// the runtime is needed, so asset generators link it alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trelm::t3d {

struct Texture {
    std::string file;
    int flags = 1;  // texture flags; 65536 makes it use UV set 1
    int blend = 2;
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;
};

struct Brush {
    std::string name;
    float red = 1, green = 1, blue = 1, alpha = 1, shininess = 0;
    int blend = 1, fx = 0;
    std::vector<int> textures;  // texture indices, -1 = none; padded with -1 to the file's layer count
};

struct Vertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 4> color{1, 1, 1, 1};  // red, green, blue, alpha: 0..1
    std::array<std::array<float, 2>, 2> uv{};  // sets 0 and 1
};

struct Triangles {
    int brush = -1;  // -1: the default brush
    std::vector<std::array<int, 3>> indices;
};

struct Mesh {
    int brush = -1;
    bool normals = false;
    bool colors = false;
    int uvSets = 1;  // 0 to 2
    std::vector<Vertex> vertices;
    std::vector<Triangles> triangles;
};

struct Key {
    int frame = 0;
    std::optional<std::array<float, 3>> position, scale;
    std::optional<std::array<float, 4>> rotation;  // w, x, y, z
};

struct Node {
    std::string name;
    std::array<float, 3> position{}, scale{1, 1, 1};
    std::array<float, 4> rotation{1, 0, 0, 0};  // w, x, y, z
    std::optional<Mesh> mesh;
    // A bone of the nearest mesh above it: (vertex index, weight) pairs.
    std::optional<std::vector<std::pair<int, float>>> bone;
    std::vector<Key> keys;
    std::optional<int> frames;  // the ANIM chunk's frame count
    float fps = 60;
    std::vector<Node> children;
};

struct File {
    int version = 1;
    std::vector<Texture> textures;
    std::vector<Brush> brushes;
    Node root;
};

// A chunk: the 4-byte tag, the body's length, the body.
std::string chunk(const char (&tag)[5], const std::string& body);
std::string write(const File& file);
std::string writeNode(const Node& node);
// False when the file cannot be written.
bool writeFile(const std::string& path, const File& file);

}  // namespace trelm::t3d
