/*
 * Builds one mesh for the t3d writer: vertices go straight into the mesh it will return, while
 * triangles wait in a map keyed by brush until take() moves both out. Each shape helper calls
 * vertex() to append fresh vertices and keep their indices, then triangle() or facingTriangle() to
 * record index triples, so no two shapes share a vertex. facingTriangle reads the positions of
 * vertices already added, so its indices must come from earlier vertex() calls. take() empties the
 * builder so it can start the next mesh.
 */
#include "models/mesh_builder.hpp"

namespace assets {

// Both texture coordinate sets get the same (u, v). The returned index is the vertex's place in
// the list, so the first vertex after a take() gets 0.
int MeshBuilder::vertex(V3 position, V3 normal, float u, float v, std::array<float, 4> colour) {
    trelm::t3d::Vertex vx;
    vx.position = position;
    vx.normal = normal;
    vx.color = colour;
    vx.uv = {{{u, v}, {u, v}}};
    mesh_.vertices.push_back(vx);
    return static_cast<int>(mesh_.vertices.size()) - 1;
}

// sets_[brush] creates the brush's list on first use; the indices are not checked against the
// vertex count here.
void MeshBuilder::triangle(int brush, int a, int b, int c) { sets_[brush].push_back({a, b, c}); }

void MeshBuilder::facingTriangle(int brush, int a, int b, int c, V3 facing) {
    const V3 pa = mesh_.vertices[static_cast<std::size_t>(a)].position;
    const V3 pb = mesh_.vertices[static_cast<std::size_t>(b)].position;
    const V3 pc = mesh_.vertices[static_cast<std::size_t>(c)].position;
    // The edge cross product is the winding's normal, and a negative dot with facing swaps b and
    // c. For a=(0,0,0), b=(1,0,0), c=(0,1,0) the normal is (0,0,1), so facing (0,0,-1) gives -1
    // and the triangle is stored as a, c, b. A facing at right angles to the triangle gives 0 and
    // keeps the order given.
    if (dot(cross(pb - pa, pc - pa), facing) < 0) triangle(brush, a, c, b);
    else triangle(brush, a, b, c);
}

void MeshBuilder::quad(int brush, V3 a, V3 b, V3 c, V3 d, V3 facing, float u0, float v0, float u1, float v1) {
    // Clockwise from the front: the winding's cross product points at the viewer.
    const bool flip = dot(cross(b - a, c - a), facing) < 0;
    // All four corners get this one normal and fresh vertices of their own, so neighbouring quads
    // meet at a hard edge. The flip is tested on a, b, c only and applied to both triangles, which
    // assumes d lies in their plane.
    const V3 n = normalised(facing);
    const int ia = vertex(a, n, u0, v0), ib = vertex(b, n, u1, v0), ic = vertex(c, n, u1, v1), id = vertex(d, n, u0, v1);
    if (flip) {
        triangle(brush, ia, ic, ib);
        triangle(brush, ia, id, ic);
    } else {
        triangle(brush, ia, ib, ic);
        triangle(brush, ia, ic, id);
    }
}

// Each point (x, z) becomes (x, 0, z), and m is the segment direction turned a quarter turn on the
// ground: d=(1,0,0) gives m=(0,0,1). The side faces sit thickness/2 out along +m and -m and face
// that way, and the top joins them.
void MeshBuilder::band(int brush, const std::vector<std::array<float, 2>>& line, bool closed, float bottom,
                       float top, float thickness, float uPerUnit, float vScale) {
    const std::size_t n = line.size();
    // A closed line of n points has n segments, the last one wrapping back to point 0 through the
    // modulo below; an open line has n - 1.
    const std::size_t segments = closed ? n : n - 1;
    float along = 0;
    const float h = top - bottom;
    for (std::size_t i = 0; i < segments; ++i) {
        const auto& p = line[i];
        const auto& q = line[(i + 1) % n];
        const V3 p0{p[0], 0, p[1]}, p1{q[0], 0, q[1]};
        const V3 d = normalised(p1 - p0);
        const V3 m{-d[2], 0, d[0]};
        const float length = std::sqrt(dot(p1 - p0, p1 - p0));
        // u carries on from the length already walked, so the texture runs on unbroken from one
        // segment into the next.
        const float ua = along * uPerUnit, ub = (along + length) * uPerUnit;
        along += length;
        for (float side : {1.0f, -1.0f}) {
            const V3 off = m * (side * thickness / 2);
            const V3 a = p0 + off + V3{0, top, 0}, b = p1 + off + V3{0, top, 0};
            const V3 c = p1 + off + V3{0, bottom, 0}, e = p0 + off + V3{0, bottom, 0};
            quad(brush, a, b, c, e, m * side, ua, 0, ub, h * vScale);
        }
        const V3 t0 = p0 + m * (thickness / 2) + V3{0, top, 0}, t1 = p1 + m * (thickness / 2) + V3{0, top, 0};
        const V3 t2 = p1 - m * (thickness / 2) + V3{0, top, 0}, t3 = p0 - m * (thickness / 2) + V3{0, top, 0};
        quad(brush, t0, t1, t2, t3, {0, 1, 0}, ua, 0, ub, thickness * vScale);
    }
    // Open lines get a cap at each end. There d points from the neighbour out through the end
    // point, so each cap faces away from the band.
    if (!closed && n >= 2) {
        for (int end = 0; end < 2; ++end) {
            const auto& p = line[end == 0 ? 0 : n - 1];
            const auto& q = line[end == 0 ? 1 : n - 2];
            const V3 p0{p[0], 0, p[1]}, p1{q[0], 0, q[1]};
            const V3 d = normalised(p0 - p1);
            const V3 m{-d[2], 0, d[0]};
            const V3 a = p0 + m * (thickness / 2) + V3{0, top, 0}, b = p0 - m * (thickness / 2) + V3{0, top, 0};
            const V3 c = p0 - m * (thickness / 2) + V3{0, bottom, 0}, e = p0 + m * (thickness / 2) + V3{0, bottom, 0};
            quad(brush, a, b, c, e, d, 0, 0, thickness * vScale, h * vScale);
        }
    }
}

void MeshBuilder::cylinder(int brush, V3 centre, float radius, float height, int sides, bool capTop, float uRepeat) {
    // A height of 0 skips the sides entirely. Each side quad has four vertices of its own, with
    // radial normals at the corners, and is turned to face the direction halfway between them.
    for (int i = 0; i < sides && height > 0; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
        const V3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        const V3 b0 = centre + d0 * radius, b1 = centre + d1 * radius;
        const V3 up{0, height, 0};
        // Smooth sides: each corner keeps its own radial normal.
        const float u0 = uRepeat * static_cast<float>(i) / static_cast<float>(sides);
        const float u1 = uRepeat * static_cast<float>(i + 1) / static_cast<float>(sides);
        const int ia = vertex(b0 + up, d0, u0, 0), ib = vertex(b1 + up, d1, u1, 0);
        const int ic = vertex(b1, d1, u1, 1), id = vertex(b0, d0, u0, 1);
        const V3 mid = normalised(d0 + d1);
        facingTriangle(brush, ia, ib, ic, mid);
        facingTriangle(brush, ia, ic, id, mid);
    }
    // The cap is drawn when capTop is set, and always when height is 0, so a zero height gives a
    // disc.
    if (!capTop && height > 0) return;
    const V3 top = centre + V3{0, height, 0};
    // The cap is a fan around this hub. Its rim maps the circle into the texture square centred on
    // (0.5, 0.5).
    const int hub = vertex(top, {0, 1, 0}, 0.5f, 0.5f);
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
        const V3 p0 = top + V3{std::cos(a0) * radius, 0, std::sin(a0) * radius};
        const V3 p1 = top + V3{std::cos(a1) * radius, 0, std::sin(a1) * radius};
        const int i0 = vertex(p0, {0, 1, 0}, 0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0));
        const int i1 = vertex(p1, {0, 1, 0}, 0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1));
        facingTriangle(brush, hub, i0, i1, {0, 1, 0});
    }
}

