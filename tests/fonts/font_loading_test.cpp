// Loading fonts: face names and files, metrics, styles and the glyph sheet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "fonts/font_test_support.hpp"

namespace trelm {
namespace {

using test::cellPicture;
using test::kLiberationDir;
using test::loadFont;
using test::samePixels;

// Ink in a cell picture: the rows and columns that hold any.
struct Ink {
    // Starting at INT_MAX and -1 lets a cell with no '#' keep bottom at -1, which the tests read
    // as a blank cell.
    int top = INT_MAX, bottom = -1;
};

// min keeps the first inked row in top, while bottom is overwritten by each inked row in turn, so
// rows '.', '#', '.', '#' give top 1 and bottom 3.
Ink inkRows(const std::vector<std::string>& cell) {
    Ink ink;
    for (int y = 0; y < static_cast<int>(cell.size()); ++y)
        if (cell[static_cast<std::size_t>(y)].find('#') != std::string::npos) {
            ink.top = std::min(ink.top, y);
            ink.bottom = y;
        }
    return ink;
}

TEST(FontMetrics, LiberationMonoIsFixedPitchWithTheCellHeightAskedFor) {
    // Each case is a requested cell height and the advance every printable ASCII character must
    // have at it.
    const struct {
        int height, advance;
    } cases[] = {{12, 7}, {16, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        auto font = loadFont("Liberation Mono", c.height);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->height(), c.height);
        EXPECT_EQ(font->maxWidth(), c.advance);
        EXPECT_EQ(font->firstChar(), 32);
        EXPECT_EQ(font->lastChar(), 256);
        EXPECT_EQ(font->defaultChar(), 0x81);
        for (int ch = 32; ch < 127; ++ch) EXPECT_EQ(font->cellWidth(static_cast<unsigned char>(ch)), c.advance) << ch;
        // No character is narrower than the pitch; one whose ink reaches out
        // of its advance gets a wider cell.
        for (int ch = 32; ch < 256; ++ch) EXPECT_GE(font->cellWidth(static_cast<unsigned char>(ch)), c.advance) << ch;
        // The sheet stacks whole rows of cells, so its height is a multiple of the cell height.
        EXPECT_EQ(font->sheet().height() % c.height, 0);
    }
    // At 12 pixels the fractions' ink reaches left of the pen.
    auto font = loadFont("Liberation Mono", 12);
    ASSERT_TRUE(font);
    // 0xBD measures 8 here, one pixel wider than the 7-pixel pitch checked above.
    EXPECT_EQ(font->cellWidth(0xBD), 8);
}

TEST(FontMetrics, ZeroAndNegativeHeights) {
    auto zero = loadFont("courier", 0);
    auto twelve = loadFont("courier", 12);
    ASSERT_TRUE(zero && twelve);
    // Height 0 gives the 12-pixel font, sheet and all.
    EXPECT_EQ(zero->height(), 12);
    EXPECT_TRUE(samePixels(zero->sheet(), twelve->sheet()));

    // A negative height is the em height: Liberation Mono's cell is 2320/2048 em.
    auto em12 = loadFont("courier", -12);
    ASSERT_TRUE(em12);
    // Worked through: 12 × 2320 / 2048 is about 13.6, which comes out as a 14-pixel cell.
    EXPECT_EQ(em12->height(), 14);
    EXPECT_EQ(em12->maxWidth(), 7);

    // INT_MIN has no positive counterpart in int, so it probes the em-height path at its limit.
    for (int height : {5000, -5000, 1000, INT_MAX, INT_MIN}) EXPECT_FALSE(loadFont("courier", height)) << height;
    EXPECT_TRUE(loadFont("courier", 1));
}

TEST(FontNames, CourierInAnyCaseIsLiberationMono) {
    auto reference = loadFont("Liberation Mono", 12);
    ASSERT_TRUE(reference);
    // Letter case and the ' new' suffix must not matter.
    for (const char* name : {"courier", "Courier", "COURIER", "courier new", "Courier New", "COURIER NEW"}) {
        auto font = loadFont(name, 12);
        ASSERT_TRUE(font) << name;
        EXPECT_TRUE(samePixels(font->sheet(), reference->sheet())) << name;
    }
    // Loading the regular file by path gives the same pixels, which ties these names to that file.
    auto file = loadFont(kLiberationDir + "LiberationMono-Regular.ttf", 12);
    ASSERT_TRUE(file);
    EXPECT_TRUE(samePixels(file->sheet(), reference->sheet()));
}

TEST(FontNames, OtherFamiliesResolveAndUnknownOnesGetTheDefaultFace) {
    auto sans = loadFont("Liberation Sans", 16);
    auto sansFile = loadFont(kLiberationDir + "LiberationSans-Regular.ttf", 16);
    ASSERT_TRUE(sans && sansFile);
    EXPECT_TRUE(samePixels(sans->sheet(), sansFile->sheet()));
    // Unlike the monospaced face, this one is proportional, so 'i' is narrower than 'W'.
    EXPECT_LT(sans->cellWidth('i'), sans->cellWidth('W'));

    // An unknown name, and below it an empty one, still yields a font at the height asked for.
    auto unknown = loadFont("No Such Face Anywhere", 16);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->height(), 16);
    EXPECT_TRUE(loadFont("", 16));
}

TEST(FontFiles, NamesGoThroughThePathResolver) {
    // Any letter case, either separator.
    auto exact = loadFont(kLiberationDir + "LiberationMono-Regular.ttf", 16);
    // Upper-case folders, backslashes for slashes and a mis-cased file name and extension must
    // still find the same file.
    auto folded = loadFont("/USR/share/fonts/truetype\\liberation2\\liberationmono-regular.TTF", 16);
    ASSERT_TRUE(exact && folded);
    EXPECT_TRUE(samePixels(exact->sheet(), folded->sheet()));
}

// Each test gets a scratch folder named from the process id and the test's name, so concurrent
// processes and tests do not share one; TearDown deletes it with all it holds.
class BadFontFiles : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("trelm-fonts-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The temporary ofstream closes at the end of the statement, so the file is complete before
    // its path is returned.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(BadFontFiles, GiveNoFont) {
    std::ifstream in(kLiberationDir + "LiberationSans-Regular.ttf", std::ios::binary);
    const std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Over 100000 bytes keeps real.size() - 512 - noise.size() in the garbled case from wrapping
    // round as an unsigned size.
    ASSERT_GT(real.size(), 100000u);
    // A fixed seed makes the noise the same on every run, so a failure repeats.
    std::mt19937 random(1234);
    std::string noise(65536, '\0');
    for (char& c : noise) c = static_cast<char>(random());

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.ttf", ""},
        {"noise.ttf", noise},
        {"header.ttf", real.substr(0, 12)},
        {"quarter.ttf", real.substr(0, real.size() / 4)},
        {"half.ttf", real.substr(0, real.size() / 2)},
        {"most.ttf", real.substr(0, real.size() * 9 / 10)},
        // The real table directory over garbage.
        {"garbled.ttf", real.substr(0, 512) + noise + noise.substr(0, real.size() - 512 - noise.size())},
    };
    // The loader takes a path, so each case is written to disk first; none of them may give a
    // font.
    for (const auto& c : cases) EXPECT_FALSE(loadFont(write(c.name, c.bytes), 16)) << c.name;
    // The whole file written the same way does load, so the refusals above come from the bytes.
    EXPECT_TRUE(loadFont(write("whole.ttf", real), 16));

