// The "KX3D" format: chunks of a 4-byte tag and a 4-byte length. Each reader
// stays inside its chunk; a sub-chunk that claims more than its parent holds
// refuses the file.
#include <algorithm>
#include <cstring>

#include "engine3d/loaders/byte_reader.hpp"
#include "engine3d/loaders/parsers.hpp"

namespace trelm::e3d::model {

namespace {

// A chunk header as read: the tag copied with a fifth zero byte, and `begin`/`end` as absolute
// offsets into the whole file, so a new ByteReader over that range reads just this chunk's
// payload. `is` compares only the four tag bytes.
struct Chunk {
    char tag[5] = {};
    std::size_t begin = 0, end = 0;
    bool is(const char* t) const { return std::memcmp(tag, t, 4) == 0; }
};

// The next chunk header inside `r`; false (and `r` failed) when it does not fit.
bool nextChunk(ByteReader& r, Chunk& c) {
    // The length is checked against what is left in `r`, which is itself bounded by the enclosing
    // chunk, so no child can reach past its parent: with 20 bytes left after the header, a length
    // of 24 refuses the file.
    const std::string_view tag = r.bytes(4);
    const std::uint32_t length = r.u32();
    if (r.failed() || length > r.remaining()) {
        r.fail();
        return false;
    }
    std::memcpy(c.tag, tag.data(), 4);
    // `r` is left at the start of the payload and not moved past it; every caller seeks to `c.end`
    // once the chunk has been handled.
    c.begin = r.position();
    c.end = c.begin + length;
    return true;
}

// Clamped to 0..1, then scaled and truncated: 0.5 gives 127, 1.0 gives 255 and -0.2 gives 0.
std::uint32_t colourByte(float c) { return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255); }

Vec3 vec3(ByteReader& r) {
    const float x = r.f32(), y = r.f32();
    return {x, y, r.f32()};
}

// One parse of one buffer. `d_` is the description under construction. `open_` and `boneOfNode_`
// carry state between the nested node(), mesh() and bone() calls as the node tree is walked depth
// first.
class Parser {
public:
    Parser(std::string_view bytes, int mode) : bytes_(bytes), mode_(mode) {}

    // The file must open with a single KX3D chunk, and only its payload is read; any bytes after
    // that chunk are never looked at.
    std::optional<Description> run() {
        ByteReader r(bytes_);
        Chunk file;
        if (!nextChunk(r, file) || !file.is("KX3D")) return std::nullopt;
        ByteReader body(bytes_, file.begin, file.end);
        const std::int32_t version = body.i32();
        // Versions of 2 and above are refused; every lower value passes, negative ones included.
        if (body.failed() || version >= 2) return std::nullopt;
        bool haveNode = false;
        // Top-level chunks may come in any order, and unknown tags are skipped. Brush texture
        // indices are checked against the textures read so far, though, so a TEXS chunk has to
        // come before the BRUS chunk that uses it.
        while (!body.atEnd()) {
            Chunk c;
            if (!nextChunk(body, c)) return std::nullopt;
            ByteReader in(bytes_, c.begin, c.end);
            if (c.is("TEXS")) {
                if (!(mode_ & kAnimationOnly) && !textures(in)) return std::nullopt;
            } else if (c.is("BRUS")) {
                if (!(mode_ & kAnimationOnly) && !brushes(in)) return std::nullopt;
            } else if (c.is("NODE")) {
                // Textures and brushes pile up across repeated chunks, but a second NODE chunk
                // throws away the tree built from the first.
                d_.nodes.clear();  // only the last one is the model
                if (!node(in, -1, 0)) return std::nullopt;
                haveNode = true;
            }
            // The reader seeks to the chunk's end whatever the handler consumed, so a handler may
            // stop early and leave unread bytes in its chunk.
            body.seek(c.end);
        }
        if (!haveNode || !wellFormed(d_)) return std::nullopt;
        return std::move(d_);
    }

private:
    // Records are read until the chunk ends. A partial record at the end sets the failed flag and
    // refuses the file. The low 16 bits of the flags are kept as flags and bit 16 selects
    // coordinate set 1, so 0x10009 gives flags 9 with coordSet1 set.
    bool textures(ByteReader& in) {
        while (!in.atEnd()) {
            Texture t;
            t.file = in.text();
            const std::int32_t flags = in.i32();
            t.flags = flags & 0xFFFF;
            t.coordSet1 = (flags & 0x10000) != 0;
            t.blend = in.i32();
            t.uPosition = in.f32();
            t.vPosition = in.f32();
            t.uScale = in.f32();
            t.vScale = in.f32();
            t.rotation = in.f32();
            if (in.failed()) return false;
            d_.textures.push_back(std::move(t));
        }
        return true;
    }

