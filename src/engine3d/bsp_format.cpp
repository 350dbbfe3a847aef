/*
 * Parses a version-46 IBSP level from raw bytes into a BspLevel and answers leaf and visibility
 * queries on it. parseBsp slices the header's lumps, then reads textures, lightmaps, vertices and
 * mesh indices. It builds each face's render and collision geometry, subdividing patches once,
 * then packs faces into draw groups by texture and lightmap and reads leaves, nodes and visibility
 * rows. Any index or size out of range makes it return nullopt, and every position and normal is
 * converted to the engine's axes. bspLeafAt walks the node tree to a leaf, and bspClusterVisible
 * tests one bit of the visibility rows.
 */
#include "engine3d/bsp_format.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine3d/loaders/byte_reader.hpp"

namespace trelm::e3d {

namespace {

// Positions of lumps in the header's directory; only the lumps named here are read.
enum Lump { kTextures = 1, kPlanes = 2, kNodes = 3, kLeaves = 4, kLeafFaces = 5, kVertices = 10, kMeshVerts = 11,
            kFaces = 13, kLightmaps = 14, kVisibility = 16, kLumpCount = 17 };
// Group triangles hold 16-bit corner indices, so a group may hold at most 65535 vertices.
constexpr int kMaxGroupVertices = 65535;
// Faces may share their vertices, so the lump sizes alone do not bound what
// the geometry takes: beyond these totals a level is refused rather than
// allocating gigabytes.
constexpr std::size_t kMaxLevelVertices = std::size_t{4} << 20, kMaxLevelTriangles = std::size_t{4} << 20;

// The file's (x, y, z) as the engine's (-y, z, x).
Vec3 convert(float x, float y, float z) { return {-y, z, x}; }

// The array is min x, y, z then max x, y, z. Negating y reverses its order, so the new minimum x
// is minus the file's maximum y, and the new maximum x is minus its minimum y.
BspBounds convertBounds(const std::array<std::int32_t, 6>& b) {
    const auto f = [](std::int32_t v) { return static_cast<float>(v); };
    return {{-f(b[4]), f(b[2]), f(b[0])}, {-f(b[1]), f(b[5]), f(b[3])}};
}

struct FileFace {
    std::int32_t texture, type, vertex, vertexCount, meshVert, meshVertCount, lightmap, width, height;
};

// Interpolates every attribute linearly. Colour channels are blended separately with rounding, and
// alpha is forced opaque; red 0 and 255 at t 0.5 give 128.
BspVertex lerp(const BspVertex& a, const BspVertex& b, float t) {
    BspVertex v;
    v.position = a.position + (b.position - a.position) * t;
    v.normal = a.normal + (b.normal - a.normal) * t;
    v.u0 = a.u0 + (b.u0 - a.u0) * t;
    v.v0 = a.v0 + (b.v0 - a.v0) * t;
    v.u1 = a.u1 + (b.u1 - a.u1) * t;
    v.v1 = a.v1 + (b.v1 - a.v1) * t;
    v.argb = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a.argb >> shift) & 0xFF), cb = static_cast<float>((b.argb >> shift) & 0xFF);
        v.argb |= static_cast<std::uint32_t>(ca + (cb - ca) * t + 0.5f) << shift;
    }
    return v;
}

// Splits each 3-point quadratic piece of a spread-out line once: the new
// control points at the halves and the curve point between them.
void subdivideLine(std::vector<BspVertex>& grid, int start, int stride, int count) {
    // Each step covers five entries whose even ones are a piece's control points. Afterwards the
    // odd entries hold the halves' new control points and the middle entry holds the curve point
    // at t 0.5. For a line of 9 entries, k takes 0 and 4.
    for (int k = 0; k + 4 < count; k += 4) {
        auto at = [&](int i) -> BspVertex& { return grid[static_cast<std::size_t>(start + (k + i) * stride)]; };
        at(1) = lerp(at(0), at(2), 0.5f);
        at(3) = lerp(at(2), at(4), 0.5f);
        at(2) = lerp(at(1), at(3), 0.5f);
    }
}