    EXPECT_FALSE(loadFont((folder_ / "missing.ttf").string(), 16));
    EXPECT_FALSE(loadFont(folder_.string() + "/.", 16));  // a folder
}

TEST(FontStyles, BoldAndItalicUseTheFacesOwnStyles) {
    const struct {
        int style;
        const char* file;
    } cases[] = {{kFontBold, "LiberationMono-Bold.ttf"},
                 {kFontItalic, "LiberationMono-Italic.ttf"},
                 {kFontBold | kFontItalic, "LiberationMono-BoldItalic.ttf"}};
    auto regular = loadFont("courier", 16);
    ASSERT_TRUE(regular);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto styled = loadFont("courier", 16, c.style);
        // The styled file itself needs no making up.
        auto file = loadFont(kLiberationDir + c.file, 16, c.style);
        ASSERT_TRUE(styled && file);
        // Same pixels as that file and different from the regular face, so the family's styled
        // file was picked.
        EXPECT_TRUE(samePixels(styled->sheet(), file->sheet()));
        EXPECT_FALSE(samePixels(styled->sheet(), regular->sheet()));
        EXPECT_EQ(styled->height(), 16);
    }
}

TEST(FontStyles, FacesWithoutTheStyleAreEmboldenedAndSlanted) {
    const std::string upright = kLiberationDir + "LiberationMono-Regular.ttf";
    auto regular = loadFont(upright, 16);
    // The regular file has no bold or italic of its own, so these two must be made up from it.
    auto bold = loadFont(upright, 16, kFontBold);
    auto italic = loadFont(upright, 16, kFontItalic);
    ASSERT_TRUE(regular && bold && italic);

    // Emboldening widens the advance by a pixel and the strokes with it.
    for (unsigned char c : {'H', 'i', 'm', '0'}) {
        EXPECT_EQ(bold->cellWidth(c), regular->cellWidth(c) + 1) << c;
        auto count = [](const std::vector<std::string>& rows) {
            int n = 0;
            for (const auto& r : rows) n += static_cast<int>(std::count(r.begin(), r.end(), '#'));
            return n;
        };
        // Bold must cover more pixels than regular, so the strokes grew and not only the advance.
        EXPECT_GT(count(cellPicture(*bold, c)), count(cellPicture(*regular, c))) << c;
    }
    EXPECT_EQ(bold->maxWidth(), regular->maxWidth() + 1);

    // Slanting leans the upright stem of 'H' to the right going up.
    const auto h = cellPicture(*italic, 'H');
    const Ink ink = inkRows(h);
    ASSERT_LT(ink.top, ink.bottom);
    // The first '#' in the top inked row must lie further right than in the bottom one.
    EXPECT_GT(h[static_cast<std::size_t>(ink.top)].find('#'), h[static_cast<std::size_t>(ink.bottom)].find('#'));
    // The regular H, read at the same two rows, keeps its stem in one column, so the shift is the
    // slant.
    const auto straight = cellPicture(*regular, 'H');
    EXPECT_EQ(straight[static_cast<std::size_t>(ink.top)].find('#'),
              straight[static_cast<std::size_t>(ink.bottom)].find('#'));
    EXPECT_EQ(italic->height(), 16);
}

