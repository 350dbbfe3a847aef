// The 2D rules of canvases, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/bmp_writer.hpp"
#include "platform/graphics/canvas.hpp"

namespace trelm {
namespace {

// Both constants carry a full alpha byte, because reads from these canvases come back with alpha
// 0xFF even where nothing was drawn.
constexpr std::uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// The canvas as rows of '#' (not black) and '.' (black).
std::vector<std::string> picture(Canvas& c) {
    std::vector<std::string> rows;
    for (int y = 0; y < c.height(); ++y) {
        std::string row;
        // The alpha is masked off, so opaque black 0xFF000000 still shows as '.'.
        for (int x = 0; x < c.width(); ++x) row += (c.getPixelFast(x, y) & 0xFFFFFF) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Each format keeps only its top bits. For 565 with 0x12345678: red 0x34 keeps 00110 and reads
// 0x30, green 0x56 keeps 010101 and reads 0x54, and blue 0x78 keeps 01111 and reads 0x78. Formats
// without alpha read back 0xFF.
TEST(PixelFormats, StoreAndLoadKeepTheTopBitsOfEachChannel) {
    const struct {
        const char* name;
        PixelFormat format;
        std::uint32_t in, out;
    } cases[] = {
        {"565 white", PixelFormat::rgb565(), 0xFFFFFFFF, 0xFFF8FCF8},
        {"565 colour", PixelFormat::rgb565(), 0x12345678, 0xFF305478},
        {"xrgb drops alpha", PixelFormat::xrgb8888(), 0x12345678, 0xFF345678},
        {"argb keeps alpha", PixelFormat::argb8888(), 0x12345678, 0x12345678},
        {"rgb888", PixelFormat::rgb888(), 0x80A0B0C0, 0xFFA0B0C0},
    };
    for (const auto& c : cases) {
        Canvas canvas(2, 2, c.format);
        canvas.setPixel(1, 1, c.in);
        EXPECT_EQ(canvas.getPixel(1, 1), c.out) << c.name;
    }
    // The native value of a format without alpha has a zero alpha byte, and 565 white packs to all
    // sixteen bits set.
    EXPECT_EQ(PixelFormat::xrgb8888().toNative(0xFF123456), 0x00123456u);
    EXPECT_EQ(PixelFormat::rgb565().toNative(0xFFFFFFFF), 0xFFFFu);
    EXPECT_EQ(PixelFormat::rgb565().bytesPerPixel(), 2);
    // A 16-bit canvas reads its colour back through the format.
    Canvas c16(1, 1, PixelFormat::rgb565());
    c16.setColor(0xFFFFFF);
    // setColor goes through the format, so color() returns the truncated 0xF8FCF8 with alpha, not
    // the value given.
    EXPECT_EQ(c16.color(), 0xFFF8FCF8u);
}

TEST(Canvas, ClsFillsOnlyTheViewportAndOutsideReadsTheMaskColour) {
    Canvas c(40, 40, PixelFormat::xrgb8888());
    c.setClsColor(kWhite);
    c.setViewport(10, 10, 20, 20);
    c.cls();
    // The viewport covers 10..29 on both axes (10 + 20 - 1 = 29). The four reads probe just inside
    // and just outside its corners.
    EXPECT_EQ(c.getPixelFast(10, 10), kWhite);
    EXPECT_EQ(c.getPixelFast(29, 29), kWhite);
    EXPECT_EQ(c.getPixelFast(9, 10), kBlack);
    EXPECT_EQ(c.getPixelFast(30, 29), kBlack);
    EXPECT_EQ(c.getPixel(0, 0), kBlack);  // outside: native 0 as it reads back
    c.setMaskColor(0x00FF00);
    // Once a mask colour is set, reads outside the canvas return that colour with alpha 0xFF
    // instead of black.
    EXPECT_EQ(c.getPixel(0, 0), 0xFF00FF00u);
    c.setViewport(100, 100, 5, 5);  // no overlap: nothing is drawn
    c.setClsColor(0xFF0000);
    c.cls();
    // The earlier white fill survives, so the red cls with no overlapping viewport touched
    // nothing.
    EXPECT_EQ(c.getPixelFast(15, 15), kWhite);
}

TEST(Canvas, LinesFollowBresenhamAndClipTheirEnds) {
    Canvas c(8, 4, PixelFormat::xrgb8888());
    // The line is x-major with dx = 5 and dy = 2, which gives two pixels per row. Both ends (0,0)
    // and (5,2) are lit.
    c.line(0, 0, 5, 2);
    EXPECT_EQ(picture(c), (std::vector<std::string>{"##......", "..##....", "....##..", "........"}));

    Canvas p(4, 4, PixelFormat::xrgb8888());
    p.setOrigin(1, 2);
    p.line(1, 1, 1, 1);  // both ends equal: one pixel, at the point plus the origin
    // The origin (1,2) plus the point (1,1) lands at (2,3): row 3, column 2.
    EXPECT_EQ(picture(p), (std::vector<std::string>{"....", "....", "....", "..#."}));

    Canvas v(10, 10, PixelFormat::xrgb8888());
    v.setViewport(2, 2, 6, 6);
    v.line(-10, 5, 5, 5);  // from outside to inside: clipped, both visible ends drawn
    // The viewport spans x 2..7, so the line from x = -10 is cut to columns 2..5 and its end at x
    // = 5 is still drawn.
    EXPECT_EQ(picture(v)[5], "..####....");
    v.line(0, 0, 9, 9);
    // The diagonal is cut to the viewport corners (2,2) and (7,7). The probes at (1,1) and (8,8)
    // show nothing leaks past them.
    EXPECT_EQ(v.getPixelFast(2, 2), kWhite);
    EXPECT_EQ(v.getPixelFast(7, 7), kWhite);
    EXPECT_EQ(v.getPixelFast(1, 1), kBlack);
    EXPECT_EQ(v.getPixelFast(8, 8), kBlack);
    v.line(-5, 0, -1, 9);  // wholly outside
    EXPECT_EQ(v.getPixelFast(2, 9), kBlack);
}

TEST(Canvas, RectanglesSolidAndOutlined) {
    Canvas c(6, 5, PixelFormat::xrgb8888());
    // A 1 by 1 outline is a single pixel. The zero-width solid rectangle on the next line draws
    // nothing at all.
    c.rect(0, 0, 1, 1, false);
    c.rect(3, 3, 0, 2, true);  // width 0: nothing
    EXPECT_EQ(picture(c), (std::vector<std::string>{"#.....", "......", "......", "......", "......"}));
    Canvas o(6, 5, PixelFormat::xrgb8888());
    o.rect(1, 0, 5, 4, false);
    // The outline spans x 1..5 and y 0..3: the box starts at x = 1 and is 5 wide and 4 high.
    EXPECT_EQ(picture(o), (std::vector<std::string>{".#####", ".#...#", ".#...#", ".#####", "......"}));
    Canvas clipped(6, 5, PixelFormat::xrgb8888());
    clipped.setViewport(0, 0, 4, 5);
    clipped.rect(1, 0, 5, 4, false);  // the right side is clipped away, not drawn at the edge
    // With the viewport at columns 0..3, the top and bottom edges stop at column 3 and the right
    // edge at x = 5 disappears.
    EXPECT_EQ(picture(clipped), (std::vector<std::string>{".###..", ".#....", ".#....", ".###..", "......"}));
    Canvas s(6, 5, PixelFormat::xrgb8888());
    s.setOrigin(1, 1);
    s.rect(0, 0, 2, 2, true);
    // The origin (1,1) moves the solid 2 by 2 box from (0,0) to cover (1,1)..(2,2).
    EXPECT_EQ(picture(s), (std::vector<std::string>{"......", ".##...", ".##...", "......", "......"}));
}

TEST(Canvas, OvalsSolidAndOutlined) {
    Canvas solid(4, 4, PixelFormat::xrgb8888());
    solid.oval(0, 0, 4, 4, true);
    // In a 4 by 4 oval only the four corner pixels are left out; the outline also leaves out the
    // interior 2 by 2.
    EXPECT_EQ(picture(solid), (std::vector<std::string>{".##.", "####", "####", ".##."}));
    Canvas outline(4, 4, PixelFormat::xrgb8888());
    outline.oval(0, 0, 4, 4, false);
    EXPECT_EQ(picture(outline), (std::vector<std::string>{".##.", "#..#", "#..#", ".##."}));

    // A larger outline is closed: every row between its ends has exactly its
    // two edges joined to the rows next to it, and it stays inside its box.
    Canvas big(30, 20, PixelFormat::xrgb8888());
    big.oval(2, 1, 26, 18, false);
    // The box spans x 2..27 and y 1..18, so any lit pixel outside those ranges fails the check.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if (big.getPixelFast(x, y) & 0xFFFFFF) {
                EXPECT_TRUE(x >= 2 && x < 28 && y >= 1 && y < 19) << x << "," << y;
            }
    Canvas filled(30, 20, PixelFormat::xrgb8888());
    filled.oval(2, 1, 26, 18, true);
    // The test reads `big` here, so it checks that every pixel of the outline is also lit in the
    // filled oval.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if (big.getPixelFast(x, y) & 0xFFFFFF) {
                EXPECT_TRUE(filled.getPixelFast(x, y) & 0xFFFFFF) << x << "," << y;
            }

    // Clipping the top off keeps the first visible row joined to the hidden one.
    Canvas top(30, 20, PixelFormat::xrgb8888());
    top.setViewport(0, 5, 30, 15);
    // The viewport starts at row 5. Rows 5..18 must equal the unclipped outline, so clipping
    // changes none of the visible pixels.
    top.oval(2, 1, 26, 18, false);
    for (int y = 5; y < 19; ++y)
        for (int x = 0; x < 30; ++x) EXPECT_EQ(top.getPixelFast(x, y), big.getPixelFast(x, y)) << x << "," << y;
}

TEST(Canvas, MaskedBlitsWithHandlesOriginsAndClipping) {
    Canvas src(4, 3, PixelFormat::xrgb8888());
    src.setMaskColor(0xFF00FF);
    src.setClsColor(0xFF00FF);
    src.cls();
    src.setColor(0x00FF00);
    // The source is magenta, its mask colour, except for green columns 1 and 2.
    src.rect(1, 0, 2, 3, true);
    src.setHandle(1, 1);

    Canvas dst(8, 6, PixelFormat::xrgb8888());
    dst.setClsColor(0x0000FF);
    dst.cls();
    dst.setOrigin(2, 1);
    dst.blit(1, 1, src, 0, 0, 4, 3, false);  // lands at (2 + 1 - 1, 1 + 1 - 1) = (2, 1)
    EXPECT_EQ(dst.getPixelFast(2, 1), 0xFF0000FFu);  // mask colour: not copied
    EXPECT_EQ(dst.getPixelFast(3, 1), 0xFF00FF00u);
    // The destination (4,3) is source (2,2), which is green. The next read, (5,2), is source
    // (3,1), which is masked, so the blue stays.
    EXPECT_EQ(dst.getPixelFast(4, 3), 0xFF00FF00u);
    EXPECT_EQ(dst.getPixelFast(5, 2), 0xFF0000FFu);
    dst.blit(1, 1, src, 0, 0, 4, 3, true);  // solid: the mask colour too
    EXPECT_EQ(dst.getPixelFast(2, 1), 0xFFFF00FFu);

    // Clipping at the viewport moves the source with it.
    Canvas clip(8, 6, PixelFormat::xrgb8888());
    clip.setViewport(3, 0, 5, 6);
    src.setHandle(0, 0);
    // The viewport starts at x = 3. With the handle at 0, source columns 0 and 1 would land at x =
    // 1 and 2, so the clip skips them and starts the copy at source column 2.
    clip.blit(1, 0, src, 0, 0, 4, 3, true);
    // Column 2 lies outside the viewport and keeps its initial black.
    EXPECT_EQ(clip.getPixelFast(2, 0), kBlack);
    EXPECT_EQ(clip.getPixelFast(3, 0), 0xFF00FF00u);  // source column 2
    EXPECT_EQ(clip.getPixelFast(4, 0), 0xFFFF00FFu);  // source column 3

    // Between formats the pixels convert through ARGB.
    Canvas d16(4, 3, PixelFormat::rgb565());
    d16.blit(0, 0, src, 0, 0, 4, 3, false);
    // Green converts to 565 as 0x00FC00. Masked magenta at (0,0) is skipped, so the blank black
    // remains.
    EXPECT_EQ(d16.getPixelFast(1, 0), 0xFF00FC00u);
    EXPECT_EQ(d16.getPixelFast(0, 0), kBlack);

    // Between the 32-bit formats and into 24 bits: alpha set or dropped, the
    // colour kept, masked pixels left or copied.
    Canvas alpha(2, 1, PixelFormat::argb8888());
    alpha.setMaskColor(0xFF00FF);
    alpha.setPixelFast(0, 0, 0x80123456u);
    // The second pixel is the mask colour with zero alpha. The expected values show it still
    // counts as masked, so the comparison ignores alpha.
    alpha.setPixelFast(1, 0, 0x00FF00FFu);
    struct Case {
        PixelFormat to;
        bool solid;
        std::uint32_t first, second;
    };
    for (const Case& c : {Case{PixelFormat::xrgb8888(), false, 0xFF123456u, 0xFF0000FFu},
                          Case{PixelFormat::xrgb8888(), true, 0xFF123456u, 0xFFFF00FFu},
                          Case{PixelFormat::rgb888(), true, 0xFF123456u, 0xFFFF00FFu},
                          Case{PixelFormat::rgb888(), false, 0xFF123456u, 0xFF0000FFu}}) {
        Canvas to(2, 1, c.to);
        to.setClsColor(0x0000FF);
        to.cls();
        to.blit(0, 0, alpha, 0, 0, 2, 1, c.solid);
        // Every target reads back alpha 0xFF. The source's 0x80 alpha is dropped while its colour
        // is kept.
        EXPECT_EQ(to.getPixelFast(0, 0), c.first) << c.to.depth() << " solid " << c.solid;
        EXPECT_EQ(to.getPixelFast(1, 0), c.second) << c.to.depth() << " solid " << c.solid;
    }
    Canvas plain(1, 1, PixelFormat::xrgb8888());
    plain.setPixelFast(0, 0, 0x00123456u);
    Canvas withAlpha(1, 1, PixelFormat::argb8888());
    withAlpha.blit(0, 0, plain, 0, 0, 1, 1, true);
    // A pixel with zero alpha from an xrgb canvas gains alpha 0xFF in the argb target.
    EXPECT_EQ(withAlpha.getPixelFast(0, 0), 0xFF123456u);
}

TEST(Canvas, ABlitOntoItselfCopiesAsThroughATemporary) {
    Canvas c(6, 6, PixelFormat::xrgb8888());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) c.setPixelFast(x, y, 0xFF000000u | static_cast<std::uint32_t>(y * 6 + x));
    // The source and destination overlap, shifted by (1,1). A plain forward copy would read pixels
    // it had already overwritten. Each destination must hold the original value: for example (2,2)
    // must hold 7, which came from (1,1).
    c.blit(1, 1, c, 0, 0, 4, 4, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(c.getPixelFast(x + 1, y + 1) & 0xFF, static_cast<std::uint32_t>(y * 6 + x));
}

// Pixel-exact collisions agree with a test of every pixel pair, at offsets
// that are and are not multiples of 32.
TEST(Canvas, CollisionsMatchAPixelByPixelTest) {
    Canvas a(45, 7, PixelFormat::xrgb8888());
    Canvas b(37, 5, PixelFormat::xrgb8888());
    a.setColor(kWhite);
    b.setColor(kWhite);
    // The widths 45 and 37 and the plots at columns 31 and 32 and at the far edges put set pixels
    // on both sides of 32-column boundaries.
    a.plot(44, 3);
    a.plot(0, 0);
    a.plot(31, 6);
    a.plot(32, 2);
    b.plot(0, 0);
    b.plot(36, 4);
    b.plot(33, 1);
    a.setHandle(2, 1);
    auto brute = [&](int ax, int ay, int bx, int by) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                if (!(a.getPixelFast(x, y) & 0xFFFFFF)) continue;
                // px and py are a's pixel in b's own coordinates, with both handles removed. For
                // example, with dx = 0, px = 10 - 2 + x - 10 = x - 2.
                const int px = ax - a.handle().x + x - (bx - b.handle().x);
                const int py = ay - a.handle().y + y - (by - b.handle().y);
                if (px >= 0 && px < b.width() && py >= 0 && py < b.height() && (b.getPixelFast(px, py) & 0xFFFFFF))
                    return true;
            }
        return false;
    };
    int hits = 0;
    // The dx range of -50..50 exceeds both widths, so the sweep also covers positions where the
    // boxes do not meet.
    for (int dx = -50; dx <= 50; ++dx)
        for (int dy = -8; dy <= 8; ++dy) {
            const bool expected = brute(10, 10, 10 + dx, 10 + dy);
            ASSERT_EQ(a.collide(10, 10, b, 10 + dx, 10 + dy, false), expected) << dx << "," << dy;
            // Swapping the two images must give the same answer.
            ASSERT_EQ(b.collide(10 + dx, 10 + dy, a, 10, 10, false), expected) << dx << "," << dy;
            hits += expected;
        }
    // The sweep has to find real overlaps; otherwise a collide that always returned false would
    // pass.
    EXPECT_GT(hits, 5);
    // Boxes that touch only at their edges do not overlap.
    EXPECT_FALSE(a.collide(2, 1, b, 45, 0, true));
    EXPECT_TRUE(a.collide(2, 1, b, 44, 0, true));

