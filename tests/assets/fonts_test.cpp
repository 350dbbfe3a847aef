// The game's fonts as the game loads them: the menus' character atlas (a
// texture) and the bitmap fonts (an image and its cell descriptor).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "assets_test_support.hpp"
#include "menu_atlas.hpp"
#include "pixel_grid.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

using test::PixelGrid;

using test::kMenuAtlasRows;

struct CellInk {
    bool any = false;      // some coverage at all
    bool letter = false;   // light, mostly opaque pixels: the glyph, not only its ring
    int rightmost = -1;    // the letter's last column
};

CellInk inkOf(const PixelGrid& atlas, int row, int column) {
    CellInk ink;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int px = column * 16 + x, py = row * 16 + y;
            if (atlas.alpha(px, py) > 0) ink.any = true;
            if (atlas.alpha(px, py) > 160 && atlas.green(px, py) > 160) {
                ink.letter = true;
                ink.rightmost = std::max(ink.rightmost, x);
            }
        }
    return ink;
}

TEST(GameFonts, TheMenuAtlasHasEveryCharacterInItsCellAndNothingElse) {
    const bool ran = test::withScene(64, 64, [] {
        const std::int32_t texture = LoadTexture(test::gameDataPath("menufont.png"), 51);
        ASSERT_NE(texture, 0);
        ASSERT_EQ(TextureWidth(texture), 256);
        ASSERT_EQ(TextureHeight(texture), 256);
        const PixelGrid atlas = test::readTexture(texture);
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                const std::string cells = row < static_cast<int>(std::size(kMenuAtlasRows)) ? kMenuAtlasRows[row] : "";
                const bool expected = column < static_cast<int>(cells.size()) && cells[column] != ' ';
                const CellInk ink = inkOf(atlas, row, column);
                if (!expected) {
                    EXPECT_FALSE(ink.any) << "cell " << row << "," << column << " should be empty";
                    continue;
                }
                EXPECT_TRUE(ink.letter) << "no glyph in cell " << row << "," << column;
                // The menus step the pen by 0.8 of a cell: wider letters would overlap.
                EXPECT_LT(ink.rightmost, 13) << "cell " << row << "," << column;
            }
        FreeTexture(texture);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// The descriptor as the game reads it: mask colour, then x, y, width, height
// of each code from the blank on, the blank's x being the first value.
struct FontCells {
    std::array<std::uint8_t, 3> mask{};
    std::array<std::array<std::int32_t, 4>, 256> cell{};  // x, y, width, height
    int lastCode = 0;
    bool trailing = false;  // bytes left after the last whole cell
};

FontCells readDescriptor(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FontCells font;
    std::size_t at = 0;
    auto readInt = [&](std::int32_t& v) {
        if (at + 4 > bytes.size()) return false;
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
        v = static_cast<std::int32_t>(u);
        at += 4;
        return true;
    };
    if (bytes.size() < 3) return font;
    for (int i = 0; i < 3; ++i) font.mask[i] = static_cast<std::uint8_t>(bytes[i]);
    at = 3;
    std::int32_t first = 0;
    if (!readInt(first) || first == -1) return font;  // the optional block is not written
    font.cell[32][0] = first;
    for (int code = 32; code <= 255; ++code) {
        const int from = code == 32 ? 1 : 0;
        bool whole = true;
        for (int field = from; field < 4 && whole; ++field) whole = readInt(font.cell[code][field]);
        if (!whole) break;
        font.lastCode = code;
    }
    font.trailing = at != bytes.size();
    return font;
}

bool printable(int code) { return (code > 32 && code < 127) || (code > 160 && code != 0xAD); }

struct BitmapFontCase {
    const char* name;
    int minLine, maxLine;  // the height of "X" at 640 x 480
    bool gold;             // the highlight font
};

TEST(GameFonts, BitmapFontsDescribeEveryCodeInsideTheirImage) {
    const BitmapFontCase cases[] = {
        {"txtGame", 16, 18, false},
        {"txtGame2", 16, 18, true},
        {"txtsmall", 11, 12, false},
    };
    for (const BitmapFontCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FontCells font = readDescriptor(test::gameDataPath(std::string(c.name) + ".ftd"));
        ASSERT_EQ(font.lastCode, 255);
        EXPECT_FALSE(font.trailing);
        EXPECT_GE(font.cell['X'][3], c.minLine);
        EXPECT_LE(font.cell['X'][3], c.maxLine);
        const std::uint32_t mask = 0xFF000000u | font.mask[0] << 16 | font.mask[1] << 8 | font.mask[2];
        const bool ran = test::withScene(64, 64, [&] {
            const std::int32_t image = LoadImage(test::gameDataPath(std::string(c.name) + ".bmp"));
            ASSERT_NE(image, 0);
            const PixelGrid pixels = test::readImage(image);
            int brightest = 0, brightestX = 0, brightestY = 0;
            for (int code = 32; code <= 255; ++code) {
                const auto& [x, y, w, h] = font.cell[code];
                ASSERT_TRUE(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= pixels.width && y + h <= pixels.height)
                    << "code " << code << " lies outside the image";
                int ink = 0;
                for (int py = y; py < y + h; ++py)
                    for (int px = x; px < x + w; ++px) {
                        if ((pixels.at(px, py) | 0xFF000000u) == mask) continue;
                        ++ink;
                        const int level = pixels.red(px, py) + pixels.green(px, py) + pixels.blue(px, py);
                        if (level > brightest) brightest = level, brightestX = px, brightestY = py;
                    }
                if (printable(code)) {
                    EXPECT_GT(w, 0) << "code " << code;
                    EXPECT_GT(ink, 0) << "code " << code << " has no glyph";
                }
                if (code == 32) {
                    EXPECT_GT(w, 0);
                    EXPECT_EQ(ink, 0) << "the blank is not blank";
                }
            }
            // The fonts differ by colour: white for everyone, gold for the player to play.
            const int r = pixels.red(brightestX, brightestY), g = pixels.green(brightestX, brightestY),
                      b = pixels.blue(brightestX, brightestY);
            if (c.gold) {
                EXPECT_TRUE(r > 200 && g > 150 && b < 180) << r << "," << g << "," << b;
            } else {
                EXPECT_TRUE(r > 230 && g > 230 && b > 230) << r << "," << g << "," << b;
            }
            FreeImage(image);
        });
        if (!ran) GTEST_SKIP() << "no window";
    }
}

}  // namespace
}  // namespace trelm