// Quads of a w x h grid as triangles, wound so their fronts face where the
// vertex normals point.
std::vector<std::array<int, 3>> gridTriangles(const std::vector<BspVertex>& grid, int w, int h) {
    std::vector<std::array<int, 3>> out;
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            // Each cell's corners a, b, c, d (top left, top right, bottom right, bottom left) give
            // two triangles sharing the diagonal a-c.
            const int a = y * w + x, b = a + 1, c = a + w + 1, d = a + w;
            out.push_back({a, b, c});
            out.push_back({a, c, d});
        }
    // Each triangle's unnormalised geometric normal is dotted with its summed vertex normals. A
    // negative total flips the winding of every triangle at once.
    float facing = 0;
    for (const auto& t : out) {
        const auto p = [&](int k) { return grid[static_cast<std::size_t>(t[static_cast<std::size_t>(k)])]; };
        const Vec3 n = cross(p(1).position - p(0).position, p(2).position - p(0).position);
        facing += dot(n, p(0).normal + p(1).normal + p(2).normal);
    }
    if (facing < 0)
        for (auto& t : out) std::swap(t[1], t[2]);
    return out;
}

struct FaceGeometry {
    std::vector<BspVertex> vertices;
    std::vector<std::array<int, 3>> triangles;
    std::vector<Vec3> collisionPositions;
    std::vector<std::array<int, 3>> collisionTriangles;
};

}  // namespace