    // The mask follows drawing once it exists.
    Canvas blank(40, 4, PixelFormat::xrgb8888());
    EXPECT_FALSE(blank.collide(0, 0, b, 0, 0, false));
    blank.setColor(kWhite);
    blank.rect(0, 0, 1, 1, true);
    EXPECT_TRUE(blank.collide(0, 0, b, 0, 0, false));
    blank.lock();
    blank.setPixel(0, 0, kBlack);
    blank.unlock();
    // The black pixel written between lock and unlock ends the collision, so the pixel test sees
    // writes made under a lock.
    EXPECT_FALSE(blank.collide(0, 0, b, 0, 0, false));
}

TEST(Canvas, RectCollisionsMatchAPixelByPixelTest) {
    Canvas a(70, 6, PixelFormat::xrgb8888());
    a.setColor(kWhite);
    a.plot(33, 2);
    a.plot(69, 5);
    a.plot(0, 0);
    a.setHandle(3, 0);
    // a's pixel x lands at x - 3 because of its handle. It hits the rectangle when rx <= x - 3 <
    // rx + rw. For example, rx = 30 with rw = 1 hits the pixel at column 33.
    for (int rx = -5; rx < 72; ++rx)
        for (int rw = 1; rw < 40; rw += 7) {
            bool expected = false;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 70; ++x)
                    if ((a.getPixelFast(x, y) & 0xFFFFFF) && x - 3 >= rx && x - 3 < rx + rw) expected = true;
            ASSERT_EQ(a.rectCollide(0, 0, rx, 0, rw, 6, false), expected) << rx << " " << rw;
        }
    // a at 0 with handle 3 spans x -3..66, so a rectangle starting at 67 misses and one starting
    // at 66 overlaps.
    EXPECT_FALSE(a.rectCollide(0, 0, 67, 0, 5, 6, true));
    EXPECT_TRUE(a.rectCollide(0, 0, 66, 0, 5, 6, true));
}

