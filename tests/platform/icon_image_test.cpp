/*
 * Builds icon, cursor and bitmap files byte by byte and checks what decodeIconImage makes of them.
 * Dib::bytes lays out an info header, a colour table and rows. iconFile wraps finished image blobs
 * in a directory whose offsets it computes, and bitmapFile puts a file header in front. Tests then
 * patch single fields with set32 at fixed header offsets. Decoded images are expected as ARGB
 * words, one per pixel, top row first. The cases cover each pixel depth, the choice among
 * directory entries, refusal of broken headers and sizes, and a directory of 65535 entries.
 */
#include "platform/compat/icon_image.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace trelm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits little-endian, low byte first; higher bits are dropped, so put16(b,
// 0x12345) adds 0x45, 0x23.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writes 32 bits as two little-endian halves: 0x11223344 becomes the bytes 44 33 22 11.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
// Overwrites four existing bytes at `at` in the same little-endian order, so at + 4 must not pass
// b.size(). Tests use it to fill or corrupt one header field after a file is built.
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bitmap: header, colour table, rows bottom-up (each padded to 4 bytes), and
// for icons the 1-bit mask rows. `rows` and `mask` are given top-down, one
// entry per row, unpadded.
struct Dib {
    Dib(int w, int h, int depth, std::vector<std::uint32_t> colours, std::vector<Bytes> colourRows,
        std::vector<Bytes> maskRows = {})
        : width(w), height(h), bpp(depth), palette(std::move(colours)), rows(std::move(colourRows)),
          mask(std::move(maskRows)) {}

    int width, height, bpp;
    std::vector<std::uint32_t> palette;
    std::vector<Bytes> rows;
    std::vector<Bytes> mask;  // icons only; empty: no mask
    // Written as the header's compression field; 3 selects the bit-field layout used by the last
    // decoding case.
    std::uint32_t compression = 0;
    // Written as the header's first field; bytes() zero-pads the header up to this length, which
    // leaves room for the colour masks when it is 56.
    std::uint32_t headerSize = 40;

    // Writes the 40-byte info header field by field and pads it to headerSize. Then come the
    // palette as 32-bit entries, the colour rows last-first and each padded to 4 bytes, and the
    // mask rows. For an icon the stored height is doubled because it counts the colour and mask
    // halves together, so a 2x2 icon stores 4.
    Bytes bytes(bool icon) const {
        Bytes b;
        put32(b, headerSize);
        put32(b, static_cast<std::uint32_t>(width));
        put32(b, static_cast<std::uint32_t>(icon ? height * 2 : height));
        put16(b, 1);
        put16(b, static_cast<std::uint32_t>(bpp));
        put32(b, compression);
        put32(b, 0);
        put32(b, 0);
        put32(b, 0);
        put32(b, static_cast<std::uint32_t>(palette.size()));
        put32(b, 0);
        b.resize(headerSize, 0);
        for (std::uint32_t c : palette) put32(b, c);
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            Bytes r = *row;
            // Rounds each row up to a multiple of 4: a 3-byte 24-bit row and a 1-byte 8-bit row
            // both become 4 bytes.
            r.resize((r.size() + 3) / 4 * 4, 0);
            b.insert(b.end(), r.begin(), r.end());
        }
        for (auto row = mask.rbegin(); row != mask.rend(); ++row) {
            Bytes r = *row;
            // Every mask row becomes exactly 4 bytes, enough for a 1-bit mask of up to 32 pixels;
            // a longer given row would be cut.
            r.resize(4, 0);
            b.insert(b.end(), r.begin(), r.end());
        }
        return b;
    }
};

// Writes the directory header (reserved 0, type, count), then one 16-byte entry per image with its
// size and offset, then the images back to back. The first image starts right after the directory,
// at 6 + 16 * n, which is 22 for one image. Each next offset adds the previous image's size.
Bytes iconFile(const std::vector<Bytes>& images, std::uint16_t type = 1) {
    Bytes b;
    put16(b, 0);
    put16(b, type);
    put16(b, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const Bytes& image : images) {
        for (int i = 0; i < 8; ++i) b.push_back(0);  // sizes, colours, planes, depth: not trusted anyway
        put32(b, static_cast<std::uint32_t>(image.size()));
        put32(b, offset);
        offset += static_cast<std::uint32_t>(image.size());
    }
    for (const Bytes& image : images) b.insert(b.end(), image.begin(), image.end());
    return b;
}

// Puts the 14-byte file header in front of an image written without the icon's doubled height. The
// header holds 'BM', the total size, a zero reserved word pair and the pixel offset 14 + header +
// 4 per palette entry, which is 54 for a 24-bit image with no palette.
Bytes bitmapFile(const Dib& dib) {
    Bytes body = dib.bytes(false);
    Bytes b = {'B', 'M'};
    put32(b, static_cast<std::uint32_t>(14 + body.size()));
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(14 + dib.headerSize + dib.palette.size() * 4));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The optional is empty when the decoder refuses a file.
std::optional<IconImage> decode(const Bytes& b) { return decodeIconImage(b); }

