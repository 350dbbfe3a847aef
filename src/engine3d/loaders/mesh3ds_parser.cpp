// ".3ds" files: chunks of a 2-byte id and a 4-byte length that counts its own
// header. Materials become brushes found by name, each triangle object a mesh
// under the root, and the keyframer's nodes rebuild the hierarchy with their
// tracks.
#include <cmath>
#include <map>

#include "engine3d/loaders/byte_reader.hpp"
#include "engine3d/loaders/loader_matrix.hpp"
#include "engine3d/loaders/parsers.hpp"

namespace trelm::e3d::model {

namespace {

// Chunk ids this parser acts on. Main wraps editor and keyframer; those wrap materials, objects
// and object nodes. Any other id is skipped whole, because eachChunk seeks to the end of every
// chunk whatever its handler read.
enum : std::uint16_t {
    kMain = 0x4D4D,
    kEditor = 0x3D3D,
    kMaterial = 0xAFFF,
    kMaterialName = 0xA000,
    kDiffuse = 0xA020,
    kColourFloats = 0x0010,
    kColourBytes = 0x0011,
    kTextureMap = 0xA200,
    kMapFile = 0xA300,
    kObject = 0x4000,
    kTriangles = 0x4100,
    kVertices = 0x4110,
    kFaces = 0x4120,
    kFaceMaterial = 0x4130,
    kCoordinates = 0x4140,
    kLocalMatrix = 0x4160,
    kKeyframer = 0xB000,
    kHeader = 0xB00A,
    kObjectNode = 0xB002,
    kNodeHeader = 0xB010,
    kInstanceName = 0xB011,
    kPivot = 0xB013,
    kNodeId = 0xB030,
    kPositionTrack = 0xB020,
    kRotationTrack = 0xB021,
    kScaleTrack = 0xB022,
};

// The parent id in a node header that hangs the node straight under the root, node 0.
constexpr std::uint16_t kNoParent = 0xFFFF;

// Three floats in file order, x then y then z, 12 bytes in all.
Vec3 vec3(ByteReader& r) {
    const float x = r.f32(), y = r.f32();
    return {x, y, r.f32()};
}

// Calls `f(id, body)` for each chunk in `r`; false when a chunk overruns `r`
// or `f` refuses.
template <typename F>
bool eachChunk(std::string_view bytes, ByteReader& r, F&& f) {
    while (!r.atEnd()) {
        const std::uint16_t id = r.u16();
        const std::uint32_t length = r.u32();
        // The length counts its own 6-byte header, so anything under 6 is corrupt. That test runs
        // first so `length - 6` cannot wrap. A length of 20 gives a 14-byte body, which must fit
        // in what the reader has left.
        if (r.failed() || length < 6 || length - 6 > r.remaining()) return false;
        const std::size_t begin = r.position(), end = begin + (length - 6);
        ByteReader body(bytes, begin, end);
        if (!f(id, body)) return false;
        // Seeking to the chunk's end, rather than trusting how much `f` read, keeps the outer
        // reader aligned after an unknown or partly read chunk.
        r.seek(end);
    }
    return true;
}

// One triangle-mesh chunk as read, before the loader matrix and the node's frame are applied.
// `faceBrush` runs parallel to `faces`, with -1 for the default brush.
struct TriangleObject {
    std::vector<Vec3> vertices;
    std::vector<std::array<std::uint16_t, 3>> faces;
    std::vector<int> faceBrush;
    std::vector<std::pair<float, float>> coordinates;
    Transform matrix;
};

class Parser {
public:
    Parser(std::string_view bytes, const Mat3& m, int mode) : bytes_(bytes), lm_(m), mode_(mode) {}

