/*
 * Serialises models and levels as little-endian bytes through ByteOut. writeMd2 writes a 68-byte
 * MD2 header, then texture coordinates, triangles and frames, quantising each frame's vertices to
 * bytes within that frame's own bounding box. sampleMd2 builds a widening quad to feed it.
 * writeBspRooms fills a Level, whose vertex, wall and face calls append records to per-lump
 * buffers and keep running counts that later records use as indices. It then adds leaves, a chain
 * of nodes, visibility, textures and lightmaps, and joins all 17 lumps behind an offset directory.
 */
#include "md2bsp_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "byte_out.hpp"

namespace trelm::md2bsp {

namespace {

using Out = ByteOut;

Point add(Point a, Point b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point scale(Point a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Point cross(Point a, Point b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

}  // namespace

// ---- MD2 ------------------------------------------------------------------------------

std::string writeMd2(const Md2Model& m) {
    // The vertex count comes from the first frame; with no frames it is 0.
    const int vertices = m.frames.empty() ? 0 : static_cast<int>(m.frames[0].size());
    // A frame is 12 bytes of scale, 12 of translation and a 16-byte name, then 4 bytes per vertex:
    // three packed coordinates and a normal index.
    const int frameSize = 40 + 4 * vertices;
    // The header is the magic plus 16 integers, 68 bytes in all; texture coordinates take 4 bytes
    // each and triangles 12 (six 16-bit indices).
    const int coordsAt = 68, trianglesAt = coordsAt + 4 * static_cast<int>(m.coords.size());
    const int framesAt = trianglesAt + 12 * static_cast<int>(m.triangles.size());
    const int end = framesAt + frameSize * static_cast<int>(m.frames.size());
    Out o;
    o.s = "IDP2";
    // MD2 header order: version, skin size, frame size, skin count 0, then vertex, coordinate and
    // triangle counts, GL command count 0 and frame count. The offsets of skins, coordinates,
    // triangles, frames, GL commands and end follow. Having no skins or commands, those sections
    // share the next section's offset.
    o.i32(8).i32(m.skinWidth).i32(m.skinHeight).i32(frameSize).i32(0).i32(vertices);
    o.i32(static_cast<std::int32_t>(m.coords.size())).i32(static_cast<std::int32_t>(m.triangles.size())).i32(0);
    o.i32(static_cast<std::int32_t>(m.frames.size())).i32(68).i32(coordsAt).i32(trianglesAt).i32(framesAt).i32(end).i32(end);
    for (const auto& c : m.coords) o.put(c[0]).put(c[1]);
    for (const auto& t : m.triangles)
        for (std::uint16_t v : t) o.put(v);
    for (std::size_t f = 0; f < m.frames.size(); ++f) {
        // The file's axes: engine (x, y, z) is file (z, x, y).
        std::vector<Point> file;
        for (const Md2Vertex& v : m.frames[f]) file.push_back({v.position[2], v.position[0], v.position[1]});
        Point lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const Point& p : file)
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        Point s{};
        // Scale spreads each axis of the box over 0 to 255; a flat axis gets 1, so the division
        // below stays finite and its bytes are 0. Sample frame 0 spans engine x from -0.5 to 0.5,
        // giving a scale of 1/255 and bytes 0 and 255, while its z of 0 is flat.
        for (int a = 0; a < 3; ++a) s[a] = hi[a] > lo[a] ? (hi[a] - lo[a]) / 255.0f : 1.0f;
        for (float v : s) o.f32(v);
        for (float v : lo) o.f32(v);
        // Names run frame0, frame1 and so on, NUL-padded to 16 bytes.
        o.fixed("frame" + std::to_string(f), 16);
        for (std::size_t i = 0; i < file.size(); ++i) {
            for (int a = 0; a < 3; ++a)
                o.put(static_cast<std::uint8_t>(std::lround(std::clamp((file[i][a] - lo[a]) / s[a], 0.0f, 255.0f))));
            o.put(m.frames[f][i].normal);
        }
    }
    return o.s;
}

Md2Model sampleMd2(std::uint8_t normalTowardViewer) {
    Md2Model m;
    m.coords = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    m.triangles = {{0, 1, 2, 0, 1, 2}, {0, 2, 3, 0, 2, 3}};
    for (int f = 0; f < 10; ++f) {
        // Ten frames of a 2-unit-high quad in the z = 0 plane, its half width growing by 0.25 from
        // 0.5 to 2.75, with every vertex carrying the given normal index.
        const float w = 0.5f + 0.25f * static_cast<float>(f);
        m.frames.push_back({{{-w, 1, 0}, normalTowardViewer},
                            {{w, 1, 0}, normalTowardViewer},
                            {{w, -1, 0}, normalTowardViewer},
                            {{-w, -1, 0}, normalTowardViewer}});
    }
    return m;
}

// ---- BSP ------------------------------------------------------------------------------

namespace {

// Engine (x, y, z) as the file's (z, -x, y).
Point toFile(Point p) { return {p[2], -p[0], p[1]}; }

// Position and normal in engine axes, then texture and lightmap coordinates.
struct Vertex {
    Point position, normal;
    float u = 0, v = 0, lu = 0, lv = 0;
};

// One buffer per lump. The counts are what the next record's indices point at, and roomFaces
// gathers the current room's face indices until the caller clears it.
struct Level {
    Out vertices, meshVerts, faces, leaves, leafFaces, nodes, planes;
    int vertexCount = 0, meshVertCount = 0, faceCount = 0, leafFaceCount = 0;
    std::vector<int> roomFaces;

    // A 44-byte record: position, texture and lightmap coordinates and normal as ten floats, then
    // a fixed colour.
    void vertex(const Vertex& v) {
        const Point p = toFile(v.position), n = toFile(v.normal);
        for (float x : p) vertices.f32(x);
        vertices.f32(v.u).f32(v.v).f32(v.lu).f32(v.lv);
        for (float x : n) vertices.f32(x);
        vertices.put<std::uint8_t>(200).put<std::uint8_t>(180).put<std::uint8_t>(120).put<std::uint8_t>(255);
        ++vertexCount;
    }
    void face(int texture, int type, int firstVertex, int count, int firstMesh, int meshCount, int lightmap, int w, int h) {
        // A 104-byte record. The effect is -1, the lightmap placement, origin, vectors and normal
        // stay zero, and w and h give a patch's control-point size.
        faces.i32(texture).i32(-1).i32(type).i32(firstVertex).i32(count).i32(firstMesh).i32(meshCount).i32(lightmap);
        for (int i = 0; i < 4; ++i) faces.i32(0);
        for (int i = 0; i < 12; ++i) faces.f32(0);
        faces.i32(w).i32(h);
        roomFaces.push_back(faceCount++);
    }
    // A rectangle centred on c with front normal n, split into n x n faces.
    void wall(Point c, Point n, Point u, float a, float b, int splits, int texture, int lightmap) {
        const Point v = cross(u, n);  // cross(u, v) = -n: the corners below are clockwise from the front
        for (int i = 0; i < splits; ++i)
            for (int j = 0; j < splits; ++j) {
                // s and t step from -1 to 1 over the grid, so a and b are half extents: with 2
                // splits the cells span s in [-1, 0] and [0, 1].
                const float s0 = -1 + 2.0f * static_cast<float>(i) / static_cast<float>(splits);
                const float s1 = -1 + 2.0f * static_cast<float>(i + 1) / static_cast<float>(splits);
                const float t0 = -1 + 2.0f * static_cast<float>(j) / static_cast<float>(splits);
                const float t1 = -1 + 2.0f * static_cast<float>(j + 1) / static_cast<float>(splits);
                const int first = vertexCount;
                const std::array<std::array<float, 2>, 4> corners{{{s0, t1}, {s1, t1}, {s1, t0}, {s0, t0}}};
                for (const auto& k : corners)
                    vertex({add(c, add(scale(u, k[0] * a), scale(v, k[1] * b))), n, (k[0] + 1) / 2, (1 - k[1]) / 2,
                            (k[0] + 1) / 2, (1 - k[1]) / 2});
                // Indices are relative to the face's first vertex: triangles 0-1-2 and 0-2-3.
                for (int m : {0, 1, 2, 0, 2, 3}) meshVerts.i32(m);
                face(texture, 1, first, 4, meshVertCount, 6, lightmap, 0, 0);
                meshVertCount += 6;
            }
    }
};

}  // namespace

std::string writeBspRooms(const BspRooms& r) {
    Level l;
    // Room k spans engine z from kL to (k + 1)L, x from -W to W and y from 0 to H.
    const float L = r.roomLength, W = r.halfWidth, H = r.height;
    std::vector<std::vector<int>> facesOf(static_cast<std::size_t>(r.rooms));
    for (int room = 0; room < r.rooms; ++room) {
        l.roomFaces.clear();
        const bool last = room == r.rooms - 1;
        const float z0 = L * static_cast<float>(room), zc = z0 + L / 2;
        // Lightmaps alternate between 0 and 1 by room, or are -1 without lightmaps; only the last
        // room's ceiling may take texture 1.
        const int lm = r.lightmaps ? room % 2 : -1, tex = 0, n = r.wallSplits;
        l.wall({0, 0, zc}, {0, 1, 0}, {1, 0, 0}, W, L / 2, n, tex, lm);                                   // floor
        l.wall({0, H, zc}, {0, -1, 0}, {1, 0, 0}, W, L / 2, n, last && r.skyCeiling ? 1 : tex, lm);       // ceiling
        l.wall({-W, H / 2, zc}, {1, 0, 0}, {0, 0, 1}, L / 2, H / 2, n, tex, lm);                          // left
        l.wall({W, H / 2, zc}, {-1, 0, 0}, {0, 0, -1}, L / 2, H / 2, n, tex, lm);                         // right
        l.wall({0, H / 2, z0}, {0, 0, 1}, {-1, 0, 0}, W, H / 2, n, tex, lm);                              // back
        l.wall({0, H / 2, z0 + L}, {0, 0, -1}, {1, 0, 0}, W, H / 2, n, tex, lm);                          // front
        if (last && r.patch) {
            const int first = l.vertexCount;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    // A 3 x 3 grid over half the room's width and length, its middle point raised
                    // to H / 2; it becomes a type 2 face with no mesh vertices.
                    const float px = -W / 2 + W / 2 * static_cast<float>(x), pz = zc - L / 4 + L / 4 * static_cast<float>(y);
                    const float py = (x == 1 && y == 1) ? H / 2 : 0;
                    l.vertex({{px, py, pz}, {0, 1, 0}, static_cast<float>(x) / 2, static_cast<float>(y) / 2,
                              static_cast<float>(x) / 2, static_cast<float>(y) / 2});
                }
            l.face(tex, 2, first, 9, 0, 0, lm, 3, 3);
        }
        facesOf[static_cast<std::size_t>(room)] = l.roomFaces;
    }
    // Leaves: one per room; its box the room's, in file axes (ints).
    for (int room = 0; room < r.rooms; ++room) {
        const float z0 = L * static_cast<float>(room);
        const Point a = toFile({-W, 0, z0}), b = toFile({W, H, z0 + L});
        l.leaves.i32(room).i32(0);
        // toFile negates x, so each box is ordered with min and max; the casts truncate to
        // integers.
        for (int k = 0; k < 3; ++k) l.leaves.i32(static_cast<std::int32_t>(std::min(a[k], b[k])));
        for (int k = 0; k < 3; ++k) l.leaves.i32(static_cast<std::int32_t>(std::max(a[k], b[k])));
        const auto& faces = facesOf[static_cast<std::size_t>(room)];
        l.leaves.i32(l.leafFaceCount).i32(static_cast<std::int32_t>(faces.size())).i32(0).i32(0);
        for (int f : faces) l.leafFaces.i32(f);
        l.leafFaceCount += static_cast<int>(faces.size());
    }
    // A last leaf without a cluster: the space before the first room.
    l.leaves.i32(-1).i32(0);
    for (int k = 0; k < 3; ++k) l.leaves.i32(-100000);
    for (int k = 0; k < 3; ++k) l.leaves.i32(100000);
    l.leaves.i32(0).i32(0).i32(0).i32(0);
    // Nodes: a chain at engine z = L j (the file's x). Node 0 parts the space
    // before the level (behind) from the rooms; node j > 0 parts room j - 1
    // (behind) from the rooms after it.
    const auto leaf = [](int i) { return -i - 1; };
    for (int j = 0; j < r.rooms; ++j) {
        l.planes.f32(1).f32(0).f32(0).f32(L * static_cast<float>(j));
        // With 3 rooms, node 0 has front 1 and back -4 (the outer leaf), node 1 has front 2 and
        // back -1, and node 2 has front -3 (leaf 2) and back -2.
        const int front = j + 1 < r.rooms ? j + 1 : leaf(j);
        const int back = j == 0 ? leaf(r.rooms) : leaf(j - 1);
        l.nodes.i32(j).i32(front).i32(back);
        const float from = j == 0 ? -100000.0f : L * static_cast<float>(j - 1);
        const Point a = toFile({-W, 0, from}), b = toFile({W, H, L * static_cast<float>(r.rooms)});
        for (int i = 0; i < 3; ++i) l.nodes.i32(static_cast<std::int32_t>(std::min(a[i], b[i])));
        for (int i = 0; i < 3; ++i) l.nodes.i32(static_cast<std::int32_t>(std::max(a[i], b[i])));
    }
    // Visibility: each cluster sees itself and its neighbours.
    const int row = (r.rooms + 7) / 8;
    Out vis;
    vis.i32(r.rooms).i32(row);
    for (int c = 0; c < r.rooms; ++c) {
        std::string bits(static_cast<std::size_t>(row), '\0');
        for (int d = std::max(0, c - 1); d <= std::min(r.rooms - 1, c + 1); ++d)
            bits[static_cast<std::size_t>(d / 8)] = static_cast<char>(bits[static_cast<std::size_t>(d / 8)] | (1 << (d % 8)));
        vis.s += bits;
    }
    Out textures;
    textures.fixed("textures/wall", 64).i32(0).i32(1);
    textures.fixed("textures/sky", 64).i32(0x4).i32(1);
    // Lightmaps: a warm gradient and a blue-white checker.
    Out lightmaps;
    // Two 128 x 128 RGB maps of 49152 bytes each; with lightmaps off the lump stays empty.
    for (int y = 0; y < 128 && r.lightmaps; ++y)
        for (int x = 0; x < 128; ++x)
            lightmaps.put<std::uint8_t>(static_cast<std::uint8_t>(64 + x)).put<std::uint8_t>(static_cast<std::uint8_t>(32 + y))
                .put<std::uint8_t>(40);
    for (int y = 0; y < 128 && r.lightmaps; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool on = ((x / 32) + (y / 32)) % 2 == 0;
            lightmaps.put<std::uint8_t>(on ? 200 : 60).put<std::uint8_t>(on ? 200 : 60).put<std::uint8_t>(on ? 255 : 120);
        }

    // Unfilled lumps keep size 0 and point at the offset where the next data begins.
    std::array<std::string, 17> lumps{};
    lumps[1] = textures.s;
    lumps[2] = l.planes.s;
    lumps[3] = l.nodes.s;
    lumps[4] = l.leaves.s;
    lumps[5] = l.leafFaces.s;
    lumps[10] = l.vertices.s;
    lumps[11] = l.meshVerts.s;
    lumps[13] = l.faces.s;
    lumps[14] = lightmaps.s;
    if (r.visibility) lumps[16] = vis.s;
    Out o;
    o.s = "IBSP";
    o.i32(46);
    // Data starts after the magic, the version and 17 entries of offset and size: 4 + 4 + 17 * 8 =
    // 144.
    std::int32_t at = 144;
    for (const std::string& lumpBytes : lumps) {
        o.i32(at).i32(static_cast<std::int32_t>(lumpBytes.size()));
        at += static_cast<std::int32_t>(lumpBytes.size());
    }
    for (const std::string& lumpBytes : lumps) o.s += lumpBytes;
    return o.s;
}

}  // namespace trelm::md2bsp
