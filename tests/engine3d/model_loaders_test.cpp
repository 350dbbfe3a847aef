// Model files on a world without a device: each format's hierarchy, geometry,
// materials and keys, the loader matrix, bone weights, LoadMesh's collapse,
// LoadAnimSeq, and malformed files failing cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/loaders/parsers.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/scene_fixture.hpp"
#include "engine3d/model_files.hpp"
#include "test_paths.hpp"

namespace trelm::test {
namespace {

namespace fs = std::filesystem;

// The directory name carries the process id, so test runs in parallel processes write to different
// places. The destructor removes the directory with every file the test wrote.
class Loaders : public Scene {
protected:
    Loaders() {
        dir_ = fs::temp_directory_path() / ("trelm-loaders-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~Loaders() override { fs::remove_all(dir_); }

    // Writes under dir_ and returns the full path; reusing a name overwrites the earlier file.
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir_ / name).string();
        writeBytes(path, bytes);
        return path;
    }
    // Reaches the stored mesh data behind a handle, for checks no command exposes, such as bone
    // slots and surface limits. The handle must be a mesh.
    e3d::MeshData& meshData(std::int32_t h) { return world_.find(h)->asModel()->asMesh()->data(); }
    // Counts every entity in the world's hierarchy, so a test can tell whether a load left
    // entities behind.
    int entityCount() const {
        int n = 0;
        world_.forEachInHierarchy([&](e3d::Entity&) { ++n; });
        return n;
    }

