/*
 * Parses MD2 bytes into Md2Geometry, with no engine state involved. The header's counts and
 * offsets are checked, and the coordinate, triangle and frame tables are bounds-checked before
 * they are read. Triangles give one output vertex for each distinct (vertex, coordinate) pair.
 * Then each frame's packed bytes are copied per output vertex, reordered to the engine's axes,
 * while the bounding box grows over every decoded position. Any failure returns nullopt, never
 * part of a model.
 */
#include "engine3d/md2_format.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "engine3d/loaders/byte_reader.hpp"

namespace trelm::e3d {

namespace {

constexpr int kHeaderBytes = 68;
constexpr int kFrameHeaderBytes = 40;
// Output vertices are indexed by 16 bits on the device.
constexpr int kMaxOutputVertices = 65535;
// Frames x output vertices (4 bytes each): beyond this the model is refused
// rather than allocating gigabytes.
constexpr std::uint64_t kMaxPackedVertices = std::uint64_t{1} << 25;

}  // namespace

std::optional<Md2Geometry> parseMd2(std::string_view bytes) {
    model::ByteReader r(bytes);
    // The identifier must be "IDP2", and the version read next must be 8.
    if (bytes.size() < kHeaderBytes || bytes.substr(0, 4) != "IDP2") return std::nullopt;
    r.skip(4);
    if (r.i32() != 8) return std::nullopt;
    const std::int32_t skinWidth = r.i32(), skinHeight = r.i32(), frameSize = r.i32();
    r.i32();  // skins
    const std::int32_t vertices = r.i32(), coords = r.i32(), triangles = r.i32();
    r.i32();  // GL commands
    const std::int32_t frames = r.i32();
    r.i32();  // skins offset
    const std::int32_t coordsAt = r.i32(), trianglesAt = r.i32(), framesAt = r.i32();
    // The header is at least 68 bytes, so one failed() check covers all its reads. Offsets are
    // refused when negative, so the size_t casts below keep their values.
    if (r.failed() || skinWidth <= 0 || skinHeight <= 0 || vertices <= 0 || coords <= 0 || triangles <= 0 ||
        frames <= 0 || coordsAt < 0 || trianglesAt < 0 || framesAt < 0)
        return std::nullopt;
    // A frame needs its 40-byte header plus 4 bytes per vertex; for example, 100 vertices need a
    // frameSize of at least 440. The division form avoids overflow.
    if (frameSize < kFrameHeaderBytes || (frameSize - kFrameHeaderBytes) / 4 < vertices) return std::nullopt;

    model::ByteReader st(bytes, static_cast<std::size_t>(coordsAt), bytes.size());
    model::ByteReader tri(bytes, static_cast<std::size_t>(trianglesAt), bytes.size());
    // Each coordinate is two 16-bit values (4 bytes), and each triangle is three vertex and three
    // coordinate indices (12 bytes).
    if (static_cast<std::size_t>(coordsAt) > bytes.size() || static_cast<std::size_t>(trianglesAt) > bytes.size() ||
        !st.fits(static_cast<std::uint64_t>(coords), 4) || !tri.fits(static_cast<std::uint64_t>(triangles), 12))
        return std::nullopt;
    const std::size_t framesFrom = static_cast<std::size_t>(framesAt);
    // Division keeps frames * frameSize from overflowing. Bytes after the frames are ignored.
    if (framesFrom > bytes.size() ||
        static_cast<std::uint64_t>(frames) > (bytes.size() - framesFrom) / static_cast<std::uint64_t>(frameSize))
        return std::nullopt;

    std::vector<std::array<float, 2>> coordTable(static_cast<std::size_t>(coords));
    for (auto& c : coordTable) {
        // Coordinates are signed 16-bit pixel positions scaled by the skin size; for example, s =
        // 128 on a 256-wide skin gives 0.5.
        const auto s = static_cast<std::int16_t>(st.u16()), t = static_cast<std::int16_t>(st.u16());
        c = {static_cast<float>(s) / static_cast<float>(skinWidth), static_cast<float>(t) / static_cast<float>(skinHeight)};
    }

    Md2Geometry g;
    // A file vertex used with two coordinates becomes two output vertices. sourceVertex records
    // which file vertex each output vertex reads in every frame.
    std::map<std::pair<int, int>, int> outputOf;  // (vertex, coordinate) -> output vertex
    std::vector<int> sourceVertex;
    g.triangles.reserve(static_cast<std::size_t>(triangles));
    for (int i = 0; i < triangles; ++i) {
        std::array<int, 3> v{}, c{};
        for (int& x : v) x = tri.u16();
        for (int& x : c) x = tri.u16();
        std::array<std::uint16_t, 3> out{};
        for (std::size_t k = 0; k < 3; ++k) {
            // The indices are unsigned 16-bit values, so only the upper bounds need checking.
            if (v[k] >= vertices || c[k] >= coords) return std::nullopt;
            const auto [it, added] = outputOf.try_emplace({v[k], c[k]}, g.vertexCount);
            if (added) {
                // The cap is checked before adding, so vertexCount never passes 65535 and each
                // index fits in uint16_t.
                if (g.vertexCount == kMaxOutputVertices) return std::nullopt;
                ++g.vertexCount;
                sourceVertex.push_back(v[k]);
                g.uvs.push_back(coordTable[static_cast<std::size_t>(c[k])]);
            }
            out[k] = static_cast<std::uint16_t>(it->second);
        }
        g.triangles.push_back(out);
    }
    // The cap of 2^25 entries of 4 bytes is 128 MiB of packed data. It is tested once vertexCount
    // is known and before any frame is allocated.
    if (static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(g.vertexCount) > kMaxPackedVertices)
        return std::nullopt;

    g.frames.resize(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        // Frame f starts at framesFrom + f * frameSize, which the earlier check keeps inside the
        // bytes. Any bytes past vertices * 4 within a frame are ignored.
        model::ByteReader fr(bytes, framesFrom + static_cast<std::size_t>(f) * static_cast<std::size_t>(frameSize),
                             bytes.size());
        Md2Frame& frame = g.frames[static_cast<std::size_t>(f)];
        float s[3], t[3];
        for (float& x : s) x = fr.f32();
        for (float& x : t) x = fr.f32();
        fr.skip(16);  // name
        const std::string_view packed = fr.bytes(static_cast<std::size_t>(vertices) * 4);
        // One check covers the floats, the skipped name and the packed bytes.
        if (fr.failed()) return std::nullopt;
        frame.scale = md2Axes(s[0], s[1], s[2]);
        frame.translate = md2Axes(t[0], t[1], t[2]);
        frame.packed.resize(static_cast<std::size_t>(g.vertexCount));
        for (int o = 0; o < g.vertexCount; ++o) {
            const std::size_t at = static_cast<std::size_t>(sourceVertex[static_cast<std::size_t>(o)]) * 4;
            const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(packed[at + k]); };
            // Bytes 1, 2, 0 match md2Axes' (y, z, x). The normal index is kept unchecked; pose
            // guards it.
            frame.packed[static_cast<std::size_t>(o)] = {b(1), b(2), b(0), b(3)};
            const Vec3 p{b(1) * frame.scale.x + frame.translate.x, b(2) * frame.scale.y + frame.translate.y,
                         b(0) * frame.scale.z + frame.translate.z};
            for (int a = 0; a < 3; ++a) {
                // There is at least one vertex and one frame, so the starting ±1e7 box is always
                // replaced by real bounds covering every frame.
                g.boxMin[a] = std::min(g.boxMin[a], p[a]);
                g.boxMax[a] = std::max(g.boxMax[a], p[a]);
            }
        }
    }
    return g;
}

}  // namespace trelm::e3d