    std::optional<Description> run() {
        ByteReader r(bytes_);
        const std::uint16_t id = r.u16();
        const std::uint32_t length = r.u32();
        // The file must open with a main chunk that fits; bytes after that chunk are never read.
        if (r.failed() || id != kMain || length < 6 || length - 6 > r.remaining()) return std::nullopt;
        ByteReader main(bytes_, r.position(), r.position() + (length - 6));
        // Pushed before any chunk, so objects get indices from 1 and line up with `parent_` and
        // `local_`, which already hold an entry for the root.
        d_.nodes.emplace_back();  // the root
        const bool ok = eachChunk(bytes_, main, [&](std::uint16_t cid, ByteReader& body) {
            if (cid == kEditor) return editor(body);
            if (cid == kKeyframer) return keyframer(body);
            return true;
        });
        if (!ok) return std::nullopt;
        // The model's single animator sits on the root, with the frame count from the keyframer
        // header, or 0 when there was none.
        if (!(mode_ & kNoAnimation)) d_.nodes[0].animator = length_;
        if (!wellFormed(d_)) return std::nullopt;
        return std::move(d_);
    }

private:
    bool editor(ByteReader& r) {
        return eachChunk(bytes_, r, [&](std::uint16_t id, ByteReader& body) {
            // In animation-only mode materials are skipped but objects are still read, since
            // keyframer nodes find their description nodes by object name.
            if (id == kMaterial && !(mode_ & kAnimationOnly)) return material(body);
            if (id == kObject) return object(body);
            return true;
        });
    }

    bool material(ByteReader& r) {
        std::string name;
        Brush brush;
        std::string map;
        const bool ok = eachChunk(bytes_, r, [&](std::uint16_t id, ByteReader& body) {
            if (id == kMaterialName) {
                name = body.text();
            } else if (id == kDiffuse) {
                return eachChunk(bytes_, body, [&](std::uint16_t cid, ByteReader& c) {
                    if (cid == kColourFloats) {
                        brush.red = c.f32();
                        brush.green = c.f32();
                        brush.blue = c.f32();
                    } else if (cid == kColourBytes) {
                        // A byte colour is scaled to 0..1, so 128 becomes about 0.502.
                        brush.red = c.u8() / 255.0f;
                        brush.green = c.u8() / 255.0f;
                        brush.blue = c.u8() / 255.0f;
                    }
                    return !c.failed();
                });
            } else if (id == kTextureMap) {
                return eachChunk(bytes_, body, [&](std::uint16_t mid, ByteReader& m) {
                    if (mid == kMapFile) map = m.text();
                    return !m.failed();
                });
            }
            return !body.failed();
        });
        if (!ok) return false;
        // When the material names a map file, a texture of default flags is appended and the
        // diffuse colour is set to white, whatever colour was read.
        if (!map.empty()) {
            brush.textures[0] = static_cast<int>(d_.textures.size());
            d_.textures.push_back(textureNamed(map));
            brush.red = brush.green = brush.blue = 1;
        }
        // A later material with the same name takes over the name, so faces parsed afterwards
        // point at it, while the earlier brush stays in the list. Materials must come before the
        // objects that use them, because faces look names up while parsing.
        materials_[name] = static_cast<int>(d_.brushes.size());
        d_.brushes.push_back(brush);
        return true;
    }

    bool object(ByteReader& r) {
        // The object's name is a string at the start of its chunk; the same reader then goes on to
        // the sub-chunks after it.
        const std::string name = r.text();
        if (r.failed()) return false;
        return eachChunk(bytes_, r, [&](std::uint16_t id, ByteReader& body) {
            // Only triangle meshes become nodes. Each triangle chunk in the object adds one node
            // with the object's name.
            if (id != kTriangles) return true;
            TriangleObject t;
            if (!triangles(body, t)) return false;
            return addObject(name, t);
        });
    }