// 32-bit pixels are stored blue, green, red, alpha, so the bytes 1, 2, 3, 0x80 give 0x80030201.
// Where the mask decides alpha, a set bit gives 0 and a clear bit 0xff. In the 8-bit case the
// second row's mask 0x80 turns its first pixel into 0x00445566. In the 1-bit case 0xa0 reads as
// the bits 1, 0, 1.
TEST(IconImage, DecodesEveryDepthTopRowFirst) {
    const struct {
        const char* what;
        Bytes file;
        int width, height;
        std::vector<std::uint32_t> argb;
    } cases[] = {
        {"32-bit icon with alpha",
         iconFile({Dib{2, 2, 32, {}, {{1, 2, 3, 0x80, 4, 5, 6, 0xff}, {7, 8, 9, 0, 10, 11, 12, 0x40}}}.bytes(true)}),
         2, 2, {0x80030201, 0xff060504, 0x00090807, 0x400c0b0a}},
        {"32-bit icon without alpha uses the mask",
         iconFile({Dib{2, 1, 32, {}, {{1, 2, 3, 0, 4, 5, 6, 0}}, {{0x40}}}.bytes(true)}),
         2, 1, {0xff030201, 0x00060504}},
        {"8-bit icon with a mask",
         iconFile({Dib{2, 2, 8, {0x00112233, 0x00445566}, {{0, 1}, {1, 0}}, {{0x00}, {0x80}}}.bytes(true)}),
         2, 2, {0xff112233, 0xff445566, 0x00445566, 0xff112233}},
        {"4-bit icon", iconFile({Dib{3, 1, 4, {0, 0x00ff0000, 0x0000ff00}, {{0x12, 0x00}}, {{0}}}.bytes(true)}),
         3, 1, {0xffff0000, 0xff00ff00, 0xff000000}},
        {"1-bit icon", iconFile({Dib{3, 1, 1, {0x00000000, 0x00ffffff}, {{0xa0}}, {{0}}}.bytes(true)}),
         3, 1, {0xffffffff, 0xff000000, 0xffffffff}},
        {"icon without its mask rows", iconFile({Dib{1, 1, 24, {}, {{1, 2, 3}}}.bytes(true)}), 1, 1, {0xff030201}},
        {"24-bit bitmap, bottom-up", bitmapFile(Dib{1, 2, 24, {}, {{1, 2, 3}, {4, 5, 6}}}), 1, 2,
         {0xff030201, 0xff060504}},
        {"top-down bitmap",
         [] {
             // The rows are listed bottom-up here because bytes() reverses them. The negative
             // height written next then makes the first stored row the top one.
             Dib d{1, 2, 24, {}, {{4, 5, 6}, {1, 2, 3}}};  // stored order is the file's
             Bytes b = bitmapFile(d);
             // The field at 14 + 8 is the info header's height; -2 marks the rows as stored top to
             // bottom.
             set32(b, 14 + 8, static_cast<std::uint32_t>(-2));
             return b;
         }(),
         1, 2, {0xff030201, 0xff060504}},
        {"16-bit bitmap 5-5-5", bitmapFile(Dib{1, 1, 16, {}, {{0x1f, 0x7c}}}), 1, 1, {0xffff00ff}},
        {"32-bit bitmap with bit fields",
         [] {
             Dib d{1, 1, 32, {}, {{0x11, 0x22, 0x33, 0x44}}};
             d.compression = 3;
             // A 56-byte header leaves 16 bytes after the usual 40 for the four masks written at
             // offsets 40 to 52.
             d.headerSize = 56;
             Bytes b = bitmapFile(d);
             // With red in the low byte, the pixel 0x44332211 splits into red 0x11, green 0x22,
             // blue 0x33 and alpha 0x44, which gives 0x44112233.
             set32(b, 14 + 40, 0x000000ff);  // red in the low byte
             set32(b, 14 + 44, 0x0000ff00);
             set32(b, 14 + 48, 0x00ff0000);
             set32(b, 14 + 52, 0xff000000);
             return b;
         }(),
         1, 1, {0x44112233}},
    };
    for (const auto& c : cases) {
        const std::optional<IconImage> image = decode(c.file);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->width, c.width) << c.what;
        EXPECT_EQ(image->height, c.height) << c.what;
        EXPECT_EQ(image->argb, c.argb) << c.what;
    }
}