TEST(FontStyles, UnderlineRunsUnderEveryCellFromThePen) {
    auto plain = loadFont("courier", 16);
    auto underlined = loadFont("courier", 16, kFontUnderline);
    ASSERT_TRUE(plain && underlined);
    // A space has no ink of its own, as the plain check below confirms, so every '#' in its
    // underlined cell is the line.
    const auto space = cellPicture(*underlined, ' ');
    int lineRows = 0;
    for (const auto& row : space) {
        if (row.find('#') == std::string::npos) continue;
        // Each inked row must be solid across the whole cell, so neighbouring cells join into one
        // unbroken line.
        EXPECT_EQ(row, std::string(row.size(), '#'));
        ++lineRows;
    }
    EXPECT_GE(lineRows, 1);
    EXPECT_EQ(inkRows(cellPicture(*plain, ' ')).bottom, -1);
    // Below the baseline: under the ink of 'H'.
    EXPECT_GT(inkRows(space).top, inkRows(cellPicture(*plain, 'H')).bottom);
}

TEST(GlyphSheet, CellsAreLaidOutInRowsNoWiderThanTheLimit) {
    for (int limit : {640, 100, 8, 0}) {
        SCOPED_TRACE(limit);
        auto font = loadFont("Liberation Sans", 16, 0, limit);
        ASSERT_TRUE(font);
        const int h = font->height();
        int widest = 0, x = 0, y = 0;
        for (int c = 32; c < 256; ++c) {
            const TextFont::Cell& cell = font->cell(static_cast<unsigned char>(c));
            // A row breaks only when the cell would cross the limit and the row already holds a
            // cell: with limit 8 a cell 4 wide at x 5 moves down since 9 > 8, and with limit 0
            // every cell gets a row to itself.
            const bool newRow = x > 0 && x + cell.width > limit;
            if (newRow) {
                x = 0;
                y += h;
            }
            ASSERT_EQ(cell.x, x) << c;
            ASSERT_EQ(cell.y, y) << c;
            x += cell.width;
            widest = std::max(widest, x);
        }
        // The sheet is exactly as wide as its longest row and as high as the rows used.
        EXPECT_EQ(font->sheet().width(), widest);
        EXPECT_EQ(font->sheet().height(), y + h);
        // The width bound is checked only for limits of at least maxWidth(); with 8 or 0 a lone
        // cell may already be wider than the limit.
        if (limit >= font->maxWidth()) {
            EXPECT_LE(font->sheet().width(), limit);
        }
    }
}