    // The leading count is the number of texture slots each brush record carries, from 0 to 8.
    // Each record holds a name, five floats, two integers and then that many texture indices. An
    // index at or past the texture count refuses the file, and any negative index becomes -1.
    bool brushes(ByteReader& in) {
        const std::int32_t n = in.i32();
        if (in.failed() || n < 0 || n > 8) return false;
        while (!in.atEnd()) {
            Brush b;
            in.text();  // the name is not kept
            b.red = in.f32();
            b.green = in.f32();
            b.blue = in.f32();
            b.alpha = in.f32();
            b.shininess = in.f32();
            b.blend = in.i32();
            b.fx = in.i32();
            for (int i = 0; i < n; ++i) {
                const std::int32_t t = in.i32();
                if (t >= static_cast<std::int32_t>(d_.textures.size())) return false;
                b.textures[static_cast<std::size_t>(i)] = t < 0 ? -1 : t;
            }
            if (in.failed()) return false;
            d_.brushes.push_back(b);
        }
        return true;
    }

    // A mesh whose node is still being read: bone influences go into it.
    struct OpenMesh {
        int node;
        std::vector<int> bones;
    };

    // The node is looked up by index on each call, because `d_.nodes` grows while children are
    // read and a kept reference could be left dangling.
    Geometry& geometryOf(const OpenMesh& m) { return d_.nodes[static_cast<std::size_t>(m.node)].parts.front(); }

    // Recursion is bounded by kMaxDepth and by kMaxNodes in total. The index is taken before any
    // child is appended, so every child gets a higher index than its parent.
    bool node(ByteReader& in, int parent, int depth) {
        if (depth > kMaxDepth || d_.nodes.size() >= kMaxNodes) return false;
        const int index = static_cast<int>(d_.nodes.size());
        d_.nodes.emplace_back();
        {
            // The reference is confined to this block because the nested node() calls below push
            // onto `d_.nodes`.
            Node& n = d_.nodes.back();
            n.parent = parent;
            n.name = in.text();
            n.position = vec3(in);
            n.scale = vec3(in);
            n.rotation.w = in.f32();
            n.rotation.x = in.f32();
            n.rotation.y = in.f32();
            n.rotation.z = in.f32();
        }
        if (in.failed()) return false;
        bool hasMesh = false, hasBone = false, normalsRead = false;
        int meshBrush = -1;
        std::optional<int> frames;
        while (!in.atEnd()) {
            Chunk c;
            if (!nextChunk(in, c)) return false;
            ByteReader sub(bytes_, c.begin, c.end);
            if (c.is("MESH")) {
                // A node holds at most one MESH, and never both a MESH and a BONE; a second MESH,
                // or a MESH after a BONE, refuses the file.
                if (hasMesh || hasBone) return false;
                hasMesh = true;
                d_.nodes[static_cast<std::size_t>(index)].parts.emplace_back();
                // Triangle groups are keyed afresh for each mesh.
                groups_ = GroupIndex();
                meshBrush = sub.i32();
                // -1 means no brush and lower values are refused. The upper bound is checked only
                // once the node's children have been read.
                if (sub.failed() || meshBrush < -1) return false;
                // In animation-only mode the mesh's chunks go unread, but the mesh is still pushed
                // below, so bones beneath it still get their numbers.
                if (!(mode_ & kAnimationOnly) && !mesh(sub, index, normalsRead)) return false;
                // The mesh is pushed after its own chunks are read, so BONE chunks in child nodes
                // find it at the back of `open_`.
                open_.push_back({index, {}});
            } else if (c.is("BONE")) {
                if (hasMesh) return false;
                // Only a node's first BONE chunk assigns its number. The node is appended to the
                // innermost open mesh, and the new list length becomes its number: the third bone
                // gets 3. With no open mesh, or once 254 bones are listed, the number is 0, and
                // the node's weights are checked but not applied.
                if (!hasBone) {
                    hasBone = true;
                    d_.nodes[static_cast<std::size_t>(index)].pivot = true;
                    if (!open_.empty() && open_.back().bones.size() < 254) {
                        open_.back().bones.push_back(index);
                        boneOfNode_ = static_cast<int>(open_.back().bones.size());
                    } else {
                        boneOfNode_ = 0;
                    }
                }
                // Further BONE chunks on the same node add their weights under the same number.
                if (!bone(sub)) return false;
            } else if (c.is("KEYS")) {
                if (!(mode_ & kNoAnimation) && !keys(sub, d_.nodes[static_cast<std::size_t>(index)].keys)) return false;
            } else if (c.is("ANIM")) {
                // Only the middle value, the frame count, is kept; the first integer and the
                // trailing float are read and dropped. The last ANIM chunk of a node wins.
                sub.i32();
                const std::int32_t count = sub.i32();
                sub.f32();
                if (sub.failed() || count < 0) return false;
                frames = count;
            } else if (c.is("NODE")) {
                // A child node's BONE chunk overwrites `boneOfNode_`, so the value is restored for
                // any later BONE chunk of this node.
                const int saved = boneOfNode_;
                if (!node(sub, index, depth + 1)) return false;
                boneOfNode_ = saved;
            }
            in.seek(c.end);
        }
        Node& n = d_.nodes[static_cast<std::size_t>(index)];
        if (hasMesh) {
            // This node's mesh is at the back of `open_`, because every mesh pushed after it has
            // already been popped by its own node() call.
            OpenMesh open = std::move(open_.back());
            open_.pop_back();
            Geometry& g = n.parts.front();
            if (mode_ & kAnimationOnly) {
                n.parts.clear();
            } else {
                // Brush indices are checked only now, against the brushes read so far; BRUS chunks
                // that come after the NODE chunk do not count.
                if (meshBrush >= static_cast<int>(d_.brushes.size())) return false;
                n.brush = meshBrush;
                for (Group& grp : g.groups)
                    if (grp.brush >= static_cast<int>(d_.brushes.size())) return false;
                // Weights are normalised only after every BONE beneath has added its influences.
                for (Vertex& v : g.vertices) normaliseWeights(v);
                // Normals are computed later unless some VRTS chunk of this node carried them.
                g.computeNormals = !normalsRead;
                // A skinned mesh takes its bone list and the frame count, 0 when there was no ANIM
                // chunk. Otherwise the count is set below, and only when an ANIM chunk was read.
                if (!open.bones.empty() && !(mode_ & kNoAnimation)) {
                    n.bones = std::move(open.bones);
                    n.animator = frames.value_or(0);
                    return true;
                }
            }
        }
        if (frames && !(mode_ & kNoAnimation)) n.animator = *frames;
        return true;
    }

