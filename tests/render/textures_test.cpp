// Texture canvases: format choice, size adaptation, CPU mipmaps, the DXT
// decoder and the DDS loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "picture_files.hpp"
#include "platform/graphics/picture_loader.hpp"
#include "platform/render/dds_loader.hpp"
#include "platform/render/gpu_texture.hpp"
#include "platform/render/mipmaps.hpp"
#include "platform/render/texture_formats.hpp"
#include "render/render_fixture.hpp"

namespace trelm {

namespace {

// 16-bit formats by their masks: one alpha bit over five bits per colour, and four bits for each
// of the four channels.
const PixelFormat kArgb1555(16, 0x8000, 0x7C00, 0x03E0, 0x001F);
const PixelFormat kArgb4444(16, 0xF000, 0x0F00, 0x00F0, 0x000F);

TEST(TextureFormats, EachKindGetsTheBestFormatWithinItsDepth) {
    // Each kind has two expected formats: [0] is the first choice and [1] the one
    // kCanvasSecondFormat picks.
    struct Case {
        int depth;
        PixelFormat colour[2], alpha[2], colourAlpha[2], masked[2];
    };
    const Case cases[] = {
        {16,
         {PixelFormat::rgb565(), PixelFormat::rgb888()},
         {kArgb4444, PixelFormat::argb8888()},
         {kArgb4444, PixelFormat::argb8888()},
         {kArgb1555, PixelFormat::argb8888()}},
        {24,
         {PixelFormat::rgb888(), PixelFormat::rgb888()},
         {kArgb4444, PixelFormat::argb8888()},
         {kArgb4444, PixelFormat::argb8888()},
         {kArgb1555, PixelFormat::argb8888()}},
        {32,
         {PixelFormat::rgb888(), PixelFormat::rgb888()},
         {PixelFormat::argb8888(), PixelFormat::argb8888()},
         {PixelFormat::argb8888(), PixelFormat::argb8888()},
         {PixelFormat::argb8888(), PixelFormat::argb8888()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const PixelFormat display = PixelFormat::forDepth(c.depth);
        const TextureFormats t = chooseTextureFormats(c.depth, display, textureFormatCandidates());
        for (int v = 0; v < 2; ++v) {
            EXPECT_TRUE(t.colour[v] == c.colour[v]) << v;
            EXPECT_TRUE(t.alpha[v] == c.alpha[v]) << v;
            EXPECT_TRUE(t.colourAlpha[v] == c.colourAlpha[v]) << v;
            EXPECT_TRUE(t.masked[v] == c.masked[v]) << v;
        }
        // A second-format colour-and-alpha canvas takes variant 1, a masked one variant 0, and
        // flags of 0 fall back to the display's own format.
        EXPECT_TRUE(textureFormatFor(t, kCanvasColour | kCanvasAlpha | kCanvasSecondFormat, display) ==
                    c.colourAlpha[1]);
        EXPECT_TRUE(textureFormatFor(t, kCanvasMasked | kCanvasColour, display) == c.masked[0]);
        EXPECT_TRUE(textureFormatFor(t, 0, display) == display);
    }
    // Nothing that qualifies: the display's format.
    const PixelFormat only[] = {PixelFormat::rgb565()};
    // With rgb565 as the only candidate, nothing has alpha, so the alpha kind gets the display's
    // format.
    EXPECT_TRUE(chooseTextureFormats(16, PixelFormat::rgb565(), only).alpha[0] == PixelFormat::rgb565());
    // Deeper than 32 bits: the display's format everywhere.
    EXPECT_TRUE(chooseTextureFormats(48, PixelFormat::xrgb8888(), textureFormatCandidates()).masked[1] ==
                PixelFormat::xrgb8888());
}

TEST(TextureFormats, SizesBecomePowersOfTwoWithinTheLimit) {
    struct Case {
        int w, h, max, ew, eh;
    };
    // 100 x 20 rounds up to 128 x 32; 5000 is held at the limit 4096 while 3 becomes 4; with a
    // limit of 0, 33 x 33 is expected to become 256 x 256.
    for (const Case& c : {Case{100, 20, 2048, 128, 32}, Case{64, 1, 2048, 64, 1}, Case{5000, 3, 4096, 4096, 4},
                          Case{33, 33, 0, 256, 256}}) {
        int w = c.w, h = c.h;
        adaptTextureSize(w, h, c.max);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

TEST(Mipmaps, EachLevelIsTheFloorAverageOfTheFinerOne) {
    ArgbLevel top{2, 2, {0xFF000000, 0xFF030303, 0x00FF0001, 0x80000000}};
    const ArgbLevel one = halveLevel(top, PixelFormat::argb8888());
    ASSERT_EQ(one.argb.size(), 1u);
    // Per channel: a (255+255+0+128)/4 = 159, r (0+3+255+0)/4 = 64, g (0+3+0+0)/4 = 0, b (0+3+1+0)/4 = 1.
    EXPECT_EQ(one.argb[0], 0x9F400001u);
    // One pixel wide: pairs of rows; the format's storage applies to every level.
    ArgbLevel column{1, 4, {0xFF0000FF, 0xFF0000F0, 0xFF00FF00, 0xFF00F000}};
    // The rows are paired as 0 + 1 and 2 + 3, and the average is stored in rgb565: 247 >> 3 << 3 =
    // 240 (0xF0) for blue, and 247 >> 2 << 2 = 244 (0xF4) for green.
    const ArgbLevel half = halveLevel(column, PixelFormat::rgb565());
    ASSERT_EQ(half.argb.size(), 2u);
    EXPECT_EQ(half.argb[0], 0xFF0000F0u);  // 0xF7 kept as 5 bits
    EXPECT_EQ(half.argb[1], 0xFF00F400u);  // 0xF7 kept as 6 bits
    // Odd widths drop the last column; a format without alpha keeps it opaque.
    ArgbLevel odd{3, 2, {0x00102030, 0x00304050, 0xFFFFFFFF, 0x00506070, 0x00708090, 0xFFFFFFFF}};
    // The third column is dropped, so the average comes from four pixels: red (16 + 48 + 80 + 112)
    // / 4 = 64, green 80 and blue 96, with alpha forced opaque.
    const ArgbLevel opaque = halveLevel(odd, PixelFormat::xrgb8888());
    ASSERT_EQ(opaque.argb.size(), 1u);
    EXPECT_EQ(opaque.argb[0], 0xFF405060u);
    const std::vector<ArgbLevel> chain = buildMipChain({8, 2, std::vector<std::uint32_t>(16, 0xFFFFFFFF)},
                                                       PixelFormat::argb8888());
    // The test expects three entries for an 8 x 2 image, ending at 1 x 1.
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain.back().width, 1);
    EXPECT_EQ(chain.back().height, 1);
}

// ---- DXT and DDS --------------------------------------------------------------------

TEST(Dxt, KnownBlocksDecode) {
    // DXT1, four-colour mode: red, blue and the two thirds between, one index per row.
    const std::uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    std::uint32_t out[16];
    // The output holds 16 pixels row by row, so out[0], out[4], out[8] and out[12] are the first
    // pixels of the four rows.
    decodeDxtBlock(DxtFormat::Dxt1, dxt1, out);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[4], 0xFF0000FFu);
    EXPECT_EQ(out[8], 0xFFAA0055u);
    EXPECT_EQ(out[12], 0xFF5500AAu);
    // Three-colour mode (c0 <= c1): index 2 is the midpoint, 3 transparent black.
    const std::uint8_t dxt1b[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFE, 0xFF, 0xFF, 0xFF};
    decodeDxtBlock(DxtFormat::Dxt1, dxt1b, out);
    EXPECT_EQ(out[0], 0xFF7F007Fu);
    EXPECT_EQ(out[1], 0u);
    // DXT3: explicit 4-bit alpha; DXT5: interpolated alpha (eight steps).
    std::uint8_t dxt3[16] = {0x0F, 0xF0};
    // The colour half of a DXT3 or DXT5 block is the DXT1 block copied after 8 alpha bytes, so
    // out[0] keeps its red.
    std::memcpy(dxt3 + 8, dxt1, 8);
    decodeDxtBlock(DxtFormat::Dxt3, dxt3, out);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1] >> 24, 0u);
    EXPECT_EQ(out[3] >> 24, 0xFFu);
    // Alpha indices, three bits each from the lowest: pixel 0 index 0, pixel 1 index 2.
    std::uint8_t dxt5[16] = {255, 0, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::memcpy(dxt5 + 8, dxt1, 8);
    decodeDxtBlock(DxtFormat::Dxt5, dxt5, out);
    EXPECT_EQ(out[0] >> 24, 255u);
    // Index 2 in the eight-step mode weights the first alpha by 6/7: 6 * 255 / 7 = 218 in
    // integers.
    EXPECT_EQ(out[1] >> 24, (6u * 255u) / 7u);
}

using test::ddsFile;

TEST(Dds, StrictParsing) {
    const auto good = ddsFile(256, 256, "DXT1", 9);
    const auto image = parseDds(good);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->levels.size(), 9u);
    // 256 x 256 is 64 x 64 blocks of 8 bytes; the ninth level, 1 x 1, still takes one whole block.
    EXPECT_EQ(image->levels[0].size(), 64u * 64u * 8u);
    EXPECT_EQ(image->levels[8].size(), 8u);
    // Sizes that are not multiples of four, here 10 x 6, still parse.
    EXPECT_TRUE(parseDds(ddsFile(10, 6, "DXT5", 1)).has_value());

    struct Bad {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Bad> bad = {
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 128)},
        {"bad FourCC", ddsFile(16, 16, "DXT2", 1)},
        {"uncompressed", ddsFile(16, 16, "\0\0\0\0", 1, false)},
        {"more levels than the size has", ddsFile(16, 16, "DXT1", 6)},
        {"empty", {}},
    };
    auto wrongMagic = good;
    wrongMagic[3] = 'X';
    bad.push_back({"magic", wrongMagic});
    auto wrongSize = good;
    // Changing only the low byte of the header-size field is enough to be rejected.
    wrongSize[4] = 100;
    bad.push_back({"header size", wrongSize});
    auto zeroWidth = good;
    // Zeroes the four bytes at offset 16, the width field in the good file.
    std::memset(zeroWidth.data() + 16, 0, 4);
    bad.push_back({"zero width", zeroWidth});
    auto huge = good;
    // Byte 14 is the third byte of the height field at offset 12, so 0x10 there adds 0x100000 to
    // the height.
    huge[14] = 0x10;  // height 0x100000 and more
    bad.push_back({"absurd height", huge});
    for (const Bad& b : bad) EXPECT_FALSE(parseDds(b.bytes).has_value()) << b.what;
}

TEST(Dds, ATextureLoadsWithAllItsLevelsAndDraws) {
    // Both files hold the same bytes; only the letter case of the extension differs.
    const std::string path = (std::filesystem::temp_directory_path() / "trelm_render_test.dds").string();
    const std::string upper = (std::filesystem::temp_directory_path() / "trelm_render_test.Dds").string();
    for (const std::string& p : {path, upper}) {
        const auto bytes = ddsFile(256, 256, "DXT1", 9);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    }
    const bool ran = test::withDevice(32, 32, [&](GraphicsDisplay& d, RenderDevice& dev) {
        std::unique_ptr<Canvas> canvas = loadPicture(path, kCanvasColour | kCanvasTexture, d);
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->width(), 256);
        // The mipmap flag comes from the file's nine levels; the load flags do not ask for it.
        EXPECT_TRUE(canvas->flags() & kCanvasMipmap);
        EXPECT_EQ(canvas->getPixelFast(5, 5), 0xFF00FF00u);  // the top level, decoded
        // The compressed levels are kept with the canvas alongside the decoded top level.
        const CompressedLevels* levels = GpuTexture::compressedOf(*canvas);
        ASSERT_NE(levels, nullptr);
        EXPECT_EQ(levels->levels.size(), 9u);
        // Without the texture flag: nothing. The extension in another letter case is still DDS.
        EXPECT_EQ(loadPicture(path, 0, d), nullptr);
        EXPECT_EQ(loadPicture(upper, 0, d), nullptr);
        const std::unique_ptr<Canvas> again = loadPicture(upper, kCanvasColour | kCanvasTexture, d);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(GpuTexture::compressedOf(*again), nullptr);

        // Four vertices and two triangles, enough for one fillQuad.
        DeviceMesh* m = d.createMesh(4, 2);
        // A quad with half-size 2 at depth 5 covers the centre of the 32 x 32 display, where the
        // pixel is read.
        test::fillQuad(*m, 0, 0, 5, 2);
        test::beginFrame(dev);
        RenderState s;
        s.fx = kFxFullBright;
        s.layers[0] = {canvas.get(), nullptr, 2, 0};
        dev.setRenderState(s);
        dev.renderMesh(*m, 0, 4, 0, 2);
        dev.endScene();
        // The alpha is masked off, so only the drawn colour is compared.
        EXPECT_EQ(d.back().getPixelFast(16, 16) & 0xFFFFFFu, 0x00FF00u);
        d.freeMesh(m);
    });
    // The temporary files are removed whether or not a window was found, before any skip.
    std::remove(path.c_str());
    std::remove(upper.c_str());
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace

}  // namespace trelm