std::optional<BspLevel> parseBsp(std::string_view bytes) {
    model::ByteReader header(bytes);
    // The header is 4 magic bytes, a 4-byte version and 17 entries of offset and length, which
    // gives 8 + 17 * 8 = 144 bytes.
    if (bytes.size() < 144 || bytes.substr(0, 4) != "IBSP") return std::nullopt;
    header.skip(4);
    if (header.i32() != 46) return std::nullopt;
    std::array<std::string_view, kLumpCount> lumps;
    for (auto& lump : lumps) {
        const std::uint32_t offset = header.u32(), length = header.u32();
        // Comparing the length with the bytes left after the offset avoids overflowing offset +
        // length.
        if (offset > bytes.size() || length > bytes.size() - offset) return std::nullopt;
        lump = bytes.substr(offset, length);
    }
    // Counts whole entries only and ignores trailing partial bytes; a 150-byte lump of 72-byte
    // entries yields 2.
    const auto count = [&](int lump, std::size_t size) { return static_cast<int>(lumps[static_cast<std::size_t>(lump)].size() / size); };
    const auto reader = [&](int lump) { return model::ByteReader(lumps[static_cast<std::size_t>(lump)]); };

    BspLevel level;
    {
        model::ByteReader r = reader(kTextures);
        for (int i = 0, n = count(kTextures, 72); i < n; ++i) {
            const std::string_view name = r.bytes(64);
            BspTexture t;
            // The name takes up to 64 bytes, cut at the first NUL, or kept whole when there is
            // none.
            t.name = std::string(name.substr(0, std::min(name.find('\0'), name.size())));
            t.surfaceFlags = r.i32();
            t.contents = r.i32();
            level.textures.push_back(std::move(t));
        }
    }
    for (int i = 0, n = count(kLightmaps, kBspLightmapBytes); i < n; ++i)
        level.lightmaps.emplace_back(lumps[kLightmaps].substr(static_cast<std::size_t>(i) * kBspLightmapBytes, kBspLightmapBytes));

    std::vector<BspVertex> vertices(static_cast<std::size_t>(count(kVertices, 44)));
    {
        model::ByteReader r = reader(kVertices);
        for (BspVertex& v : vertices) {
            float p[3], n[3];
            for (float& x : p) x = r.f32();
            // The first stored coordinate pair goes to u1/v1 and the second to u0/v0.
            v.u1 = r.f32();
            v.v1 = r.f32();
            v.u0 = r.f32();
            v.v0 = r.f32();
            for (float& x : n) x = r.f32();
            const std::uint32_t red = r.u8(), green = r.u8(), blue = r.u8();
            // The fourth colour byte is skipped; the vertex colour is always opaque.
            r.u8();
            v.position = convert(p[0], p[1], p[2]);
            v.normal = convert(n[0], n[1], n[2]);
            v.argb = 0xFF000000u | red << 16 | green << 8 | blue;
        }
    }
    std::vector<std::int32_t> meshVerts(static_cast<std::size_t>(count(kMeshVerts, 4)));
    {
        model::ByteReader r = reader(kMeshVerts);
        for (auto& m : meshVerts) m = r.i32();
    }

    // Faces: their geometry, checked against the lumps it names.
    const int faceCount = count(kFaces, 104);
    std::vector<FaceGeometry> geometry(static_cast<std::size_t>(faceCount));
    // Keys hold (texture, lightmap) per face with negatives normalised to -1. Faces that end with
    // no triangles are left out of every group.
    std::vector<std::pair<int, int>> keys(static_cast<std::size_t>(faceCount));
    {
        model::ByteReader r = reader(kFaces);
        const auto within = [](std::int64_t first, std::int64_t n, std::size_t size) {
            return first >= 0 && n >= 0 && first + n <= static_cast<std::int64_t>(size);
        };
        std::size_t totalVertices = 0, totalTriangles = 0;
        for (int i = 0; i < faceCount; ++i) {
            const std::size_t at = r.position();
            FileFace f{};
            f.texture = r.i32();
            r.i32();  // effect
            f.type = r.i32();
            f.vertex = r.i32();
            f.vertexCount = r.i32();
            f.meshVert = r.i32();
            f.meshVertCount = r.i32();
            f.lightmap = r.i32();
            // Face records are 104 bytes. Seeking to offset 96 skips the fields after lightmap,
            // and reading width and height ends the record at 104.
            r.seek(at + 96);
            f.width = r.i32();
            f.height = r.i32();
            // Indices too high reject the level, while negative ones mean no texture or no
            // lightmap.
            if (f.texture >= static_cast<std::int32_t>(level.textures.size()) ||
                f.lightmap >= static_cast<std::int32_t>(level.lightmaps.size()))
                return std::nullopt;
            const int texture = f.texture < 0 ? -1 : f.texture, lightmap = f.lightmap < 0 ? -1 : f.lightmap;
            keys[static_cast<std::size_t>(i)] = {texture, lightmap};
            // Only types 1, 2 and 3 produce geometry; faces of other types keep a key but no
            // triangles.
            if (f.type != 1 && f.type != 2 && f.type != 3) continue;
            if (!within(f.vertex, f.vertexCount, vertices.size())) return std::nullopt;
            if (texture >= 0) {
                const BspTexture& t = level.textures[static_cast<std::size_t>(texture)];
                // Faces whose texture has contents bit 1 together with surface flag 0x80 or 0x04
                // get no geometry at all.
                if ((t.contents & 1) && (t.surfaceFlags & (0x80 | 0x04))) continue;
            }
            FaceGeometry& g = geometry[static_cast<std::size_t>(i)];
            // Counted before anything is made: a patch's tessellation is about four times its control points.
            totalVertices += static_cast<std::size_t>(f.vertexCount) * (f.type == 2 ? 5 : 1);
            totalTriangles += static_cast<std::size_t>(f.type == 2 ? f.vertexCount * 8 : f.meshVertCount / 3);
            if (totalVertices > kMaxLevelVertices || totalTriangles > kMaxLevelTriangles) return std::nullopt;
            const auto first = vertices.begin() + f.vertex;
            if (f.type != 2) {
                // Mesh indices are relative to the face's first vertex; the check below keeps each
                // one within the face's own vertices.
                if (!within(f.meshVert, f.meshVertCount, meshVerts.size()) || f.vertexCount > kMaxGroupVertices)
                    return std::nullopt;
                g.vertices.assign(first, first + f.vertexCount);
                // Leftover indices that do not make a whole triangle are ignored.
                for (int k = 0; k + 2 < f.meshVertCount; k += 3) {
                    std::array<int, 3> t{};
                    for (std::size_t c = 0; c < 3; ++c) {
                        t[c] = meshVerts[static_cast<std::size_t>(f.meshVert + k) + c];
                        if (t[c] < 0 || t[c] >= f.vertexCount) return std::nullopt;
                    }
                    g.triangles.push_back(t);
                }
                for (const BspVertex& v : g.vertices) g.collisionPositions.push_back(v.position);
                g.collisionTriangles = g.triangles;
                continue;
            }
            const int w = f.width, h = f.height;
            // Control grids must be odd and at least 3 in each direction so they split into
            // 3-point quadratic pieces. A 3x5 grid gives 1 by 2 pieces.
            if (w < 3 || h < 3 || w % 2 == 0 || h % 2 == 0 || std::int64_t{w} * h > f.vertexCount) return std::nullopt;
            // Each side becomes twice its length less one, so a 3x3 control grid becomes 5x5, and
            // subdivision fills the new entries.
            const int bigW = 2 * (w - 1) + 1, bigH = 2 * (h - 1) + 1;
            if (std::int64_t{bigW} * bigH > kMaxGroupVertices) return std::nullopt;
            const std::vector<BspVertex> control(first, first + w * h);
            std::vector<BspVertex> grid(static_cast<std::size_t>(bigW * bigH));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    grid[static_cast<std::size_t>(2 * y * bigW + 2 * x)] = control[static_cast<std::size_t>(y * w + x)];
            // The control rows are split first; after that every column has all its even entries
            // set, so the column pass fills the rest.
            for (int y = 0; y < bigH; y += 2) subdivideLine(grid, y * bigW, 1, bigW);
            for (int x = 0; x < bigW; ++x) subdivideLine(grid, x, bigW, bigH);
            // Interpolated normals lose unit length, so all of them are renormalised.
            for (BspVertex& v : grid) v.normal = normalized(v.normal);
            g.triangles = gridTriangles(grid, bigW, bigH);
            g.vertices = std::move(grid);
            // Collision uses the coarser control grid, not the subdivided one that is drawn.
            g.collisionTriangles = gridTriangles(control, w, h);
            for (const BspVertex& v : control) g.collisionPositions.push_back(v.position);
        }
        // The reader's failed state, checked once after the loop, rejects the whole level.
        if (r.failed()) return std::nullopt;
    }

    // Draw groups by (texture, lightmap); faces keep file order within one.
    level.faces.resize(static_cast<std::size_t>(faceCount));
    // The map orders groups by (texture, lightmap), with -1 keys first.
    std::map<std::pair<int, int>, std::vector<int>> byKey;
    for (int i = 0; i < faceCount; ++i)
        if (!geometry[static_cast<std::size_t>(i)].triangles.empty()) byKey[keys[static_cast<std::size_t>(i)]].push_back(i);
    for (const auto& [key, faces] : byKey) {
        level.groups.push_back({key.first, key.second, {}, {}});
        for (int i : faces) {
            FaceGeometry& g = geometry[static_cast<std::size_t>(i)];
            // A face that would push a group past 65535 vertices starts a new group with the same
            // key. A single face always fits, because each was limited to 65535 above.
            if (level.groups.back().vertices.size() + g.vertices.size() > kMaxGroupVertices)
                level.groups.push_back({key.first, key.second, {}, {}});
            BspGroup& group = level.groups.back();
            // base shifts face-local indices into the group. In a face appended after 100
            // vertices, corner 2 becomes 102.
            const int base = static_cast<int>(group.vertices.size());
            BspFace& face = level.faces[static_cast<std::size_t>(i)];
            face.group = static_cast<int>(level.groups.size()) - 1;
            face.firstTriangle = static_cast<int>(group.triangles.size());
            face.triangleCount = static_cast<int>(g.triangles.size());
            group.vertices.insert(group.vertices.end(), g.vertices.begin(), g.vertices.end());
            for (const auto& t : g.triangles)
                group.triangles.push_back({static_cast<std::uint16_t>(base + t[0]), static_cast<std::uint16_t>(base + t[1]),
                                           static_cast<std::uint16_t>(base + t[2])});
            // Collision geometry is one level-wide list with int indices, so it is not split by
            // group.
            const int cbase = static_cast<int>(level.collisionPositions.size());
            level.collisionPositions.insert(level.collisionPositions.end(), g.collisionPositions.begin(),
                                            g.collisionPositions.end());
            for (const auto& t : g.collisionTriangles) level.collisionTriangles.push_back({cbase + t[0], cbase + t[1], cbase + t[2]});
        }
    }

    // The tree. Children always come after their node, so every walk ends.
    std::vector<int>& leafFaces = level.leafFaces;
    leafFaces.resize(static_cast<std::size_t>(count(kLeafFaces, 4)));
    {
        model::ByteReader r = reader(kLeafFaces);
        for (auto& f : leafFaces) {
            f = r.i32();
            // Each leaf-face entry must name an existing face.
            if (f < 0 || f >= faceCount) return std::nullopt;
        }
    }
    const int planeCount = count(kPlanes, 16), nodeCount = count(kNodes, 36), leafCount = count(kLeaves, 48);
    {
        model::ByteReader r = reader(kLeaves);
        for (int i = 0; i < leafCount; ++i) {
            BspLeaf leaf;
            leaf.cluster = r.i32();
            r.i32();  // area
            std::array<std::int32_t, 6> b{};
            for (auto& x : b) x = r.i32();
            leaf.box = convertBounds(b);
            const std::int32_t first = r.i32(), n = r.i32();
            r.skip(8);  // brushes
            // A leaf's face range must lie inside leafFaces; 64-bit arithmetic keeps first + n
            // from overflowing.
            if (first < 0 || n < 0 || std::int64_t{first} + n > static_cast<std::int64_t>(leafFaces.size())) return std::nullopt;
            leaf.firstFace = first;
            leaf.faceCount = n;
            level.leaves.push_back(leaf);
        }
    }
    {
        model::ByteReader r = reader(kNodes), planes = reader(kPlanes);
        for (int i = 0; i < nodeCount; ++i) {
            BspNode node;
            const std::int32_t plane = r.i32();
            if (plane < 0 || plane >= planeCount) return std::nullopt;
            planes.seek(static_cast<std::size_t>(plane) * 16);
            const float nx = planes.f32(), ny = planes.f32(), nz = planes.f32();
            node.normal = convert(nx, ny, nz);
            node.distance = planes.f32();
            for (int& c : node.children) {
                c = r.i32();
                // A non-negative child must be a later node, which rules out cycles. A negative
                // child c names leaf -(c + 1), so -1 is leaf 0.
                if (c >= 0 ? (c <= i || c >= nodeCount) : (-(std::int64_t{c} + 1) >= leafCount)) return std::nullopt;
            }
            std::array<std::int32_t, 6> b{};
            for (auto& x : b) x = r.i32();
            node.box = convertBounds(b);
            level.nodes.push_back(node);
        }
    }
    {
        model::ByteReader r = reader(kVisibility);
        if (!lumps[kVisibility].empty()) {
            const std::int32_t clusters = r.i32(), row = r.i32();
            if (r.failed() || clusters < 0 || row < 0 ||
                std::int64_t{clusters} * row > static_cast<std::int64_t>(r.remaining()))
                return std::nullopt;
            level.clusters = clusters;
            level.rowBytes = row;
            level.visibility = std::string(r.bytes(static_cast<std::size_t>(clusters) * static_cast<std::size_t>(row)));
        }
    }
    return level;
}