    // VRTS and TRIS chunks may repeat and come in any order. Vertices are appended, and the
    // indices are checked only after all chunks are read, so a TRIS chunk may come before the
    // vertices it uses.
    bool mesh(ByteReader& in, int index, bool& normalsRead) {
        while (!in.atEnd()) {
            Chunk c;
            if (!nextChunk(in, c)) return false;
            ByteReader sub(bytes_, c.begin, c.end);
            Geometry& g = d_.nodes[static_cast<std::size_t>(index)].parts.front();
            if (c.is("VRTS")) {
                if (!vertices(sub, g, normalsRead)) return false;
            } else if (c.is("TRIS")) {
                if (!triangles(sub, g)) return false;
            }
            in.seek(c.end);
        }
        const Geometry& g = d_.nodes[static_cast<std::size_t>(index)].parts.front();
        for (const Group& grp : g.groups)
            for (const auto& t : grp.triangles)
                if (t[0] >= g.vertices.size() || t[1] >= g.vertices.size() || t[2] >= g.vertices.size()) return false;
        return true;
    }

    bool vertices(ByteReader& in, Geometry& g, bool& normalsRead) {
        const std::int32_t flags = in.i32(), sets = in.i32(), perSet = in.i32();
        if (in.failed() || sets < 0 || sets > 8 || perSet < 1 || perSet > 4) return false;
        const bool normals = flags & 1, colours = flags & 2;
        normalsRead = normalsRead || normals;
        // The vertex size in bytes. For example, flags 3 with one set of two values gives 12 + 12
        // + 16 + 8 = 48, so the rest of the chunk must be a multiple of 48. An empty rest gives no
        // vertices and is accepted.
        const std::size_t size = 12 + (normals ? 12 : 0) + (colours ? 16 : 0) + static_cast<std::size_t>(sets * perSet) * 4;
        if (in.remaining() % size != 0) return false;
        const std::size_t count = in.remaining() / size;
        g.vertices.reserve(g.vertices.size() + count);
        float uv[8][4];
        for (std::size_t i = 0; i < count; ++i) {
            Vertex v;
            v.position = vec3(in);
            if (normals) v.normal = vec3(in);
            if (colours) {
                const float red = in.f32(), green = in.f32(), blue = in.f32(), alpha = in.f32();
                // Packed as ARGB, with alpha in the top byte.
                v.argb = colourByte(alpha) << 24 | colourByte(red) << 16 | colourByte(green) << 8 | colourByte(blue);
            }
            // Every value is read, but only the first two of the first two sets are kept; with one
            // value per set, v is 0.
            for (int s = 0; s < sets; ++s)
                for (int k = 0; k < perSet; ++k) uv[s][k] = in.f32();
            if (sets > 0) {
                v.u0 = uv[0][0];
                v.v0 = perSet > 1 ? uv[0][1] : 0;
            }
            if (sets > 1) {
                v.u1 = uv[1][0];
                v.v1 = perSet > 1 ? uv[1][1] : 0;
            }
            g.vertices.push_back(v);
        }
        return !in.failed();
    }

