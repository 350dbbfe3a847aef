// ".x" files: the tokens are read into a tree of the data objects the loader
// uses (type, name, numbers, strings, children and references by name);
// template declarations are checked for their form, and other data objects
// (exporters' comments, skin weights, key-value pairs...) are checked and
// skipped with their children. Then the standard templates are taken from
// the tree, every count checked against the numbers the object holds.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "engine3d/loaders/loader_matrix.hpp"
#include "engine3d/loaders/parsers.hpp"
#include "engine3d/loaders/x_compressed.hpp"
#include "engine3d/loaders/x_templates.hpp"
#include "engine3d/loaders/x_tokens.hpp"

namespace trelm::e3d::model {

namespace {

// One data object, or a reference (`reference` set, only `name` filled). Numbers are kept as
// doubles in file order, whether the file wrote integers or floats.
struct XObject {
    std::string type, name;
    bool reference = false;  // `{ name }` in place of a child
    std::vector<double> numbers;
    std::vector<std::string> strings;
    std::vector<XObject> children;
};

// The data objects the builder reads; any other is skipped with its children.
const std::set<std::string, std::less<>> kUsed = {
    "Frame", "FrameTransformMatrix", "Mesh", "MeshMaterialList", "Material", "TextureFilename",
    "MeshNormals", "MeshTextureCoords", "MeshVertexColors", "AnimationSet", "Animation", "AnimationKey"};

// A reader over the whole token stream. At top level, separators are ignored, templates are
// checked by readTemplate and dropped, and each name starts a data object; any other token refuses
// the file.
class TreeReader {
public:
    explicit TreeReader(XTokens& tokens) : t_(tokens) {}

    bool file(std::vector<XObject>& top) {
        for (;;) {
            switch (t_.next()) {
            case XToken::End: return true;
            case XToken::Separator: break;
            case XToken::Template:
                if (!readTemplate(t_)) return false;
                break;
            case XToken::Name:
                if (!child(&top, 0)) return false;
                break;
            default: return false;
            }
        }
    }

private:
    // After a data object's type name: kept in `into` when there is one and
    // the loader uses the type, else only read.
    bool child(std::vector<XObject>* into, int depth) {
        // An unused type is read with no target, so nothing under it is kept. For example, a Mesh
        // nested inside a skipped object is dropped along with it.
        if (!into || !kUsed.contains(t_.text())) return object(nullptr, depth);
        XObject o;
        o.type = t_.text();
        if (!object(&o, depth)) return false;
        into->push_back(std::move(o));
        return true;
    }

    // After the type name: an optional object name, then the body in braces.
    // With no `o` the object and its children are only read.
    bool object(XObject* o, int depth) {
        // Top-level objects are at depth 0 and each nesting adds one; skipped objects count toward
        // the limit too.
        if (depth > kMaxDepth) return false;
        XToken tok = t_.next();
        if (tok == XToken::Name) {
            if (o) o->name = t_.text();
            tok = t_.next();
        }
        if (tok != XToken::Open) return false;
        for (;;) {
            switch (t_.next()) {
            case XToken::Number:
                // Numbers and strings are appended in file order even when children come between
                // them; the builder reads them back in that order.
                if (o) o->numbers.push_back(t_.number());
                break;
            case XToken::String:
                if (o) o->strings.push_back(t_.text());
                break;
            case XToken::Separator:
            case XToken::Guid: break;
            case XToken::Open: {
                // A reference: `{ name }`, `{ <guid> }` or `{ name <guid> }`.
                XToken ref = t_.next();
                // A named reference is kept as a child so that material lists and animations can
                // resolve it; a reference by GUID alone is not kept.
                if (ref == XToken::Name) {
                    if (o) {
                        XObject r;
                        r.reference = true;
                        r.name = t_.text();
                        o->children.push_back(std::move(r));
                    }
                    ref = t_.next();
                }
                if (ref == XToken::Guid) ref = t_.next();
                if (ref != XToken::Close) return false;
                break;
            }
            case XToken::Name:
                if (!child(o ? &o->children : nullptr, depth + 1)) return false;
                break;
            case XToken::Close: return true;
            default: return false;
            }
        }
    }