// Each level i maps to 255 * (i/255)^(1 - adjust). Adjust 0 leaves values unchanged, and positive
// values brighten: adjust 0.5 maps 64 to 127.
std::array<std::uint8_t, 256> bspGammaTable(float adjust) {
    std::array<std::uint8_t, 256> g{};
    for (int i = 0; i < 256; ++i) {
        // The small bias keeps exact results (adjust 0) from truncating one short.
        const double v = 255.0 * std::pow(i / 255.0, 1.0 - static_cast<double>(adjust)) + 1e-6;
        g[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return g;
}

int bspLeafAt(const BspLevel& level, const Vec3& p) {
    // A level with no nodes but at least one leaf is treated as that single leaf 0.
    if (level.nodes.empty()) return level.leaves.empty() ? -1 : 0;
    int index = 0;
    while (index >= 0) {
        const BspNode& n = level.nodes[static_cast<std::size_t>(index)];
        // A point on or in front of the plane takes child 0, otherwise child 1. The loop ends at
        // the first negative (leaf) child.
        index = n.children[dot(n.normal, p) - n.distance >= 0 ? 0 : 1];
    }
    return -(index + 1);
}

bool bspClusterVisible(const BspLevel& level, int from, int to) {
    // A negative source cluster sees everything, while a negative target is never seen from a
    // known cluster.
    if (from < 0) return true;
    if (to < 0) return false;
    // Clusters the rows say nothing about (a level compiled without
    // visibility has no rows at all) cannot be hidden by them.
    if (from >= level.clusters || to >= level.clusters ||
        static_cast<std::size_t>(from / 8) >= static_cast<std::size_t>(level.rowBytes))
        return true;
    // Reads the target's row and the source's bit. With rowBytes 4, to 2 and from 11, this is byte
    // 9, bit 3.
    const std::size_t byte = static_cast<std::size_t>(to) * static_cast<std::size_t>(level.rowBytes) + static_cast<std::size_t>(from / 8);
    return (static_cast<std::uint8_t>(level.visibility[byte]) >> (from % 8)) & 1;
}

}  // namespace trelm::e3d