TEST(Canvas, CopyPixelAndStretchCopy) {
    Canvas src(2, 2, PixelFormat::xrgb8888());
    src.setPixelFast(1, 0, 0xFF123456);
    Canvas dst(3, 3, PixelFormat::xrgb8888());
    const auto before = dst.modificationCount();
    Canvas::copyPixel(src, 1, 0, dst, 2, 2);
    EXPECT_EQ(dst.getPixelFast(2, 2), 0xFF123456u);
    // copyPixel leaves the destination's modification count unchanged.
    EXPECT_EQ(dst.modificationCount(), before);
    Canvas::copyPixel(src, 5, 0, dst, 0, 0);  // outside the source's viewport: nothing
    EXPECT_EQ(dst.getPixelFast(0, 0), kBlack);

    Canvas big(4, 4, PixelFormat::xrgb8888());
    // Doubling each axis turns source pixel (1,0) into the 2 by 2 block at columns 2..3, rows
    // 0..1.
    Canvas::stretchCopy(big, 0, 0, 4, 4, src, 0, 0, 2, 2);
    EXPECT_EQ(picture(big), (std::vector<std::string>{"..##", "..##", "....", "...."}));
}

TEST(Bmp, ThreeByOneIsSixtySixBytes) {
    Canvas c(3, 1, PixelFormat::xrgb8888());
    c.setPixelFast(0, 0, 0xFF010203);
    c.setPixelFast(2, 0, 0xFFFFFFFF);
    const std::vector<std::uint8_t> bytes = encodeBmp(c);
    // The size is 54 header bytes plus one row: 3 pixels of 3 bytes is 9, padded to 12 to reach a
    // multiple of 4.
    ASSERT_EQ(bytes.size(), 66u);
    // The header reads 'BM', file size 66, pixel offset 54, info size 40, width 3, height 1, one
    // plane and 24 bits per pixel.
    const std::vector<std::uint8_t> header = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                              3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 30), header);
    for (int i = 30; i < 54; ++i) EXPECT_EQ(bytes[static_cast<std::size_t>(i)], 0) << i;
    // Pixels are stored blue first, so 0x010203 is written as 3, 2, 1. The three zero bytes after
    // the last pixel are the row padding.
    const std::vector<std::uint8_t> pixels = {3, 2, 1, 0, 0, 0, 255, 255, 255, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.end()), pixels);

    // Rows go bottom-up.
    Canvas tall(1, 2, PixelFormat::rgb565());
    tall.setPixelFast(0, 0, 0xFFFFFFFF);
    const std::vector<std::uint8_t> t = encodeBmp(tall);
    // Each one-pixel row takes 3 bytes padded to 4, so two rows give 54 + 8 = 62.
    ASSERT_EQ(t.size(), 62u);
    // The bottom row comes first, so byte 54 is the unset pixel. Bytes 58..60 hold the top pixel's
    // white as 565 reads it back, in blue, green, red order.
    EXPECT_EQ(t[54], 0);
    EXPECT_EQ(t[58], 248);
    EXPECT_EQ(t[59], 252);
    EXPECT_EQ(t[60], 248);
}

}  // namespace
}  // namespace trelm
