// Drawing strings onto canvases.
#include <gtest/gtest.h>

#include <random>

#include "fonts/font_test_support.hpp"

namespace trelm {
namespace {

using test::loadFont;
using test::picture;
using test::samePixels;

// An opaque backdrop colour that none of the text colours here equal, so picture() can tell drawn
// pixels from untouched ones.
constexpr std::uint32_t kBackground = 0xFF336699;

// Cleared to kBackground when built; the clear colour has to be set before cls() uses it.
struct Backdrop : Canvas {
    Backdrop(int width, int height, const PixelFormat& format = PixelFormat::xrgb8888())
        : Canvas(width, height, format) {
        setClsColor(kBackground);
        cls();
    }
};

// The string drawn as the cell copies do it: the taken characters' cells
// copied with the sheet's mask onto a scratch canvas filled with the colour,
// and the scratch copied with black transparent.
void drawThroughScratch(const TextFont& font, Canvas& target, int x, int y, std::string_view text) {
    const IntRect view = target.viewport();
    const Point origin = target.origin();
    // Nothing is drawn when the string's band lies wholly above or below the viewport, or starts
    // at or past its right edge; target positions are x and y plus the origin.
    if (y + origin.y >= view.y1 || y + origin.y + font.height() <= view.y0 || x + origin.x >= view.x1) return;
    std::size_t first = 0;
    // Characters whose cells end at or left of the viewport are dropped and x is moved past them:
    // with view.x0 20, x 0 and cells 8 wide, two are dropped and the third, ending at 24, is kept
    // at x 16.
    while (first < text.size() && x + origin.x + font.cellWidth(static_cast<unsigned char>(text[first])) <= view.x0)
        x += font.cellWidth(static_cast<unsigned char>(text[first++]));
    if (first == text.size()) return;
    std::size_t end = first;
    // Characters are taken until the pen reaches the right edge, so the last one taken may stick
    // out past it.
    for (int at = x + origin.x; end < text.size() && at < view.x1;)
        at += font.cellWidth(static_cast<unsigned char>(text[end++]));
    const std::string_view taken = text.substr(first, end - first);

    const int width = font.stringWidth(taken);
    // At least one pixel wide even if the taken cells measure zero, and in the sheet's own format.
    Canvas scratch(std::max(width, 1), font.height(), font.sheet().format());
    std::uint32_t colour = target.color();
    // Black is swapped for 0x000010 because black is the transparent colour of the final copy;
    // BlackTextIsDrawnInNearBlack expects this near-black.
    if ((colour & 0xFFFFFF) == 0) colour = 0x000010;
    scratch.setColor(colour);
    scratch.rect(0, 0, width, font.height(), true);
    int at = 0;
    // Each cell lands at the running pen, so offsets on the scratch match what stringWidth
    // measures.
    for (const char ch : taken) {
        const TextFont::Cell& cell = font.cell(static_cast<unsigned char>(ch));
        scratch.blit(at, 0, font.sheet(), cell.x, cell.y, cell.width, font.height(), false);
        at += cell.width;
    }
    // Copied to the advanced x, so dropped characters leave no gap;
    // EqualsTheCellCopiesOnEveryFormat needs this to match draw() in pixels and in modification
    // count.
    target.blit(x, y, scratch, 0, 0, width, font.height(), false);
}

TEST(DrawText, HiInLiberationMonoPixelForPixel) {
    auto font = loadFont("courier", 12);
    ASSERT_TRUE(font);
    Backdrop c(30, 20);
    c.setColor(0xFFFFFF);
    font->draw(c, 5, 4, "Hi");
    // Two 7-pixel cells, 12 rows high, read from the box that starts at (5, 4).
    const std::vector<std::string> expected = {
        "..............",  //
        "..........#...",  //
        ".#...#........",  //
        ".#...#...##...",  //
        ".#...#....#...",  //
        ".#####....#...",  //
        ".#...#....#...",  //
        ".#...#....#...",  //
        ".#...#..#####.",  //
        "..............",  //
        "..............",  //
        "..............",  //
    };
    EXPECT_EQ(picture(c, {5, 4, 19, 16}, kBackground), expected);
    // Nothing outside the string's box, and the glyphs in the colour.
    const std::vector<std::string> whole = picture(c, c.bounds(), kBackground);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const bool inBox = x >= 5 && x < 5 + font->stringWidth("Hi") && y >= 4 && y < 4 + font->height();
            if (!inBox) {
                EXPECT_EQ(whole[y][x], '.') << x << "," << y;
            }
            if (whole[y][x] == '#') {
                // Set as 0xFFFFFF, the ink reads back opaque, with alpha 0xFF.
                EXPECT_EQ(c.getPixelFast(x, y), 0xFFFFFFFFu);
            }
        }
}

TEST(DrawText, HiInLiberationSansPixelForPixel) {
    auto font = loadFont("Liberation Sans", 16);
    ASSERT_TRUE(font);
    // The canvas is exactly the string's size, so the whole of it is compared.
    Backdrop c(font->stringWidth("Hi"), font->height());
    c.setColor(0xFF0000);
    font->draw(c, 0, 0, "Hi");
    const std::vector<std::string> expected = {
        "............",  //
        "............",  //
        "............",  //
        ".#.....#..#.",  //
        ".#.....#....",  //
        ".#.....#....",  //
        ".#.....#..#.",  //
        ".#######..#.",  //
        ".#.....#..#.",  //
        ".#.....#..#.",  //
        ".#.....#..#.",  //
        ".#.....#..#.",  //
        ".#.....#..#.",  //
        "............",  //
        "............",  //
        "............",  //
    };
    EXPECT_EQ(picture(c, c.bounds(), kBackground), expected);
}

TEST(DrawText, BlackTextIsDrawnInNearBlack) {
    auto font = loadFont("courier", 12);
    ASSERT_TRUE(font);
    const struct {
        const char* name;
        PixelFormat format;
        std::uint32_t drawn;
    } cases[] = {
        {"32-bit", PixelFormat::xrgb8888(), 0xFF000010},
        {"16-bit", PixelFormat::rgb565(), 0xFF000010},
        {"24-bit", PixelFormat::rgb888(), 0xFF000010},
    };
    for (const auto& k : cases) {
        Backdrop c(40, 14, k.format);
        c.setColor(0);
        font->draw(c, 0, 0, "Hi");
        int ink = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const std::uint32_t p = c.getPixelFast(x, y);
                // The background is compared as the target's format stores and reads it back.
                if (p == c.format().toArgb(c.format().toNative(kBackground))) continue;
                // Every other pixel must be the near-black 0x000010, opaque, in each of the three
                // formats.
                EXPECT_EQ(p, k.drawn) << k.name;
                ++ink;
            }
        EXPECT_GT(ink, 10) << k.name;
    }
    // Colours as the target's format reads them back.
    Backdrop c16(40, 14, PixelFormat::rgb565());
    c16.setColor(0xFFFFFF);
    font->draw(c16, 0, 0, "H");
    // rgb565 keeps 5, 6 and 5 bits, so white reads back as 0xF8, 0xFC and 0xF8; for example 0xFF
    // shifted right by 3 and back gives 0xF8. The pixel (1, 3) lies on the stem of H.
    EXPECT_EQ(c16.getPixelFast(1, 3), 0xFFF8FCF8u);
}