    bool triangles(ByteReader& r, TriangleObject& t) {
        // The local matrix is read in every mode, since the node's transform is needed for
        // animation; vertex, face and UV data are read only when geometry is wanted.
        const bool geometry = !(mode_ & kAnimationOnly);
        return eachChunk(bytes_, r, [&](std::uint16_t id, ByteReader& body) {
            if (id == kLocalMatrix) {
                // The three rows of the 3x3 matrix, then the position: 48 bytes.
                for (Vec3& row : t.matrix.m.row) row = vec3(body);
                t.matrix.pos = vec3(body);
            } else if (geometry && id == kVertices) {
                const std::uint16_t n = body.u16();
                // The count is checked against the bytes left before the vector is sized from it,
                // so a crafted count cannot force a large allocation.
                if (!body.fits(n, 12)) return false;
                t.vertices.resize(n);
                for (Vec3& v : t.vertices) v = vec3(body);
            } else if (geometry && id == kFaces) {
                const std::uint16_t n = body.u16();
                if (!body.fits(n, 8)) return false;
                t.faces.resize(n);
                // Faces without a face-material chunk keep -1, the default brush.
                t.faceBrush.assign(n, -1);
                for (auto& f : t.faces) {
                    f = {body.u16(), body.u16(), body.u16()};
                    // Each face record is 8 bytes: three vertex indices, then a 16-bit word that
                    // is skipped.
                    body.u16();
                }
                // Face-material chunks are nested inside the faces chunk after the face list, so
                // the face count `n` is already known.
                return eachChunk(bytes_, body, [&](std::uint16_t fid, ByteReader& m) {
                    if (fid != kFaceMaterial) return true;
                    const std::string material = m.text();
                    const std::uint16_t count = m.u16();
                    if (m.failed() || !m.fits(count, 2)) return false;
                    const auto it = materials_.find(material);
                    // A material name not seen earlier gives the default brush rather than failing
                    // the load.
                    const int brush = it == materials_.end() ? -1 : it->second;
                    for (int i = 0; i < count; ++i) {
                        const std::uint16_t face = m.u16();
                        // A face index past the face list fails the whole file.
                        if (face >= n) return false;
                        t.faceBrush[face] = brush;
                    }
                    return !m.failed();
                });
            } else if (geometry && id == kCoordinates) {
                const std::uint16_t n = body.u16();
                if (!body.fits(n, 8)) return false;
                t.coordinates.resize(n);
                for (auto& [u, v] : t.coordinates) {
                    u = body.f32();
                    v = body.f32();
                }
            }
            return !body.failed();
        });
    }

    bool addObject(const std::string& name, TriangleObject& t) {
        // The node cap is checked before anything is added.
        if (d_.nodes.size() >= kMaxNodes) return false;
        Node n;
        n.name = name;
        n.parent = 0;
        // The file's matrix is conjugated by the loader matrix, so the node's transform lives in
        // the same converted space as the points.
        const Transform local = lm_.conjugate(t.matrix);
        n.matrix = local;
        if (!(mode_ & kAnimationOnly)) {
            const Transform toLocal = inverse(local);
            Geometry g;
            g.vertices.resize(t.vertices.size());
            for (std::size_t i = 0; i < t.vertices.size(); ++i) {
                Vertex& v = g.vertices[i];
                // Positions are mapped by the loader matrix, then through the inverse of the
                // node's local transform into the node's own frame.
                v.position = toLocal.apply(lm_.point(t.vertices[i]));
                if (i < t.coordinates.size()) {
                    v.u0 = v.u1 = t.coordinates[i].first;
                    // V is flipped and both UV sets get the same pair, so a v of 0.25 becomes
                    // 0.75. Vertices past the UV list keep zero UVs.
                    v.v0 = v.v1 = 1 - t.coordinates[i].second;
                }
            }
            GroupIndex groups;
            for (std::size_t f = 0; f < t.faces.size(); ++f) {
                std::array<std::uint32_t, 3> tri{t.faces[f][0], t.faces[f][1], t.faces[f][2]};
                for (std::uint32_t v : tri)
                    if (v >= g.vertices.size()) return false;
                // A mirroring loader matrix swaps two corners, so the winding flips along with the
                // handedness.
                if (lm_.mirrors()) std::swap(tri[1], tri[2]);
                // Triangles with the same brush gather in one group, in face order.
                groups.of(g, t.faceBrush[f]).triangles.push_back(tri);
            }
            n.parts.push_back(std::move(g));
        }
        objects_.emplace(name, static_cast<int>(d_.nodes.size()));
        d_.nodes.push_back(std::move(n));
        // `parent_` and `local_` grow with `d_.nodes`, so all three stay indexed alike. Every
        // object starts under the root until a keyframer node moves it.
        parent_.push_back(0);
        local_.push_back(local);
        return true;
    }