    fs::path dir_;
};

// Reads vertex i of a surface as one vector, so near() can compare it whole.
Vec3 vertexAt(std::int32_t surface, int i) { return {VertexX(surface, i), VertexY(surface, i), VertexZ(surface, i)}; }
Vec3 normalAt(std::int32_t surface, int i) { return {VertexNX(surface, i), VertexNY(surface, i), VertexNZ(surface, i)}; }
std::array<int, 3> triangleAt(std::int32_t surface, int t) {
    return {TriangleVertex(surface, t, 0), TriangleVertex(surface, t, 1), TriangleVertex(surface, t, 2)};
}

TEST_F(Loaders, T3dKeepsHierarchyGeometryAndKeysWhateverTheExtensionCase) {
    // The upper-case extension still selects the t3d reader.
    const std::string path = file("Model.T3D", t3d::write(sampleT3d()));
    const int root = LoadAnimMesh(path);
    ASSERT_NE(root, 0);
    EXPECT_EQ(EntityName(root), "Root");
    ASSERT_EQ(CountChildren(root), 1);
    const int tip = GetChild(root, 1);
    EXPECT_EQ(EntityName(tip), "Tip");
    EXPECT_EQ(EntityClass(tip), "Mesh");  // a node without mesh or bone
    EXPECT_TRUE(near(localPosition(tip), {0, 3, 0}));

    ASSERT_EQ(CountSurfaces(root), 1);
    const int s = GetSurface(root, 1);
    EXPECT_EQ(CountVertices(s), 4);
    EXPECT_EQ(CountTriangles(s), 2);
    EXPECT_TRUE(near(normalAt(s, 1), {0, 0, -1}));
    EXPECT_EQ(VertexRed(s, 0), 255);
    // The stored green of 0.5 becomes 127 after truncation.
    EXPECT_EQ(VertexGreen(s, 0), 127);
    EXPECT_EQ(VertexBlue(s, 0), 0);
    EXPECT_FLOAT_EQ(VertexU(s, 2, 1), 0.5f);

    EXPECT_EQ(AnimLength(root), 12);
    // Loading does not start playback, and SetAnimTime then poses the keys directly: frame 6 of 12
    // is halfway from y = 3 to y = 6.
    EXPECT_EQ(Animating(root), 0);
    SetAnimTime(root, 6);
    EXPECT_TRUE(near(localPosition(tip), {0, 4.5f, 0}));
}

TEST_F(Loaders, T3dNormalsAreReadWhenPresentAndComputedOtherwise) {
    // Both runs store the normal (0,1,0); only the flag decides whether it is used.
    for (const bool withNormals : {false, true}) {
        t3d::File f;
        t3d::Mesh m;
        m.normals = withNormals;
        for (int i = 0; i < 3; ++i) {
            t3d::Vertex v;
            v.position = {static_cast<float>(i == 1), static_cast<float>(i == 2), 0};
            v.normal = {0, 1, 0};
            m.vertices.push_back(v);
        }
        m.triangles.push_back({-1, {{0, 2, 1}}});
        f.root.mesh = m;
        const int mesh = LoadMesh(file("flat.t3d", t3d::write(f)));
        ASSERT_NE(mesh, 0);
        // Computed normal: triangle (0, 2, 1) has corners (0,0,0), (0,1,0) and (1,0,0), whose
        // edges (0,1,0) and (1,0,0) cross to (0, 0, -1). When normals are read, the stored (0,1,0)
        // stays even though it disagrees with the face.
        const Vec3 expected = withNormals ? Vec3{0, 1, 0} : Vec3{0, 0, -1};
        EXPECT_TRUE(near(normalAt(GetSurface(mesh, 1), 0), expected)) << withNormals;
    }
}

TEST_F(Loaders, FiveBonesOnOneVertexKeepTheFourHeaviestNormalised) {
    t3d::File f;
    t3d::Mesh m;
    m.vertices.resize(3);
    m.vertices[1].position = {1, 0, 0};
    m.vertices[2].position = {0, 1, 0};
    m.triangles.push_back({-1, {{0, 2, 1}}});
    f.root.name = "Skin";
    f.root.mesh = m;
    f.root.frames = 5;
    // Each weight goes on vertex 0 through its own child; the children are numbered 1 to 5 in this
    // order.
    for (const float w : {0.1f, 0.5f, 0.2f, 0.4f, 0.3f}) {
        t3d::Node bone;
        bone.name = "Bone";
        bone.bone = std::vector<std::pair<int, float>>{{0, w}};
        f.root.children.push_back(bone);
    }
    const int root = LoadAnimMesh(file("skin.t3d", t3d::write(f)));
    ASSERT_NE(root, 0);
    const e3d::Vertex& v = meshData(root).surfaces.at(0)->vertex(0);
    // The heaviest four, in descending order: 0.5 on bone 2, 0.4 on bone 4, 0.3 on bone 5 and 0.2
    // on bone 3. The 0.1 on bone 1 is dropped.
    EXPECT_EQ(v.bones, (std::array<std::uint8_t, 4>{2, 4, 5, 3}));
    // Dividing by their sum, 1.4, makes the four kept weights add up to 1.
    const float sum = 0.5f + 0.4f + 0.3f + 0.2f;
    const float expected[] = {0.5f / sum, 0.4f / sum, 0.3f / sum, 0.2f / sum};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v.weights[static_cast<std::size_t>(i)], expected[i], 1e-6f);
    EXPECT_EQ(AnimLength(root), 5);
}

TEST_F(Loaders, LoadMeshCollapsesTheHierarchyIntoOneMeshInItsWorldPlace) {
    t3d::File f;
    t3d::Mesh quad;
    for (int i = 0; i < 3; ++i) {
        t3d::Vertex v;
        v.position = {static_cast<float>(i), 0, 1};
        quad.vertices.push_back(v);
    }
    quad.triangles.push_back({-1, {{0, 1, 2}}});
    // The root is at (10, 0, 0) and the child at (0, 5, 0) with scale 2; both hold the triangle
    // (0,0,1), (1,0,1), (2,0,1).
    f.root.position = {10, 0, 0};
    f.root.mesh = quad;
    t3d::Node child;
    child.position = {0, 5, 0};
    child.scale = {2, 2, 2};
    child.mesh = quad;
    f.root.children.push_back(child);
    const int parent = CreatePivot();
    // The parent's position does not enter the vertices: the collapsed mesh is its child, so its
    // vertices stay in the parent's space.
    PositionEntity(parent, 0, 0, 100);
    const int before = entityCount();
    const int mesh = LoadMesh(file("two.t3d", t3d::write(f)), parent);
    ASSERT_NE(mesh, 0);
    EXPECT_EQ(entityCount(), before + 1);  // the loaded nodes are gone
    EXPECT_EQ(GetParent(mesh), parent);
    EXPECT_EQ(CountChildren(mesh), 0);
    ASSERT_EQ(CountSurfaces(mesh), 1);  // equal brushes merge
    const int s = GetSurface(mesh, 1);
    ASSERT_EQ(CountVertices(s), 6);
    // Children first: the child's vertices come before the root's.
    EXPECT_TRUE(near(vertexAt(s, 1), {12, 5, 2}));
    EXPECT_TRUE(near(vertexAt(s, 4), {11, 0, 1}));
    EXPECT_EQ(triangleAt(s, 1), (std::array<int, 3>{3, 4, 5}));
}

TEST_F(Loaders, LoadMeshKeepsEveryTriangleOfASurfacePastTheIndexRange) {
    // One brush, 90,000 vertices at x = 0, 1, 2, ...; triangle t joins 3t, 3t+1, 3t+2.
    constexpr int kVertices = 90000;
    t3d::File f;
    t3d::Mesh big;
    t3d::Triangles all;
    for (int i = 0; i < kVertices; ++i) {
        t3d::Vertex v;
        v.position = {static_cast<float>(i), 0, 0};
        big.vertices.push_back(v);
    }
    for (int t = 0; t < kVertices / 3; ++t) all.indices.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    big.triangles.push_back(all);
    f.root.mesh = big;
    const int mesh = LoadMesh(file("big.t3d", t3d::write(f)));
    ASSERT_NE(mesh, 0);
    // 90,000 vertices exceed kMaxSurfaceVertices, so the one brush gives two surfaces.
    EXPECT_EQ(CountSurfaces(mesh), 2);
    int triangles = 0;
    for (const auto& surface : meshData(mesh).surfaces) {
        EXPECT_LE(surface->vertexCount(), e3d::kMaxSurfaceVertices);
        // Each triangle must keep its three corners in one surface and in order: the first at a
        // multiple of 3, the others one and two further on. All 30,000 triangles must be present
        // across the parts.
        for (const e3d::Triangle& t : surface->triangles()) {
            const float x = surface->vertex(t.v[0]).position.x;
            ASSERT_EQ(std::fmod(x, 3.0f), 0) << "triangle " << triangles;
            ASSERT_EQ(surface->vertex(t.v[1]).position.x, x + 1) << "triangle " << triangles;
            ASSERT_EQ(surface->vertex(t.v[2]).position.x, x + 2) << "triangle " << triangles;
            ++triangles;
        }
    }
    EXPECT_EQ(triangles, kVertices / 3);
}

TEST_F(Loaders, ThreeDsSwapsYAndZAndWindingUnderTheDefaultMatrix) {
    const std::string path = file("box.3ds", sample3ds());
    const int root = LoadAnimMesh(path);
    ASSERT_NE(root, 0);
    const int holder = FindChild(root, "Holder");
    ASSERT_NE(holder, 0);
    const int box = FindChild(holder, "Box");
    ASSERT_NE(box, 0);
    ASSERT_EQ(CountSurfaces(box), 1);
    const int s = GetSurface(box, 1);
    // Under the default loader matrix, the stored (1, 2, 3) comes out as (1, 3, 2), and triangle
    // (0, 1, 2) as (0, 2, 1).
    EXPECT_TRUE(near(vertexAt(s, 1), {1, 3, 2}));
    EXPECT_EQ(triangleAt(s, 0), (std::array<int, 3>{0, 2, 1}));
    EXPECT_FLOAT_EQ(VertexU(s, 1), 1);
    // The stored V of 0.25 reads back as 1 − 0.25 = 0.75, and the second coordinate set holds the
    // same value.
    EXPECT_FLOAT_EQ(VertexV(s, 1), 0.75f);
    EXPECT_FLOAT_EQ(VertexV(s, 1, 1), 0.75f);

    EXPECT_EQ(AnimLength(root), 20);
    SetAnimTime(root, 5);
    // Frame 5 lies halfway between the holder's keys at frames 0 and 10.
    EXPECT_TRUE(near(localPosition(holder), {0, 2, 0}));
    // The quarter turn about the stored z axis, which the swap makes y, reads back as a yaw of
    // -90.
    EXPECT_NEAR(EntityYaw(box), -90, 1e-3f);

    // The identity leaves axes and winding as stored.
    LoaderMatrix("3DS", 1, 0, 0, 0, 1, 0, 0, 0, 1);
    const int plain = LoadMesh(path);
    const int ps = GetSurface(plain, 1);
    EXPECT_TRUE(near(vertexAt(ps, 1), {1, 2, 3}));
    EXPECT_EQ(triangleAt(ps, 0), (std::array<int, 3>{0, 1, 2}));
}

TEST_F(Loaders, XTextureCoordinatesOfAnotherCountAreIgnored) {
    // Three texture coordinates for four vertices: the list is dropped whole, so every U is 0,
    // including those the list would have made non-zero.
    const int mesh = LoadMesh(file("arm.x", sampleX(false, 3)));
    ASSERT_NE(mesh, 0);
    const int s = GetSurface(mesh, 1);
    for (int i = 0; i < CountVertices(s); ++i) EXPECT_EQ(VertexU(s, i), 0);
}

TEST_F(Loaders, LoadAnimSeqAppendsTheKeysOfEntitiesWithTheSameNames) {
    const int root = LoadAnimMesh(file("model.t3d", t3d::write(sampleT3d())));
    ASSERT_NE(root, 0);
    t3d::File walk;
    walk.root.name = "Root";
    walk.root.frames = 8;
    t3d::Node tip;
    tip.name = "Tip";
    tip.keys = {{0, std::array<float, 3>{0, 10, 0}, {}, {}}, {8, std::array<float, 3>{0, 20, 0}, {}, {}}};
    t3d::Node other;
    other.name = "Elsewhere";
    other.keys = tip.keys;
    walk.root.children = {tip, other};
    const int before = entityCount();
    // The walk file's root and "Tip" match entities of the model by name. "Elsewhere" matches none
    // and is skipped without creating an entity. The return value is the new sequence's number, 1.
    EXPECT_EQ(LoadAnimSeq(root, file("walk.t3d", t3d::write(walk))), 1);
    EXPECT_EQ(entityCount(), before);
    // Sequence 1 at frame 4 is halfway between the walk's keys at y = 10 and y = 20. AnimLength
    // now reports that sequence's 8 frames.
    SetAnimTime(root, 4, 1);
    EXPECT_EQ(AnimLength(root), 8);
    EXPECT_TRUE(near(localPosition(GetChild(root, 1)), {0, 15, 0}));
    // A bare pivot gets -1.
    EXPECT_EQ(LoadAnimSeq(CreatePivot(), file("walk.t3d", t3d::write(walk))), -1);
    // A file that does not load adds nothing and says so.
    EXPECT_EQ(LoadAnimSeq(root, file("broken.t3d", "KX3D")), -1);
    EXPECT_EQ(LoadAnimSeq(root, file("missing.t3d", "")), -1);
    // After the failed loads, the length still reads 8.
    EXPECT_EQ(AnimLength(root), 8);
}

// A four-byte integer as Bytes writes it, used for building chunks and for the exact byte patterns
// patched() looks for.
std::string le32(std::int32_t v) { return Bytes().u32(static_cast<std::uint32_t>(v)).s; }

// The smallest valid t3d: three vertices at their default positions and one triangle with brush
// -1. Each malformed case below spoils one part of it.
t3d::File oneTriangle() {
    t3d::File f;
    t3d::Mesh m;
    m.vertices.resize(3);
    m.triangles.push_back({-1, {{0, 1, 2}}});
    f.root.mesh = m;
    return f;
}

std::string nestedT3d(int depth) {
    // Each level is a NODE chunk holding 41 zero bytes before the inner node. The outer KX3D chunk
    // starts with version 1, the value the version case changes to 2.
    std::string node = t3d::writeNode(t3d::Node{});
    for (int i = 0; i < depth; ++i) node = t3d::chunk("NODE", std::string(41, '\0') + node);
    return t3d::chunk("KX3D", le32(1) + node);
}

std::string nestedX(int depth) {
    // Opens depth unnamed frames one inside the other and then closes them all, so only the
    // nesting depth is unusual.
    std::string s = "xof 0303txt 0032\n";
    for (int i = 0; i < depth; ++i) s += "Frame {\n";
    for (int i = 0; i < depth; ++i) s += "}\n";
    return s;
}

TEST_F(Loaders, MalformedFilesLoadNothing) {
    const std::string t3dGood = t3d::write(oneTriangle());
    t3d::File badBrushes = oneTriangle();
    // Nine texture slots, each -1.
    badBrushes.brushes.push_back({"b", 1, 1, 1, 1, 0, 1, 0, std::vector<int>(9, -1)});
    t3d::File badTexture = oneTriangle();
    // Texture 3, with no textures in the list.
    badTexture.brushes.push_back({"b", 1, 1, 1, 1, 0, 1, 0, {3}});
    t3d::File badTriangle = oneTriangle();
    // Index 3 on a mesh with only three vertices, 0 to 2.
    badTriangle.root.mesh->triangles[0].indices[0] = {0, 1, 3};
    t3d::File badSurfaceBrush = oneTriangle();
    // Brush 0, while the file has no brushes.
    badSurfaceBrush.root.mesh->triangles[0].brush = 0;
    t3d::File badMeshBrush = oneTriangle();
    // Brush 2, again with no brushes in the file.
    badMeshBrush.root.mesh->brush = 2;
    t3d::File badBone = oneTriangle();
    badBone.root.children.emplace_back();
    // Vertex 7 does not exist.
    badBone.root.children[0].bone = std::vector<std::pair<int, float>>{{7, 1.0f}};
    // The VRTS chunk as the writer emits it for oneTriangle: three integers 0, 1 and 2, then 60
    // zero bytes. A chunk is a four-byte tag, a four-byte length and the body, so the first 20
    // bytes end with the third integer, the one the "five floats" case replaces with 5.
    const std::string vrts = t3d::chunk("VRTS", le32(0) + le32(1) + le32(2) + std::string(36 + 24, '\0'));

    Object3ds box;
    box.name = "Box";
    box.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    box.faces = {{0, 1, 2}};
    // Face index 3, with three vertices.
    Object3ds badFace = box;
    badFace.faces[0] = {0, 1, 3};
    // No keyframer data, and a length of 0.
    const std::string good3ds = file3ds(object3ds(box), "", 0);

    // Each case pairs a label, a file name whose extension picks the reader, and the file's bytes.
    struct Case {
        const char* what;
        std::string name, bytes;
    };
    // The version case matches KX3D, its length (the file size less the 8-byte header) and version
    // 1, so only the version changes. The "longer than its parent" case puts a length of 1 << 20
    // after the MESH tag. The 3ds vertex case finds id 0x4110 as bytes 10 41, a length of 6 + 2 +
    // 36 (header, count and three 12-byte vertices) and count 3, and raises the count to 4. The
    // binary x case finds the vertex count, a one-element list holding 4, and sets its length to 1
    // << 30.
    const Case cases[] = {
        {"t3d: another magic", "a.t3d", patched(t3dGood, "KX3D", "KX3E")},
        {"t3d: version 2", "a.t3d", patched(t3dGood, "KX3D" + le32(static_cast<std::int32_t>(t3dGood.size() - 8)) + le32(1),
                                            "KX3D" + le32(static_cast<std::int32_t>(t3dGood.size() - 8)) + le32(2))},
        {"t3d: no node", "a.t3d", t3d::chunk("KX3D", le32(1) + t3d::chunk("TEXS", ""))},
        {"t3d: truncated", "a.t3d", t3dGood.substr(0, t3dGood.size() - 5)},
        {"t3d: more than 8 texture layers", "a.t3d", t3d::write(badBrushes)},
        {"t3d: a texture not in the list", "a.t3d", t3d::write(badTexture)},
        {"t3d: a vertex index beyond the vertices", "a.t3d", t3d::write(badTriangle)},
        {"t3d: a triangle brush not in the list", "a.t3d", t3d::write(badSurfaceBrush)},
        {"t3d: a mesh brush not in the list", "a.t3d", t3d::write(badMeshBrush)},
        {"t3d: a bone on a vertex not there", "a.t3d", t3d::write(badBone)},
        {"t3d: a vertex cut short", "a.t3d", patched(t3dGood, t3d::chunk("VRTS", le32(0) + le32(1) + le32(2) + std::string(60, '\0')), t3d::chunk("VRTS", le32(0) + le32(1) + le32(2) + std::string(59, '\0')))},
        {"t3d: five floats per UV set", "a.t3d", patched(t3dGood, vrts.substr(0, 20), vrts.substr(0, 16) + le32(5))},
        {"t3d: a chunk longer than its parent", "a.t3d", patched(t3dGood, "MESH", "MESH" + le32(1 << 20) + "XXXX")},
        {"t3d: nodes nested too deep", "a.t3d", nestedT3d(200)},
        {"3ds: another first chunk", "a.3ds", patched(good3ds, "\x4d\x4d", "\x4d\x4e")},
        {"3ds: a face beyond the vertices", "a.3ds", file3ds(object3ds(badFace), "", 0)},
        {"3ds: truncated", "a.3ds", good3ds.substr(0, good3ds.size() - 3)},
        {"3ds: more vertices than the chunk holds", "a.3ds", patched(good3ds, std::string("\x10\x41", 2) + le32(6 + 2 + 36) + std::string("\x03\x00", 2), std::string("\x10\x41", 2) + le32(6 + 2 + 36) + std::string("\x04\x00", 2))},
        {"x: not an x file", "a.x", "xyz 0303txt 0032\nFrame {}"},
                {"x: an unclosed brace", "a.x", sampleX(false).substr(0, sampleX(false).size() - 3)},
        {"x: a face beyond the vertices", "a.x", patched(sampleX(false), "3;0;2;3;", "3;0;2;9;")},
        {"x: more faces than numbers", "a.x", patched(sampleX(false), "2;\n4;0;1;2;3;", "200;\n4;0;1;2;3;")},
        {"x: a material that is not there", "a.x", patched(sampleX(false), "{ Red }", "{ Blue }")},
        {"x: a material index beyond the list", "a.x", patched(sampleX(false), "2;2;0;1;", "2;2;0;5;")},
        {"x: a binary list longer than the file", "a.x", patched(sampleX(true), std::string("\x06\x00", 2) + le32(1) + le32(4), std::string("\x06\x00", 2) + le32(1 << 30) + le32(4))},
        {"x: frames nested too deep", "a.x", nestedX(300)},
        {"unknown extension", "a.obj", t3dGood},
        {"no extension", "model", t3dGood},
    };
    // Comparing the entity count before and after shows that no case leaves entities behind,
    // whether read with LoadAnimMesh or LoadMesh. A failed load also leaves the texture directory
    // empty.
    const int before = entityCount();
    for (const Case& c : cases) {
        const std::string path = file(c.name, c.bytes);
        EXPECT_EQ(LoadAnimMesh(path), 0) << c.what;
        EXPECT_EQ(LoadMesh(path), 0) << c.what;
    }
    // A path that was never written.
    EXPECT_EQ(LoadMesh((dir_ / "missing.t3d").string()), 0);
    EXPECT_EQ(entityCount(), before);
    EXPECT_TRUE(world_.textureDirectory.empty());
}

TEST_F(Loaders, EveryTruncationOfAGoodFileFailsOrGivesAWellFormedModel) {
    using e3d::model::Description;
    // parseX appears twice, once for the text file and once for the binary file below.
    const std::function<std::optional<Description>(std::string_view)> parsers[] = {
        [](std::string_view b) { return e3d::model::parseT3d(b, 0); },
        [](std::string_view b) { return e3d::model::parse3ds(b, e3d::Mat3{}, 0); },
        [](std::string_view b) { return e3d::model::parseX(b, e3d::Mat3{}, 0); },
        [](std::string_view b) { return e3d::model::parseX(b, e3d::Mat3{}, 0); },
    };
    const std::string files[] = {t3d::write(sampleT3d()), sample3ds(), sampleX(false), sampleX(true)};
    for (int f = 0; f < 4; ++f) {
        // The whole file must parse, so a prefix that fails points to the cut and not to a bad
        // sample.
        ASSERT_TRUE(parsers[f](files[f])) << f;
        for (std::size_t n = 0; n < files[f].size(); ++n) {
            // Every prefix from empty to one byte short is tried. The parser may refuse it, but
            // any description it returns must pass wellFormed.
            const auto d = parsers[f](std::string_view(files[f]).substr(0, n));
            if (d) {
                EXPECT_TRUE(e3d::model::wellFormed(*d)) << f << " cut at " << n;
            }
        }
    }
}

TEST_F(Loaders, TheCheckedInSeedFilesLoad) {
    int seen = 0;
    // Each file in the data directory's models folder must load through LoadAnimMesh.
    for (const auto& entry : fs::directory_iterator(dataDir() + "/models")) {
        const std::string path = entry.path().string();
        EXPECT_NE(LoadAnimMesh(path), 0) << path;
        ++seen;
    }
    // At least four files are required, so an emptied folder fails here instead of passing with
    // nothing checked.
    EXPECT_GE(seen, 4);
}

}  // namespace
}  // namespace trelm::test