TEST(DrawText, ClipsToTheViewportAndAddsTheOrigin) {
    auto font = loadFont("Liberation Sans", 16);
    ASSERT_TRUE(font);
    const std::string text = "Clipped text, Wg|";
    Backdrop whole(200, 40);
    whole.setColor(0xFFFF00);
    font->draw(whole, 10, 12, text);

    // Viewports as x0, y0, x1, y1, among them one just a single pixel wide and ones cutting the
    // string on either side.
    const IntRect views[] = {{40, 15, 90, 22}, {0, 0, 200, 40}, {11, 12, 12, 28}, {60, 0, 200, 40}, {0, 0, 30, 40}};
    for (const IntRect& v : views) {
        for (const Point origin : {Point{0, 0}, Point{7, -3}}) {
            Backdrop clipped(200, 40);
            clipped.setColor(0xFFFF00);
            clipped.setViewport(v.x0, v.y0, v.width(), v.height());
            clipped.setOrigin(origin.x, origin.y);
            // Subtracting the origin from the position lands the text where the unclipped
            // reference has it, since draw() adds the origin.
            font->draw(clipped, 10 - origin.x, 12 - origin.y, text);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 200; ++x)
                    ASSERT_EQ(clipped.getPixelFast(x, y), v.contains(x, y) ? whole.getPixelFast(x, y) : kBackground)
                        << x << "," << y << " view " << v.x0 << "," << v.y0;
        }
    }
}