// The 2x2 image wins over the 1x1 one although its depth is lower. Its single palette entry with
// no mask rows gives opaque 0xffabcdef. The PNG entry, a signature followed by zeros, is passed
// over, so a directory holding only that entry yields nothing.
TEST(IconImage, TakesTheLargestImageAndSkipsPng) {
    const Bytes small = Dib{1, 1, 32, {}, {{1, 1, 1, 0xff}}}.bytes(true);
    const Bytes large = Dib{2, 2, 8, {0x00abcdef}, {{0, 0}, {0, 0}}}.bytes(true);
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
    const std::optional<IconImage> image = decode(iconFile({small, png, large}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->argb[0], 0xffabcdefu);
    EXPECT_FALSE(decode(iconFile({png})));
    // Cursor files hold the same images.
    EXPECT_TRUE(decode(iconFile({small}, 2)));
}

// Each case changes one field of a good 2x2 8-bit icon. withImage patches the image, with offsets
// counted from its info header. withFile patches the finished file, with offsets counted from the
// file's start. A refusal can so be pinned on that one field.
TEST(IconImage, RefusesMalformedFiles) {
    const Dib good{2, 2, 8, {0, 0xffffff}, {{0, 1}, {1, 0}}, {{0}, {0}}};
    const Bytes image = good.bytes(true);
    const auto withImage = [&](std::function<void(Bytes&)> change) {
        Bytes b = image;
        change(b);
        return iconFile({b});
    };
    const auto withFile = [&](std::function<void(Bytes&)> change) {
        Bytes b = iconFile({image});
        change(b);
        return b;
    };
    // The image is 64 bytes: 40 of header, 8 of palette, 8 of colour rows and 8 of mask rows.
    // Cutting 9 bytes therefore drops the whole mask and one colour byte, unlike the mask-less
    // icon that decodes.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"a few bytes", {0, 0, 1}},
        {"no images", withFile([](Bytes& b) { b[4] = 0; })},
        {"wrong type", withFile([](Bytes& b) { b[2] = 3; })},
        {"directory beyond the file", withFile([](Bytes& b) { b[4] = 200; })},
        {"image beyond the file", withFile([](Bytes& b) { set32(b, 6 + 12, 0x7fffffff); })},
        {"image longer than the file", withFile([](Bytes& b) { set32(b, 6 + 8, 0xffffffff); })},
        {"cut short", withFile([](Bytes& b) { b.resize(b.size() - 9); })},  // colour rows incomplete
        {"zero width", withImage([](Bytes& b) { set32(b, 4, 0); })},
        {"negative width", withImage([](Bytes& b) { set32(b, 4, static_cast<std::uint32_t>(-2)); })},
        {"too wide", withImage([](Bytes& b) { set32(b, 4, 257); })},
        {"too high", withImage([](Bytes& b) { set32(b, 8, 2 * 257); })},
        {"height without its mask half", withImage([](Bytes& b) { set32(b, 8, 1); })},
        {"unknown depth", withImage([](Bytes& b) { b[14] = 7; })},
        {"compressed", withImage([](Bytes& b) { set32(b, 16, 1); })},
        {"too many colours", withImage([](Bytes& b) { set32(b, 32, 257); })},
        {"colour table beyond the image", withImage([](Bytes& b) { set32(b, 32, 200); })},
        {"old small header", withImage([](Bytes& b) { set32(b, 0, 12); })},
        {"header larger than the image", withImage([](Bytes& b) { set32(b, 0, 100000); })},
        {"bitmap with pixels beyond the file",
         [&] {
             // Offset 10 of the file header holds the pixel-data offset, set here far beyond the
             // 58-byte file.
             Bytes b = bitmapFile(Dib{1, 1, 24, {}, {{1, 2, 3}}});
             set32(b, 10, 0xfffffff0);
             return b;
         }()},
        {"bitmap of the smallest height",
         [&] {
             // INT_MIN has no positive counterpart in an int, so this height cannot stand for a
             // top-down image of that many rows.
             Bytes b = bitmapFile(Dib{1, 1, 24, {}, {{1, 2, 3}}});
             set32(b, 14 + 8, static_cast<std::uint32_t>(INT_MIN));
             return b;
         }()},
        {"bitmap too large", [&] {
             Bytes b = bitmapFile(Dib{1, 1, 24, {}, {{1, 2, 3}}});
             set32(b, 14 + 4, 100000);
             return b;
         }()},
    };
    // The untouched image must decode, so each refusal below comes from its own change alone.
    ASSERT_TRUE(decode(iconFile({image})));
    for (const auto& c : cases) EXPECT_FALSE(decode(c.file)) << c.what;
}

// The icon directory may name one image any number of times: only the best
// is decoded, so this stays quick.
TEST(IconImage, ManyEntriesCostOneDecoding) {
    // A 256x256 32-bit image with no mask rows is 40 + 256 * 1024 = 262184 bytes, and every row
    // byte is 0x7f.
    const Bytes image = Dib{256, 256, 32, {}, std::vector<Bytes>(256, Bytes(256 * 4, 0x7f))}.bytes(true);
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    // 65535 is the largest count the 16-bit field holds.
    put16(b, 65535);
    // Every entry points at the one image placed right after the directory, at 6 + 16 * 65535 =
    // 1048566.
    const std::uint32_t offset = 6 + 16 * 65535;
    for (int i = 0; i < 65535; ++i) {
        for (int j = 0; j < 8; ++j) b.push_back(0);
        put32(b, static_cast<std::uint32_t>(image.size()));
        put32(b, offset);
    }
    b.insert(b.end(), image.begin(), image.end());
    const std::optional<IconImage> decoded = decode(b);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 256);
}

}  // namespace
}  // namespace trelm