    bool keyframer(ByteReader& r) {
        return eachChunk(bytes_, r, [&](std::uint16_t id, ByteReader& body) {
            if (id == kHeader) {
                // The header's leading 16-bit value and its name are read past; only the frame
                // count is kept. Tracks read before this header are cut at frame 0, because
                // `length_` is still 0 then.
                body.u16();
                body.text();
                length_ = body.u16();
                return !body.failed();
            }
            if (id == kObjectNode) return objectNode(body);
            return true;
        });
    }

    // One keyframer node chunk as read. Without a node-id chunk, its id is its ordinal among node
    // chunks.
    struct NodeRecord {
        std::string name, instance;
        std::uint16_t parent = kNoParent;
        std::optional<std::uint16_t> id;
        Vec3 pivot;
        KeySet keys;
    };

    bool objectNode(ByteReader& r) {
        NodeRecord rec;
        const bool ok = eachChunk(bytes_, r, [&](std::uint16_t id, ByteReader& body) {
            switch (id) {
            case kNodeHeader:
                rec.name = body.text();
                // Two 16-bit words between the name and the parent id are skipped.
                body.u16();
                body.u16();
                rec.parent = body.u16();
                break;
            case kInstanceName: rec.instance = body.text(); break;
            case kPivot: rec.pivot = lm_.point(vec3(body)); break;
            case kNodeId: rec.id = body.u16(); break;
            case kPositionTrack:
            case kRotationTrack:
            case kScaleTrack:
                if (!(mode_ & kNoAnimation)) return track(id, body, rec.keys);
                break;
            default: break;
            }
            return !body.failed();
        });
        if (!ok) return false;
        // `nodesSeen_` counts every node chunk, including those dropped below, so implicit ids
        // keep their ordinal.
        const int id = rec.id ? *rec.id : nodesSeen_;
        ++nodesSeen_;
        int parent = 0;
        if (rec.parent != kNoParent) {
            const auto it = recorded_.find(rec.parent);
            // A parent id not recorded yet drops this node and its keys without failing. Because
            // this node is then not recorded, any child naming it is dropped too.
            if (it == recorded_.end()) return true;
            parent = it->second;
        }
        int node = -1;
        // A dummy has no object. It becomes a new empty node under the parent, named by its
        // instance name, with a default transform.
        if (rec.name == "$$$DUMMY") {
            // The depth check stops a chain of dummies from growing the hierarchy past kMaxDepth.
            if (d_.nodes.size() >= kMaxNodes || depthOf(parent) >= kMaxDepth) return false;
            Node n;
            n.name = rec.instance;
            n.parent = parent;
            n.matrix = Transform{};
            node = static_cast<int>(d_.nodes.size());
            d_.nodes.push_back(std::move(n));
            parent_.push_back(parent);
            local_.push_back(Transform{});
        } else {
            const auto it = objects_.find(rec.name);
            // A node naming no triangle object is dropped along with its keys.
            if (it == objects_.end()) return true;
            node = it->second;
            // A non-zero pivot shifts all of the object's vertices by minus the pivot.
            if (!(rec.pivot == Vec3{}))
                for (Geometry& g : d_.nodes[static_cast<std::size_t>(node)].parts)
                    for (Vertex& v : g.vertices) v.position -= rec.pivot;
            // Under the new parent with the same transform relative to the root;
            // a parent inside the node's own subtree would make a cycle.
            int steps = 0;
            for (int p = parent; p > 0; p = parent_[static_cast<std::size_t>(p)]) {
                if (p == node) return true;
                if (++steps > kMaxDepth) return false;
            }
            // The new local transform undoes the parent's root-relative transform, then applies
            // the node's own. With translations only, a node at (5,0,0) under a parent at (2,0,0)
            // gets (3,0,0).
            const Transform local = compose(inverse(rootRelative(parent)), rootRelative(node));
            parent_[static_cast<std::size_t>(node)] = parent;
            // `parent_` and `local_` are updated at once, so later nodes see the moved hierarchy
            // when they compute root-relative transforms.
            local_[static_cast<std::size_t>(node)] = local;
            // The move is also recorded for the builder, which applies it after every node exists.
            d_.reparents.push_back({node, parent, local});
        }
        d_.nodes[static_cast<std::size_t>(node)].keys = std::move(rec.keys);
        // A repeated id is remapped to the latest node, so later children attach there.
        recorded_[id] = node;
        return true;
    }