TEST(DrawText, NothingHappensOutsideTheViewport) {
    auto font = loadFont("courier", 12);
    ASSERT_TRUE(font);
    Backdrop c(100, 50);
    c.setViewport(20, 10, 50, 30);  // x 20..69, y 10..39
    const struct {
        int x, y;
        std::string_view text;
    } cases[] = {
        {20, 40, "below"},          // at the bottom
        {20, -2, "above"},          // ends at the top
        {70, 20, "right"},          // at the right edge
        {-30, 20, "left"},          // ends at the left edge
        {20, 20, ""},               // empty
    };
    for (const auto& k : cases) {
        const std::uint32_t before = c.modificationCount();
        font->draw(c, k.x, k.y, k.text);
        // Even the modification count must not move, so draw() may not touch the canvas for these.
        EXPECT_EQ(c.modificationCount(), before) << k.text;
    }
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(c.getPixelFast(x, y), kBackground);
    // One pixel further in draws.
    font->draw(c, -29, 20, "left");
    EXPECT_NE(c.modificationCount(), 0u);
}

TEST(DrawText, CharactersOutsideTheRangeDrawTheDefaultCharacter) {
    auto font = loadFont("Liberation Sans", 16);
    ASSERT_TRUE(font);
    Backdrop expected(100, 20), drawn(100, 20);
    font->draw(expected, 3, 2, "a\x81\x81z");
    // Tab and NUL are below 32, so they draw as 0x81; the explicit length keeps the NUL in the
    // string.
    font->draw(drawn, 3, 2, std::string_view("a\t\0z", 4));
    EXPECT_TRUE(samePixels(drawn, expected));
}

TEST(DrawText, EqualsTheCellCopiesOnEveryFormat) {
    const PixelFormat formats[] = {PixelFormat::xrgb8888(), PixelFormat::rgb565(), PixelFormat::rgb888(),
                                   PixelFormat::argb8888()};
    // Black exercises the near-black swap, and the dark colours lie close to it.
    const std::uint32_t colours[] = {0xFFFFFF, 0, 0x000004, 0x123456, 0x00FF00, 0x080808};
    std::mt19937 random(99);
    // A fixed seed makes every round repeatable; pick returns an integer from lo to hi inclusive.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (const PixelFormat& sheetFormat : {PixelFormat::xrgb8888(), PixelFormat::rgb565()}) {
        auto font = TextFont::load("Liberation Sans", 14, kFontItalic | kFontUnderline, 640, sheetFormat);
        ASSERT_TRUE(font);
        for (int round = 0; round < 200; ++round) {
            const PixelFormat& format = formats[round % 4];
            Backdrop viaCells(120, 40, format), direct(120, 40, format);
            // Random state is drawn for both canvases, then the direct one is overwritten below,
            // so both end up the same.
            for (Canvas* c : {&viaCells, &direct}) {
                // Every third round also sets the alpha bits to 0x77.
                c->setColor(colours[pick(0, 5)] | (round % 3 ? 0 : 0x77000000u));
                c->setOrigin(pick(-10, 10), pick(-10, 10));
                // Viewports may start off the canvas, run past it or be empty.
                c->setViewport(pick(-5, 60), pick(-5, 20), pick(0, 130), pick(0, 40));
                random.discard(0);
            }
            // Both canvases get the same state.
            direct.setColor(viaCells.color());
            direct.setOrigin(viaCells.origin().x, viaCells.origin().y);
            const IntRect v = viaCells.viewport();
            direct.setViewport(v.x0, v.y0, v.width(), v.height());

            std::string text;
            // Up to 20 bytes of any value, with control bytes and NUL among them.
            for (int n = pick(0, 20); n > 0; --n) text += static_cast<char>(pick(0, 255));
            const int x = pick(-60, 120), y = pick(-20, 40);
            drawThroughScratch(*font, viaCells, x, y, text);
            font->draw(direct, x, y, text);
            // Pixels and modification counts must both match the scratch-copy model.
            ASSERT_TRUE(samePixels(direct, viaCells)) << "round " << round;
            ASSERT_EQ(direct.modificationCount(), viaCells.modificationCount()) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace trelm