TEST(GlyphSheet, HoldsWhiteGlyphsOnBlackWithWhiteAsItsMaskColour) {
    for (const PixelFormat& format : {PixelFormat::xrgb8888(), PixelFormat::rgb565(), PixelFormat::argb8888()}) {
        auto font = loadFont("courier", 12, 0, 640, format);
        ASSERT_TRUE(font);
        const Canvas& sheet = font->sheet();
        EXPECT_EQ(sheet.depth(), format.depth());
        // White is compared after a round trip through the format and on the colour bits alone,
        // since a 16-bit format cannot hold 0xFFFFFF exactly; in rgb565 it reads back as 0xF8FCF8.
        EXPECT_EQ(sheet.maskColor() & 0xFFFFFF, format.toArgb(format.toNative(0xFFFFFF)) & 0xFFFFFF);
        int white = 0;
        const int bpp = sheet.format().bytesPerPixel();
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x) {
                const std::uint32_t n = sheet.format().readNative(sheet.row(y) + static_cast<std::ptrdiff_t>(x) * bpp);
                // Only pure black or exactly the mask value may appear, with no shades between.
                ASSERT_TRUE(n == 0 || n == sheet.maskNative()) << x << "," << y;
                white += n != 0;
            }
        EXPECT_GT(white, 500);
    }
}

TEST(GlyphSheet, CharactersOutsideTheRangeAreTheDefaultCharacter) {
    auto font = loadFont("Liberation Sans", 16);
    ASSERT_TRUE(font);
    const TextFont::Cell& fallback = font->cell(0x81);
    // Control bytes below the first character, 32, must point at the default character's sheet
    // cell and take its width.
    for (unsigned char c : {0, 1, 9, 10, 31}) {
        EXPECT_EQ(font->cell(c).x, fallback.x);
        EXPECT_EQ(font->cell(c).y, fallback.y);
        EXPECT_EQ(font->cellWidth(c), fallback.width);
    }
    // The face's missing-glyph shape: ink, unlike a blank.
    EXPECT_NE(inkRows(cellPicture(*font, 0x81)).bottom, -1);
    // The other bytes the character set leaves unassigned show the same.
    for (unsigned char c : {0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(cellPicture(*font, c), cellPicture(*font, 0x81)) << +c;
    // Assigned high characters have their own glyphs.
    EXPECT_NE(cellPicture(*font, 0x80), cellPicture(*font, 0x81));  // the euro sign
    EXPECT_NE(cellPicture(*font, 0xE9), cellPicture(*font, 'e'));   // e acute
}

TEST(StringWidth, SumsTheCellWidths) {
    auto font = loadFont("Liberation Sans", 16);
    ASSERT_TRUE(font);
    const int H = font->cellWidth('H'), i = font->cellWidth('i'), def = font->cellWidth(0x81);
    // The string_view with an explicit length of 3 keeps the leading NUL, so all three control
    // bytes are measured as the default character.
    const struct {
        std::string_view text;
        int width;
    } cases[] = {
        {"", 0},
        {"i", i},
        {"Hi", H + i},
        {"HiHi", 2 * (H + i)},
        {std::string_view("\0\t\n", 3), 3 * def},
        {"H\x81i", H + def + i},
    };
    // Each byte adds its own cellWidth, so the empty string gives 0 and the repeated pair gives
    // twice the pair.
    for (const auto& c : cases) EXPECT_EQ(font->stringWidth(c.text), c.width) << c.text;
}

}  // namespace
}  // namespace trelm
