// ".x" files as exporters write them, in every encoding: declared templates
// are read for their form, data objects the loader does not use are skipped
// with their children, floats may be 64-bit, and the compressed encodings'
// blocks refer back into the blocks before them. Malformed templates and
// blocks load nothing.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine3d/loaders/parsers.hpp"
#include "engine3d/model_files.hpp"
#include "engine3d/scene_fixture.hpp"

namespace trelm::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory, and the destructor removes it with every model
// written there.
class XFiles : public Scene {
protected:
    XFiles() {
        // The process id keeps the directories of test processes running at the same time apart.
        dir_ = fs::temp_directory_path() / ("trelm-xfiles-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~XFiles() override { fs::remove_all(dir_); }

    // Always writes the same path, so each call replaces the file from the previous call.
    std::string file(const std::string& bytes) const {
        const std::string path = (dir_ / "model.x").string();
        writeBytes(path, bytes);
        return path;
    }

    fs::path dir_;
};

// One raw deflate stream of `data`, with `dictionary` as the history its
// back-references may reach into.
std::string deflateRaw(std::string_view data, std::string_view dictionary) {
    z_stream z{};
    // Negative window bits ask zlib for raw deflate, with no zlib header or checksum.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The dictionary must be set before any input is deflated.
    if (!dictionary.empty())
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
    // deflateBound sizes the output so that one Z_FINISH call can finish the stream. That is why a
    // single deflate call is expected to return Z_STREAM_END.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A plain ".x" file in its compressed encoding: blocks of `blockBytes` of
// the body, each deflated with the block before it as its dictionary.
// `firstDictionary` gives the first block a history the reader never had.
std::string compressed(const std::string& plain, std::size_t blockBytes, std::string_view firstDictionary = {}) {
    std::string header = plain.substr(0, 16);
    // Bytes 8 to 11 name the encoding. A "bin" file becomes "bzip", and anything else becomes
    // "tzip".
    header.replace(8, 4, header.substr(8, 3) == "bin" ? "bzip" : "tzip");
    Bytes out;
    // After the 16-byte header comes a 32-bit total: the size of the whole plain file, header
    // included. The first block therefore starts at byte 20.
    out.raw(header).u32(static_cast<std::uint32_t>(plain.size()));
    const std::string_view body = std::string_view(plain).substr(16);
    std::string_view previous = firstDictionary;
    for (std::size_t at = 0; at < body.size(); at += blockBytes) {
        const std::string_view block = body.substr(at, blockBytes);
        const std::string packed = deflateRaw(block, previous);
        // Each block holds its plain size, its packed size plus 2 for the "CK" mark, the mark,
        // then the deflate data.
        out.u16(static_cast<int>(block.size())).u16(static_cast<int>(packed.size() + 2)).raw("CK").raw(packed);
        // The next block's dictionary is this block's plain bytes, so its back-references can
        // reach into them.
        previous = block;
    }
    return out.s;
}

XSample exporters(bool binary, bool doubles = false) {
    XSample o;
    o.binary = binary;
    o.doubles = doubles;
    o.exporterObjects = true;
    return o;
}

TEST_F(XFiles, EveryEncodingGivesTheSameModel) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", sampleX(false)},
        {"binary", sampleX(true)},
        {"text from an exporter", sampleX(exporters(false))},
        {"binary from an exporter", sampleX(exporters(true))},
        {"text, 64-bit floats", sampleX(exporters(false, true))},
        {"binary, 64-bit floats", sampleX(exporters(true, true))},
        {"compressed text, one block", compressed(sampleX(exporters(false)), 32768)},
        {"compressed text, blocks of 100 bytes", compressed(sampleX(exporters(false)), 100)},
        {"compressed binary, 64-bit floats, blocks of 64 bytes", compressed(sampleX(exporters(true, true)), 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int root = LoadAnimMesh(file(c.bytes));
        ASSERT_NE(root, 0);
        // The loop expects exactly these names each time, which relies on the model from the
        // previous case having been freed.
        EXPECT_EQ(hierarchyNames(), (std::vector<std::string>{"", "Body", "Arm"}));
        const int arm = FindChild(FindChild(root, "Body"), "Arm");
        ASSERT_NE(arm, 0);
        EXPECT_TRUE(near(worldPosition(arm), {5, 2, 0}));
        ASSERT_EQ(CountSurfaces(arm), 2);
        // Surfaces are numbered from 1 here, while vertices below are numbered from 0.
        const int red = GetSurface(arm, 1), textured = GetSurface(arm, 2);
        EXPECT_EQ(CountTriangles(red), 2);
        EXPECT_EQ(TriangleVertex(red, 1, 2), 3);
        EXPECT_EQ(CountTriangles(textured), 1);
        EXPECT_FLOAT_EQ(VertexNZ(red, 0), -1);
        EXPECT_FLOAT_EQ(VertexU(red, 2), 0.5f);
        EXPECT_FLOAT_EQ(VertexV(red, 2, 1), 0.5f);
        EXPECT_EQ(AnimLength(root), 10);
        // Halfway through the 10-frame animation.
        SetAnimTime(root, 5);
        EXPECT_TRUE(near(localPosition(arm), {0, 3, 0}));
        FreeEntity(root);
    }
}

// A file of the given templates followed by one frame.
std::string withTemplates(bool binary, const std::string& templates) {
    XWriter x(binary);
    x.templates(templates);
    x.object("Frame", "F").end();
    return x.bytes();
}

// The bytes with the value at `at` replaced.
template <typename T>
std::string patchedAt(std::string bytes, std::size_t at, T value) {
    std::memcpy(&bytes[at], &value, sizeof(T));
    return bytes;
}

TEST_F(XFiles, MalformedTemplatesAndBlocksLoadNothing) {
    // The well-formed templates load in both encodings, so each failure below comes from the one
    // bad template.
    ASSERT_NE(LoadMesh(file(withTemplates(false, kExporterTemplates))), 0);
    ASSERT_NE(LoadMesh(file(withTemplates(true, kExporterTemplates))), 0);
    const char* badTemplates[] = {
        "template Open {\n <3d82ab46-62da-11cf-ab39-0020af71e433>\n [...\n}\n",
        "template Open {\n [...] DWORD after;\n}\n",
        "template Restricted {\n [Animation <3d82ab4f-62da-11cf-ab39-0020af71e433> Material]\n}\n",
        "template Arr {\n array FLOAT matrix;\n}\n",
        "template Arr {\n FLOAT matrix[16];\n}\n",
        "template Arr {\n DWORD n;\n array FLOAT values[count];\n}\n",
        "template Arr {\n array FLOAT values[n];\n DWORD n;\n}\n",
        "template Member {\n STRING key\n}\n",
        "template Unclosed {\n DWORD n;\n",
        "template {\n DWORD n;\n}\n",
    };
    for (const bool binary : {false, true})
        for (const char* t : badTemplates) {
            SCOPED_TRACE(t);
            EXPECT_EQ(LoadMesh(file(withTemplates(binary, t))), 0) << binary;
        }

    const std::string plain = sampleX(exporters(true));
    const std::string good = compressed(plain, 256);
    ASSERT_NE(LoadMesh(file(good)), 0);
    // Counted after a good load, so the final check can show that no failed load leaves entities
    // behind.
    const std::size_t entities = hierarchyNames().size();
    // The first block's sizes sit after the header and the total.
    const std::size_t firstBlock = 20;
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string notMszip = good;
    // Byte 4 of the first block is the "C" of its "CK" mark, after the two 16-bit sizes.
    notMszip[firstBlock + 4] = 'X';
    std::string badData = good;
    // Overwrites the first ten bytes of the first block's deflate data.
    for (std::size_t i = firstBlock + 6; i < firstBlock + 16; ++i) badData[i] = '\xFF';
    // The size cases move one field by one away from the true value. The first block's plain size
    // is 256, so 255 and 257 are each off by one, and 3 is a total smaller than the 16-byte header
    // alone. The last case deflates the first block against 300 bytes of 'a' plus its own text, so
    // its references point at history the reader never had.
    const Case cases[] = {
        {"not MSZIP", notMszip},
        {"plain text called compressed", patched(sampleX(false), "txt ", "tzip")},
        {"bad deflate data", badData},
        {"cut inside a block", good.substr(0, good.size() - 5)},
        {"cut inside a block header", good.substr(0, firstBlock + 3)},
        {"no blocks", good.substr(0, firstBlock)},
        {"no total", good.substr(0, 18)},
        {"a total of more than the blocks", patchedAt(good, 16, static_cast<std::uint32_t>(plain.size() + 1))},
        {"a total of less than the blocks", patchedAt(good, 16, static_cast<std::uint32_t>(plain.size() - 1))},
        {"a total below the header", patchedAt<std::uint32_t>(good, 16, 3)},
        {"a total above any file", patchedAt<std::uint32_t>(good, 16, 0xFFFFFFFFu)},
        {"a block giving more than its size", patchedAt<std::uint16_t>(good, firstBlock, 255)},
        {"a block giving less than its size", patchedAt<std::uint16_t>(good, firstBlock, 257)},
        {"a block reaching back before the file", compressed(plain, 256, std::string(300, 'a') + plain.substr(16, 256))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file(c.bytes);
        // Both loaders must refuse each case.
        EXPECT_EQ(LoadAnimMesh(path), 0);
        EXPECT_EQ(LoadMesh(path), 0);
    }
    EXPECT_EQ(hierarchyNames().size(), entities);
}

TEST_F(XFiles, EveryTruncationOfAnExporterFileFailsOrGivesAWellFormedModel) {
    const std::string files[] = {sampleX(exporters(false)), sampleX(exporters(true, true)),
                                 compressed(sampleX(exporters(true)), 128)};
    // Covers a text file, a binary file with 64-bit floats, and a compressed file in 128-byte
    // blocks.
    for (const std::string& f : files) {
        // The whole file must parse first, or the cuts below would prove nothing.
        ASSERT_TRUE(e3d::model::parseX(f, e3d::Mat3{}, 0));
        // Tries every prefix, from empty to one byte short. Each cut may fail, but any model it
        // returns must pass wellFormed.
        for (std::size_t n = 0; n < f.size(); ++n) {
            const auto d = e3d::model::parseX(std::string_view(f).substr(0, n), e3d::Mat3{}, 0);
            if (d) {
                EXPECT_TRUE(e3d::model::wellFormed(*d)) << "cut at " << n;
            }
        }
    }
}

}  // namespace
}  // namespace trelm::test