    bool triangles(ByteReader& in, Geometry& g) {
        std::int32_t brush = in.i32();
        if (in.failed() || in.remaining() % 12 != 0) return false;
        // Every negative brush value becomes -1. Negative vertex indices are refused below; the
        // upper bound is checked in mesh().
        if (brush < 0) brush = -1;
        Group& group = groups_.of(g, brush);
        const std::size_t count = in.remaining() / 12;
        group.triangles.reserve(group.triangles.size() + count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::int32_t a = in.i32(), b = in.i32(), c = in.i32();
            if (a < 0 || b < 0 || c < 0) return false;
            group.triangles.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c)});
        }
        return !in.failed();
    }

    // Each record is a vertex index and a weight, 8 bytes. Without an open mesh, or in
    // animation-only mode, the records are only read. Indices are checked against the vertices
    // already read, since the mesh's chunks were handled before any child node.
    bool bone(ByteReader& in) {
        if (in.remaining() % 8 != 0) return false;
        // Checked whenever there is geometry; entered only when skinning is wanted.
        Geometry* g = !open_.empty() && !(mode_ & kAnimationOnly) ? &geometryOf(open_.back()) : nullptr;
        const bool enter = boneOfNode_ > 0 && !(mode_ & kNoAnimation);
        while (!in.atEnd()) {
            const std::int32_t vertex = in.i32();
            const float weight = in.f32();
            if (!g) continue;
            if (vertex < 0 || static_cast<std::size_t>(vertex) >= g->vertices.size()) return false;
            if (enter) addInfluence(g->vertices[static_cast<std::size_t>(vertex)], boneOfNode_, weight);
        }
        return !in.failed();
    }

    bool keys(ByteReader& in, KeySet& k) {
        const std::int32_t flags = in.i32();
        if (in.failed()) return false;
        // Flag bits 0, 1 and 2 add a position, a scale and a w-first rotation after each frame
        // number. Flags 5 give 4 + 12 + 16 = 32-byte records; flags 0 give 4-byte records that
        // carry only a frame.
        const std::size_t size = 4 + (flags & 1 ? 12 : 0) + (flags & 2 ? 12 : 0) + (flags & 4 ? 16 : 0);
        if (in.remaining() % size != 0) return false;
        while (!in.atEnd()) {
            const int frame = in.i32();
            if (flags & 1) k.positions[frame] = vec3(in);
            if (flags & 2) k.scales[frame] = vec3(in);
            if (flags & 4) {
                Quat q;
                q.w = in.f32();
                q.x = in.f32();
                q.y = in.f32();
                q.z = in.f32();
                k.rotations[frame] = q;
            }
        }
        return !in.failed();
    }

    std::string_view bytes_;
    int mode_;
    Description d_;
    // The meshes whose nodes are still being read, innermost last.
    std::vector<OpenMesh> open_;
    GroupIndex groups_;  // of the mesh whose triangles are being read
    int boneOfNode_ = 0;  // the bone number of the node being read (0: not a usable bone)
};

}  // namespace

// Each call builds a fresh Parser, so no state carries from one file to the next.
std::optional<Description> parseT3d(std::string_view bytes, int mode) { return Parser(bytes, mode).run(); }

}  // namespace trelm::e3d::model
