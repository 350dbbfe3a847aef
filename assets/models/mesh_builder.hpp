// Building meshes for the "t3d" writer: one mesh with a triangle set per
// brush, shapes added at a transform, normals and texture coordinates made
// as the shapes are.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "t3d/t3d_writer.hpp"

namespace assets {

using V3 = std::array<float, 3>;

inline V3 operator+(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline V3 operator-(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 operator*(V3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline float dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline V3 cross(V3 a, V3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline V3 normalised(V3 a) {
    const float l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

inline constexpr float kPi = 3.14159265358979f;

class MeshBuilder {
public:
    // A vertex with its normal, texture coordinates (both sets) and colour.
    int vertex(V3 position, V3 normal, float u, float v, std::array<float, 4> colour = {1, 1, 1, 1});
    void triangle(int brush, int a, int b, int c);
    // The triangle wound so that its front faces `facing`.
    void facingTriangle(int brush, int a, int b, int c, V3 facing);
    // Four corners in order around the face, turned so that its front faces
    // `facing` (the renderer draws faces clockwise as seen from the front);
    // one flat normal; a gets (u0,v0), b (u1,v0), c (u1,v1), d (u0,v1).
    void quad(int brush, V3 a, V3 b, V3 c, V3 d, V3 facing, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1);
    // An upright wall band along a closed or open polyline: inner and outer
    // faces, top; `uPerUnit` textures along its length.
    void band(int brush, const std::vector<std::array<float, 2>>& line, bool closed, float bottom, float top,
              float thickness, float uPerUnit, float vScale);
    // A cylinder (or a disc when `height` is 0) around a vertical axis at `centre`.
    void cylinder(int brush, V3 centre, float radius, float height, int sides, bool capTop, float uRepeat = 1);
    // A sphere of `rings` and `segments`, each vertex pushed out by
    // `roughness(direction)` (1 for a smooth one); scaled per axis.
    template <typename F>
    void sphere(int brush, V3 centre, V3 radii, int rings, int segments, F roughness);
    // A ring torus around the z axis (in the x-y plane), at `centre`.
    void torus(int brush, V3 centre, float major, float minor, int segments, int sides);

    bool empty() const { return mesh_.vertices.empty(); }
    // The finished mesh: a triangle set per brush used, in brush order.
    trelm::t3d::Mesh take(int uvSets = 1, bool colours = false);

private:
    trelm::t3d::Mesh mesh_;
    std::map<int, std::vector<std::array<int, 3>>> sets_;
};

template <typename F>
void MeshBuilder::sphere(int brush, V3 centre, V3 radii, int rings, int segments, F roughness) {
    const int first = static_cast<int>(mesh_.vertices.size());
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
            const V3 dir{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            const float k = roughness(dir);
            const V3 p{centre[0] + dir[0] * radii[0] * k, centre[1] + dir[1] * radii[1] * k,
                       centre[2] + dir[2] * radii[2] * k};
            vertex(p, normalised({dir[0] / radii[0], dir[1] / radii[1], dir[2] / radii[2]}),
                   static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(r) / static_cast<float>(rings));
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = first + r * row + s, b = a + 1, c = a + row, d = c + 1;
            const V3 out = mesh_.vertices[static_cast<std::size_t>(d)].position - centre;
            if (r > 0) facingTriangle(brush, a, b, c, out);
            if (r < rings - 1) facingTriangle(brush, b, d, c, out);
        }
}

}  // namespace assets