void MeshBuilder::torus(int brush, V3 centre, float major, float minor, int segments, int sides) {
    const int first = static_cast<int>(mesh_.vertices.size());
    // The grid is (segments+1) × (sides+1) vertices. The last row and column repeat angle 0
    // through the modulo but get u or v of 1, so the seam has its own texture coordinates.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i % segments) / static_cast<float>(segments);
        const V3 ring{std::cos(a), std::sin(a), 0};
        for (int j = 0; j <= sides; ++j) {
            const float b = 2 * kPi * static_cast<float>(j % sides) / static_cast<float>(sides);
            const V3 n = ring * std::cos(b) + V3{0, 0, std::sin(b)};
            vertex(centre + ring * major + n * minor, n, static_cast<float>(i) / static_cast<float>(segments),
                   static_cast<float>(j) / static_cast<float>(sides));
        }
    }
    const int row = sides + 1;
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            // a is the vertex at (i, j), b the same tube angle on the next segment, c the next
            // angle on the next segment, and d the next angle on this segment. Each quad is turned
            // to face along a's outward normal.
            const int a = first + i * row + j, b = a + row, c = b + 1, d = a + 1;
            const V3 facing = mesh_.vertices[static_cast<std::size_t>(a)].normal;
            facingTriangle(brush, a, b, c, facing);
            facingTriangle(brush, a, c, d, facing);
        }
}

trelm::t3d::Mesh MeshBuilder::take(int uvSets, bool colours) {
    // Triangle sets come out in ascending brush number, since std::map iterates in key order.
    // normals is always set, and both mesh_ and sets_ are reset for the next mesh.
    trelm::t3d::Mesh m = std::move(mesh_);
    m.normals = true;
    m.colors = colours;
    m.uvSets = uvSets;
    for (auto& [brush, indices] : sets_) m.triangles.push_back({brush, std::move(indices)});
    sets_.clear();
    mesh_ = {};
    return m;
}

}  // namespace assets