    XTokens& t_;
};

// Reads an object's numbers in order; any read past them fails the cursor.
class Numbers {
public:
    // Holds a reference to the object's numbers, so it must not outlive the object. Once set,
    // `failed_` stays set.
    explicit Numbers(const XObject& o) : v_(o.numbers) {}
    bool failed() const { return failed_; }
    std::size_t left() const { return v_.size() - pos_; }
    float real() {
        if (pos_ >= v_.size()) {
            failed_ = true;
            return 0;
        }
        return static_cast<float>(v_[pos_++]);
    }
    // A count or index: a whole number from 0 to `max`.
    std::uint32_t whole(double max) {
        if (pos_ >= v_.size()) {
            failed_ = true;
            return 0;
        }
        const double d = v_[pos_++];
        // Written as a negation so that NaN also fails. 3.0 passes, while 2.5 and -1 fail.
        if (!(d >= 0 && d <= max) || d != std::floor(d)) {
            failed_ = true;
            return 0;
        }
        return static_cast<std::uint32_t>(d);
    }
    // A count of items of `per` numbers each that the object can hold.
    std::uint32_t count(std::size_t per) { return whole(static_cast<double>(left() / per)); }
    Vec3 vec3() {
        const float x = real(), y = real();
        return {x, y, real()};
    }

private:
    const std::vector<double>& v_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// Turns the object tree into a Description. Node 0 is an added root: top-level frames and meshes
// hang from it, and it carries the animation length.
class Builder {
public:
    Builder(const Mat3& m, int mode) : lm_(m), mode_(mode) {}

    // Materials are indexed over the whole tree first, so a reference may name a material defined
    // later. Frames are built before animation sets so that `frames_` is filled when the
    // animations look up their frames.
    std::optional<Description> run(const std::vector<XObject>& top) {
        d_.nodes.emplace_back();
        for (const XObject& o : top) indexMaterials(o, 0);
        for (const XObject& o : top) {
            bool ok = true;
            if (o.type == "Frame") ok = frame(o, 0);
            else if (o.type == "Mesh" && !(mode_ & kAnimationOnly)) ok = mesh(o, 0);
            if (!ok) return std::nullopt;
        }
        if (!(mode_ & kNoAnimation)) {
            for (const XObject& o : top)
                if (o.type == "AnimationSet" && !animationSet(o)) return std::nullopt;
            d_.nodes[0].animator = length_;
        }
        if (!wellFormed(d_)) return std::nullopt;
        return std::move(d_);
    }

private:
    void indexMaterials(const XObject& o, int depth) {
        if (depth > kMaxDepth) return;
        // emplace keeps the first material of a given name; later ones with that name are not
        // reachable by reference.
        if (o.type == "Material" && !o.name.empty()) materialNames_.emplace(o.name, &o);
        for (const XObject& c : o.children) indexMaterials(c, depth + 1);
    }

    // A node keeps a default Transform until a FrameTransformMatrix child sets one. When names
    // repeat, `frames_` keeps the first frame.
    bool frame(const XObject& o, int parent) {
        if (d_.nodes.size() >= kMaxNodes) return false;
        const int index = static_cast<int>(d_.nodes.size());
        Node n;
        n.name = o.name;
        n.parent = parent;
        n.matrix = Transform{};
        d_.nodes.push_back(std::move(n));
        if (!o.name.empty()) frames_.emplace(o.name, index);
        for (const XObject& c : o.children) {
            bool ok = true;
            if (c.type == "FrameTransformMatrix") {
                Numbers in(c);
                Transform t;
                // Sixteen numbers: three rows of x, y, z, each followed by a fourth value that is
                // dropped, then the translation and its dropped fourth. The result is conjugated
                // by the loader matrix.
                for (Vec3& row : t.m.row) {
                    row = in.vec3();
                    in.real();
                }
                t.pos = in.vec3();
                in.real();
                if (in.failed()) return false;
                // Indexed rather than held by reference, because nested frame() calls push onto
                // `d_.nodes`.
                d_.nodes[static_cast<std::size_t>(index)].matrix = lm_.conjugate(t);
            } else if (c.type == "Frame") {
                ok = frame(c, index);
            } else if (c.type == "Mesh" && !(mode_ & kAnimationOnly)) {
                ok = mesh(c, index);
            }
            if (!ok) return false;
        }
        return true;
    }