    // Counts the steps from `node` up to the root, stopping once past kMaxDepth: the root has
    // depth 0 and a node directly under it has depth 1.
    int depthOf(int node) const {
        int depth = 0;
        for (int n = node; n > 0 && depth <= kMaxDepth; n = parent_[static_cast<std::size_t>(n)]) ++depth;
        return depth;
    }

    // Composes local transforms from `node` up to the root, each parent on the outside. The root's
    // own entry is never included, so the result is relative to the root.
    Transform rootRelative(int node) const {
        Transform t;
        for (int n = node; n > 0; n = parent_[static_cast<std::size_t>(n)]) t = compose(local_[static_cast<std::size_t>(n)], t);
        return t;
    }

    bool track(std::uint16_t id, ByteReader& r, KeySet& keys) {
        // The track header's first word and the 8 bytes after it are skipped, then come a key
        // count and 2 more skipped bytes.
        r.u16();
        r.skip(8);
        const std::uint16_t count = r.u16();
        r.skip(2);
        Quat rotation;
        // The loop stops at the first failed read, and the track then fails the file.
        for (int i = 0; i < count && !r.failed(); ++i) {
            const std::int32_t frame = r.i32();
            const std::uint16_t spline = r.u16();
            for (int bit = 0; bit < 5; ++bit)
                if (spline & (1 << bit)) r.f32();
            if (id == kRotationTrack) {
                const float angle = r.f32();
                const Vec3 axis = normalized(vec3(r));
                const Quat q{std::cos(angle / 2), axis.x * std::sin(angle / 2), axis.y * std::sin(angle / 2),
                             axis.z * std::sin(angle / 2)};
                // Rotation keys are relative to the one before, so each is multiplied onto the
                // running rotation: two keys of 90 degrees about one axis give 180 degrees at the
                // second. The running product advances even for keys past the last frame.
                rotation = normalized(rotation * lm_.rotation(q));
                if (frame <= length_) keys.rotations[frame] = rotation;
            } else {
                const Vec3 v = vec3(r);
                // Keys past the frame count are dropped, while negative frames are kept. Scales
                // through the loader matrix keep only their magnitudes.
                if (frame > length_) continue;
                if (id == kPositionTrack) keys.positions[frame] = lm_.point(v);
                else keys.scales[frame] = lm_.scale(v);
            }
        }
        return !r.failed();
    }

    // The whole file; every sub-reader is made from it with absolute positions.
    std::string_view bytes_;
    LoaderMatrix lm_;
    int mode_;
    Description d_;
    // Maps a material name to its brush index; filled by the editor chunk and read by
    // face-material chunks.
    std::map<std::string, int> materials_;
    std::map<std::string, int> objects_;  // the first object of each name
    // The hierarchy as the keyframer leaves it, for transforms relative to the root.
    std::vector<int> parent_{0};
    std::vector<Transform> local_{Transform{}};
    // Maps a keyframer node id to a description node index, for the parent lookups of later node
    // chunks.
    std::map<int, int> recorded_;
    int nodesSeen_ = 0;
    int length_ = 0;
};

}  // namespace

// A fresh parser per call, as a Parser holds the description it moves out.
std::optional<Description> parse3ds(std::string_view bytes, const Mat3& loaderMatrix, int mode) {
    return Parser(bytes, loaderMatrix, mode).run();
}

}  // namespace trelm::e3d::model