    bool mesh(const XObject& o, int node) {
        Numbers in(o);
        Geometry g;
        // The numbers are a vertex count and x, y, z for each vertex, then a face count, then for
        // each face an index count and its indices.
        const std::uint32_t nv = in.count(3);
        g.vertices.resize(nv);
        for (Vertex& v : g.vertices) v.position = lm_.point(in.vec3());
        const std::uint32_t nf = in.count(1);
        if (in.failed()) return false;
        // The triangles of each face, as a fan.
        std::vector<std::vector<std::array<std::uint32_t, 3>>> faces(nf);
        for (auto& tris : faces) {
            const std::uint32_t k = in.count(1);
            std::vector<std::uint32_t> idx(k);
            for (std::uint32_t& i : idx) {
                i = in.whole(4294967295.0);
                if (i >= nv) return false;
            }
            if (in.failed()) return false;
            // A face of k indices gives k - 2 triangles: a quad a b c d gives (a b c) and (a c d),
            // and a face of fewer than three indices gives none. A mirroring loader matrix swaps
            // the last two indices to keep the winding.
            for (std::uint32_t i = 2; i < k; ++i) {
                std::array<std::uint32_t, 3> t{idx[0], idx[i - 1], idx[i]};
                if (lm_.mirrors()) std::swap(t[1], t[2]);
                tris.push_back(t);
            }
        }
        std::vector<int> faceBrush(nf, -1);
        for (const XObject& c : o.children) {
            Numbers cn(c);
            if (c.type == "MeshMaterialList") {
                // The numbers are the material count (range-checked and not used), the count of
                // face indices, then one material index per face. The materials come from the
                // children, inline or resolved by name.
                cn.whole(4294967295.0);  // the material count: the children are the materials
                const std::uint32_t indexed = cn.count(1);
                std::vector<std::uint32_t> of(indexed);
                for (std::uint32_t& m : of) m = cn.whole(4294967295.0);
                if (cn.failed()) return false;
                std::vector<int> brushes;
                for (const XObject& m : c.children) {
                    const XObject* mat = &m;
                    if (m.reference) {
                        const auto it = materialNames_.find(m.name);
                        if (it == materialNames_.end()) return false;
                        mat = it->second;
                    } else if (m.type != "Material") {
                        continue;
                    }
                    const int b = brushOf(*mat);
                    if (b < 0) return false;
                    brushes.push_back(b);
                }
                if (!brushes.empty() && !of.empty())
                    for (std::uint32_t f = 0; f < nf; ++f) {
                        // With fewer indices than faces, the last index repeats: a single index
                        // gives every face the same material. An index past the listed materials
                        // refuses the file.
                        const std::uint32_t m = of[std::min<std::size_t>(f, of.size() - 1)];
                        if (m >= brushes.size()) return false;
                        faceBrush[f] = brushes[m];
                    }
            } else if (c.type == "MeshTextureCoords") {
                const std::uint32_t n = cn.count(2);
                if (cn.failed()) return false;
                // A child whose count differs from the vertex count is skipped unread. Texture
                // coordinates go into both sets.
                if (n != nv) continue;
                for (Vertex& v : g.vertices) {
                    v.u0 = v.u1 = cn.real();
                    v.v0 = v.v1 = cn.real();
                }
            } else if (c.type == "MeshVertexColors") {
                const std::uint32_t n = cn.count(5);
                if (cn.failed()) return false;
                // Each entry is a vertex index and four colour numbers; the fourth is read and
                // dropped, and the top byte is set full.
                if (n != nv) continue;
                for (std::uint32_t i = 0; i < n; ++i) {
                    const std::uint32_t at = cn.whole(4294967295.0);
                    const float r = cn.real(), gr = cn.real(), b = cn.real();
                    cn.real();
                    if (cn.failed() || at >= nv) return false;
                    const auto byte = [](float x) { return static_cast<std::uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255); };
                    g.vertices[at].argb = 0xFF000000u | byte(r) << 16 | byte(gr) << 8 | byte(b);
                }
            } else if (c.type == "MeshNormals") {
                const std::uint32_t n = cn.count(3);
                if (cn.failed()) return false;
                if (n != nv) continue;
                // Normals given this way are used as they are, and none are computed later.
                for (Vertex& v : g.vertices) v.normal = lm_.normal(cn.vec3());
                g.computeNormals = false;
            }
            // A failed read in any child refuses the mesh.
            if (cn.failed()) return false;
        }
        GroupIndex groups;
        for (std::uint32_t f = 0; f < nf; ++f) {
            if (faces[f].empty()) continue;
            // Groups are created in face order, one per brush, and faces that yield no triangles
            // are skipped.
            Group& group = groups.of(g, faceBrush[f]);
            group.triangles.insert(group.triangles.end(), faces[f].begin(), faces[f].end());
        }
        // Appended as a new part, so a frame with several meshes gets several parts.
        d_.nodes[static_cast<std::size_t>(node)].parts.push_back(std::move(g));
        return true;
    }

    // The brush of a material (one per material object); -1 when malformed.
    int brushOf(const XObject& m) {
        const auto it = brushes_.find(&m);
        if (it != brushes_.end()) return it->second;
        Numbers in(m);
        Brush b;
        b.red = in.real();
        b.green = in.real();
        b.blue = in.real();
        const float alpha = in.real();
        if (in.failed()) return -1;
        if (alpha != 0) b.alpha = alpha;
        for (const XObject& c : m.children)
            if (c.type == "TextureFilename" && !c.strings.empty()) {
                b.textures[0] = static_cast<int>(d_.textures.size());
                d_.textures.push_back(textureNamed(c.strings.front()));
                b.red = b.green = b.blue = 1;
            }
        const int index = static_cast<int>(d_.brushes.size());
        d_.brushes.push_back(b);
        brushes_.emplace(&m, index);
        return index;
    }

    // An Animation is bound to the frame named by its first reference child. With no reference, or
    // a name that is not a frame, the animation is skipped. Keys from several sets merge into the
    // same node's KeySet.
    bool animationSet(const XObject& set) {
        for (const XObject& a : set.children) {
            if (a.type != "Animation") continue;
            int node = -1;
            for (const XObject& c : a.children)
                if (c.reference) {
                    const auto it = frames_.find(c.name);
                    if (it != frames_.end()) node = it->second;
                    break;
                }
            if (node < 0) continue;
            KeySet& keys = d_.nodes[static_cast<std::size_t>(node)].keys;
            for (const XObject& k : a.children)
                if (k.type == "AnimationKey" && !animationKey(k, keys)) return false;
        }
        return true;
    }

    bool animationKey(const XObject& k, KeySet& keys) {
        Numbers in(k);
        // The numbers are a key type and a key count, then for each key a time, a value count and
        // the values. A count of keys is bounded by two numbers per key.
        const std::uint32_t type = in.whole(4294967295.0);
        const std::uint32_t count = in.count(2);
        for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
            // Times are bounded by the largest int so that they fit in `frame`.
            const std::uint32_t time = in.whole(2147483647.0);
            const std::uint32_t values = in.count(1);
            // Type 0 needs a w-first rotation, type 1 a scale and type 2 a position. Any other
            // type needs nothing and has its values skipped.
            const std::size_t needed = type == 0 ? 4 : type == 1 || type == 2 ? 3 : 0;
            if (in.failed() || values < needed) return false;
            const int frame = static_cast<int>(time);
            length_ = std::max(length_, frame);
            if (type == 0) {
                Quat q;
                q.w = in.real();
                q.x = in.real();
                q.y = in.real();
                q.z = in.real();
                keys.rotations[frame] = lm_.rotation(q);
            } else if (type == 1) {
                const Vec3 s = in.vec3();
                keys.scales[frame] = lm_.scale({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
            } else if (type == 2) {
                keys.positions[frame] = lm_.point(in.vec3());
            }
            // Extra values are read and dropped: type 2 with four values uses three and skips one.
            for (std::size_t j = needed; j < values; ++j) in.real();
        }
        return !in.failed();
    }

    LoaderMatrix lm_;
    int mode_;
    Description d_;
    std::map<std::string, const XObject*> materialNames_;
    std::map<const XObject*, int> brushes_;
    std::map<std::string, int> frames_;
    int length_ = 0;
};

}  // namespace

// The 16-byte header is "xof ", four bytes that go unchecked, the format, and the float width. A
// compressed body is inflated into `inflated`, which outlives `tokens`, since `body` then views
// it. The tokens are read into a tree and the builder works on that tree.
std::optional<Description> parseX(std::string_view bytes, const Mat3& loaderMatrix, int mode) {
    if (bytes.size() < 16 || bytes.substr(0, 4) != "xof ") return std::nullopt;
    const std::string_view format = bytes.substr(8, 4), floats = bytes.substr(12, 4);
    const bool binary = format == "bin " || format == "bzip";
    if ((!binary && format != "txt " && format != "tzip") || (floats != "0032" && floats != "0064")) return std::nullopt;
    std::optional<std::string> inflated;
    std::string_view body = bytes.substr(16);
    if (format == "tzip" || format == "bzip") {
        inflated = inflateXBody(body);
        if (!inflated) return std::nullopt;
        body = *inflated;
    }
    XTokens tokens(body, binary, floats == "0064");
    std::vector<XObject> top;
    if (!TreeReader(tokens).file(top)) return std::nullopt;
    return Builder(loaderMatrix, mode).run(top);
}

}  // namespace trelm::e3d::model
