// The in-match display: bitmap fonts (descriptor, widths, layout, drawing),
// the console's lines, the score tables and the screenshots' numbering.
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/assets_test_support.hpp"
#include "display/bitmap_font.hpp"
#include "display/bmp_input.hpp"
#include "display/console.hpp"
#include "display/ingamegui.hpp"
#include "display/screenshot.hpp"
#include "game_test_support.hpp"
#include "synthetic_input.hpp"
#include "render/image_compare.hpp"
#include "scene/scene_run.hpp"

namespace kamiro {
namespace {

using test::tap;

using test::GameFolder;
using test::inGame;

// A glyph's rectangle in the font picture, in the order the descriptor stores it: left, top,
// width, height, all in picture pixels.
struct Cell {
    int x = 0, y = 0, w = 0, h = 0;
};

// Appends v as four bytes, lowest first, so 3 becomes 3, 0, 0, 0 and -1, through the unsigned
// cast, becomes four 255 bytes.
void putInt(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// A descriptor with cells for codes 32..lastcode, as our data folder writes
// them; with `optional`, the block introduced by -1 comes first.
std::vector<std::uint8_t> descriptor(int lastcode, const std::function<Cell(int)>& cell, bool optional = false) {
    // The first three bytes are the mask colour, read back as maskred, maskgreen and maskblue;
    // 255, 0, 255 is magenta.
    std::vector<std::uint8_t> out{255, 0, 255};
    // The block is the marker -1, a name length of 3, the three name bytes and sixteen more bytes,
    // all of which the reader has to step over before the cells, as the scaled-values test checks.
    if (optional) {
        putInt(out, -1);
        putInt(out, 3);
        out.insert(out.end(), {'a', 'b', 'c'});
        out.insert(out.end(), 16, 7);
    }
    // Each code takes sixteen bytes, so lastcode 122 gives 91 cells and 3 + 91 * 16 = 1459 bytes
    // in all.
    for (int code = 32; code <= lastcode; ++code) {
        const Cell c = cell(code);
        for (int v : {c.x, c.y, c.w, c.h}) putInt(out, v);
    }
    return out;
}

// Letters 10 wide, the blank 5, everything 12 high, cells side by side.
Cell evenCell(int code) { return {code * 10, 3, code == 32 ? 5 : 10, 12}; }

// Reads the even descriptor at scale 1; a failed read is reported, but the test goes on with
// whatever font d holds.
bmpfont evenFont(int lastcode = 255) {
    bmpfontdescriptor d;
    EXPECT_TRUE(readbmpfontdescriptor(descriptor(lastcode, evenCell), 1, d));
    return d.font;
}

TEST(BitmapFontDescriptor, GroupsAfterCode122AreThereOnlyWhenTheFileGoesOn) {
    struct Case {
        int lastcode;
        int ext1, ext2;
    };
    // ext1 stands for codes 123..126 and ext2 for 127..255: a file ending at 122 has neither, 124
    // or 126 only the first, 200 or 255 both, so a group counts as soon as the file reaches into
    // it.
    for (const Case c : {Case{122, 0, 0}, Case{126, 1, 0}, Case{255, 1, 1}, Case{124, 1, 0}, Case{200, 1, 1}}) {
        SCOPED_TRACE(c.lastcode);
        bmpfontdescriptor d;
        ASSERT_TRUE(readbmpfontdescriptor(descriptor(c.lastcode, evenCell), 1, d));
        EXPECT_EQ(d.font.ext1, c.ext1);
        EXPECT_EQ(d.font.ext2, c.ext2);
        EXPECT_EQ(d.maskred, 255);
        EXPECT_EQ(d.maskgreen, 0);
        EXPECT_EQ(d.maskblue, 255);
        // Codes the file holds have their cells; the rest of a group draws nothing.
        for (int code = 123; code <= 255; ++code) {
            // Held codes get evenCell's width of 10; codes past lastcode keep width 0 even inside
            // a group that is present.
            const bool held = code <= c.lastcode;
            EXPECT_EQ(d.font.width[static_cast<std::size_t>(code)], held ? 10 : 0) << code;
        }
        EXPECT_EQ(bmpdraws(d.font, '{'), c.lastcode >= 123);
        // Code 200 lies in the second group. In the width below, 'A' always adds 10, '{' adds 10
        // once ext1 is set, code 200 only when the file holds it, and code 1, below 32, nothing:
        // lastcode 126 gives 20, 255 gives 30.
        EXPECT_EQ(bmpdraws(d.font, 200), c.lastcode >= 127);
        // Only the codes the font draws count.
        EXPECT_EQ(bmpstringwidth(d.font, std::string("A{\xC8\x01")),
                  10 + (c.ext1 ? 10 : 0) + (c.ext2 && c.lastcode >= 200 ? 10 : 0));
    }
}

TEST(BitmapFontDescriptor, TheOptionalBlockIsSkippedAndScaledValuesAreRounded) {
    bmpfontdescriptor d;
    // Cells sit at x equal to the code except the blank at 9, all 5 wide and 7 high, so at scale
    // 1.5 every value lands on a half: width 7.5 and height 10.5 become 8 and 11, halves going up.
    const auto cell = [](int code) { return Cell{code == 32 ? 9 : code, 3, 5, 7}; };
    ASSERT_TRUE(readbmpfontdescriptor(descriptor(122, cell, true), 1.5f, d));
    EXPECT_EQ(d.font.x[32], 14);  // 13.5
    EXPECT_EQ(d.font.y[32], 5);   // 4.5
    EXPECT_EQ(d.font.width[65], 8);
    EXPECT_EQ(d.font.height[65], 11);
    EXPECT_EQ(d.font.x[65], 98);  // 97.5
}

TEST(BitmapFontDescriptor, AFileEndingBeforeCode122OrAMalformedBlockIsRefused) {
    std::vector<std::uint8_t> full = descriptor(122, evenCell);
    // Refused in turn: nothing at all, a mask cut short, a full file missing its last byte, and a
    // file whose cells stop after code 71 (40 cells of 16 bytes).
    std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {255, 0},
        std::vector<std::uint8_t>(full.begin(), full.end() - 1),
        std::vector<std::uint8_t>(full.begin(), full.begin() + 3 + 16 * 40),
    };
    // A -1 block whose name length is far beyond the bytes that follow.
    std::vector<std::uint8_t> hugeName{0, 0, 0};
    putInt(hugeName, -1);
    putInt(hugeName, 0x7FFFFFF0);
    bad.push_back(hugeName);
    // A -1 block with a negative name length.
    std::vector<std::uint8_t> negativeName{0, 0, 0};
    putInt(negativeName, -1);
    putInt(negativeName, -5);
    bad.push_back(negativeName);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        bmpfontdescriptor d;
        EXPECT_FALSE(readbmpfontdescriptor(bad[i], 1, d)) << i;
    }
}

TEST(BitmapFontLayout, LinesBreakAtCode13AndWrapAtBlanks) {
    // Letters 10 wide and the blank 5, so line widths are easy to count.
    const bmpfont font = evenFont();
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        int wrap;
        Lines lines;
    };
    // Wrap 0 means no wrapping; code 13 breaks a line whatever the width, and empty text still
    // gives one empty line.
    const Case cases[] = {
        {"aaa bbb ccc", 0, {"aaa bbb ccc"}},
        {"aaa bbb ccc", 65, {"aaa bbb", "ccc"}},  // "aaa bbb" is exactly 65 wide
        {"aaa bbb ccc", 64, {"aaa", "bbb", "ccc"}},
        {"aaaaaaaaaa b", 50, {"aaaaaaaaaa", "b"}},  // a word wider than the width stays whole
        {"aa\rbb", 0, {"aa", "bb"}},
        {"aa bb\rcc dd ee", 55, {"aa bb", "cc dd", "ee"}},
        {"", 30, {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bmplines(font, c.text, c.wrap), c.lines) << c.text << " / " << c.wrap;
    }
    // The height is the lines times the height of "X"; a font that never loaded draws nothing.
    const int handle = addbmpfont(font);
    // The wrapped text makes three lines of 12 pixels, so the call returns 36, the height drawn.
    EXPECT_EQ(bmptext(handle, 0, 0, "aa bb\rcc dd ee", 1, 1, 55), 36);
    // Handle 0 is no font: no height and no width.
    EXPECT_EQ(bmptext(0, 0, 0, "aa", 0, 0, 0), 0);
    EXPECT_EQ(bmpstringwidth(0, "aa"), 0);
    freebmpfont(handle);
}

TEST(Console, ALongMessageIsSplitIntoTheLongestPiecesThatFit) {
    // A fresh Game so the console starts empty; the font is added to it here and freed at the end.
    game() = Game{};
    Game& g = game();
    g.msgfont = addbmpfont(evenFont());
    g.conwidth = 64;  // room for 60 pixels: six letters
    consoleaddmsg("first");
    consoleaddmsg("abcdefghijklmno");
    // The console keeps twenty lines, newest in slot 19; only four have been added, so slot 15 is
    // still empty.
    EXPECT_EQ(g.conmessages[15], "");
    EXPECT_EQ(g.conmessages[16], "first");
    EXPECT_EQ(g.conmessages[17], "abcdef");
    EXPECT_EQ(g.conmessages[18], "ghijkl");
    EXPECT_EQ(g.conmessages[19], "mno");
    // Three letters, a blank and two letters are 30 + 5 + 20 = 55 pixels, within the 60 available.
    consoleaddmsg("abc de");  // 55 wide: one line
    EXPECT_EQ(g.conmessages[19], "abc de");
    EXPECT_EQ(g.conmessages[18], "mno");
    // More lines than the console keeps: the oldest go.
    for (int i = 0; i < 25; ++i) consoleaddmsg(std::to_string(i));
    // Messages 0 to 24 push everything up; of the last twenty only 5 to 24 remain, with 5 in slot
    // 0.
    EXPECT_EQ(g.conmessages[0], "5");
    EXPECT_EQ(g.conmessages[19], "24");
    // A console narrower than one letter still moves on, a letter a line.
    g.conwidth = 8;
    // Each letter gets its own slot, 17 to 19, although none fits in 8 pixels.
    consoleaddmsg("xyz");
    EXPECT_EQ(g.conmessages[17], "x");
    EXPECT_EQ(g.conmessages[19], "z");
    freebmpfont(g.msgfont);
}

TEST(Console, ScrollingStaysBetween4And20AndClearingEmptiesAndResets) {
    game() = Game{};
    Game& g = game();
    // Scrolling up lowers constart, and thirty calls run it into its floor of 4; scrolling down
    // raises it, up to 20.
    for (int i = 0; i < 30; ++i) consolescrollup();
    EXPECT_EQ(g.constart, 4);
    consolescrolldown();
    EXPECT_EQ(g.constart, 5);
    for (int i = 0; i < 30; ++i) consolescrolldown();
    EXPECT_EQ(g.constart, 20);
    g.conmessages[3] = "x";
    g.constart = 9;
    // Clearing empties every message and puts constart back at 20 from wherever it was.
    consoleclear();
    EXPECT_EQ(g.constart, 20);
    EXPECT_EQ(g.conmessages[3], "");
}

// In the table that is not final, a player with state -1 is given a score of 500, which sends them
// to the end of the ascending order; with a drawn order or the final table scores are left alone.
// Equal scores keep slot order: 7 and 7 in slots 2 and 4 give 2 before 4.
TEST(ScoreTable, FinalTableDescendsOrderTableAscendsWithPlayersOffTheFieldLast) {
    struct Case {
        bool finaltable;
        std::vector<int> scores, states;
        std::string order;  // slot numbers of the rows
        std::vector<int> after;
        bool drawn = false;  // an order drawn at random: nobody is on the field
    };
    const Case cases[] = {
        {true, {3, 7, 5, 7}, {3, 3, 3, 3}, "2431", {3, 7, 5, 7}},
        {false, {300, 120, 45, 120}, {3, 3, 3, 3}, "3241", {300, 120, 45, 120}},
        {false, {10, 0, 20, 0}, {3, -1, 3, -1}, "1324", {10, 500, 20, 500}},
        // The final table shows the real scores, even of a player not on the field.
        {true, {4, 0, 9, 2}, {3, -1, 3, 3}, "3142", {4, 0, 9, 2}},
        // A drawn order keeps the values drawn.
        {false, {150, 30, 99, 187}, {-1, -1, -1, -1}, "2314", {150, 30, 99, 187}, true},
    };
    for (const Case& c : cases) {
        game() = Game{};
        Game& g = game();
        // Slots 1..4 point into playerRecords, which owns the players; slot 0 stays unused.
        for (int i = 1; i <= 4; ++i) {
            g.playerRecords.push_back(std::make_unique<tplayerball>());
            g.players[static_cast<std::size_t>(i)] = g.playerRecords.back().get();
            g.players[static_cast<std::size_t>(i)]->score = c.scores[static_cast<std::size_t>(i - 1)];
            g.players[static_cast<std::size_t>(i)]->state = c.states[static_cast<std::size_t>(i - 1)];
        }
        g.orderdrawn = c.drawn;
        sortplacar(c.finaltable);
        std::string order;
        // Turns placar's rows 1..4 back into slot numbers by pointer, so "2431" means row 1 holds
        // slot 2.
        for (int row = 1; row <= 4; ++row)
            for (int i = 1; i <= 4; ++i)
                if (g.placar[static_cast<std::size_t>(row)] == g.players[static_cast<std::size_t>(i)])
                    order += std::to_string(i);
        EXPECT_EQ(order, c.order);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(g.players[static_cast<std::size_t>(i)]->score, c.after[static_cast<std::size_t>(i - 1)]);
    }
}

TEST(Screenshots, TheLastNumberIsTheHighestShotInTheFolder) {
    GameFolder empty;
    inGame(empty, [&] {
        // A number already held is not kept: with no shots at all the search comes back to 0, and
        // the shots folder is made.
        game().lastshot = 7;
        getlastshot();
        EXPECT_EQ(game().lastshot, 0);
    });
    EXPECT_TRUE(std::filesystem::is_directory(empty.path() + "shots"));

    GameFolder folder;
    std::filesystem::create_directories(folder.path() + "shots/SHOT99");
    // Only SHOT3 and shot12 count, case not mattering; other40 has the wrong start, SHOTx no
    // number, and SHOT99 is a folder with no .bmp ending, so the highest is 12.
    for (const char* name : {"shots/SHOT3.bmp", "shots/shot12.BMP", "shots/other40.bmp", "shots/SHOTx.bmp"})
        folder.write(name, "x");
    inGame(folder, [&] {
        getlastshot();
        EXPECT_EQ(game().lastshot, 12);
    });
}

// ---- drawing ----

constexpr std::uint32_t kWhite = 0xFFFFFF;

// A picture whose cell at x 8 (code 'A') and x 16 (code '{') is white over
// the magenta mask, with descriptors that end after code 122 or go on.
void writeTestFont(const GameFolder& folder) {
    // A 32 by 16 picture, magenta all over, then white from x 8 to x 23: the cells at 8 and 16 are
    // white and every other code's cell, at x 0 and 4 wide, is all mask.
    const int image = trelm::CreateImage(32, 16);
    trelm::SetBuffer(trelm::ImageBuffer(image));
    trelm::Color(255, 0, 255);
    trelm::Rect(0, 0, 32, 16, 1);
    trelm::Color(255, 255, 255);
    trelm::Rect(8, 0, 16, 16, 1);
    // The same picture serves both fonts; only their descriptors differ.
    trelm::SaveImage(image, folder.path() + "short.bmp");
    trelm::SaveImage(image, folder.path() + "long.bmp");
    trelm::FreeImage(image);
    // Drawing goes back to the back buffer, which the tests read.
    trelm::SetBuffer(trelm::BackBuffer());
    const auto cell = [](int code) {
        if (code == 'A') return Cell{8, 0, 8, 16};
        if (code == '{') return Cell{16, 0, 8, 16};
        return Cell{0, 0, 4, 16};
    };
    const auto bytes = [](const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); };
    folder.write("short.ftd", bytes(descriptor(122, cell)));
    // short ends at code 122, so '{' is not in that font; long reaches 126.
    folder.write("long.ftd", bytes(descriptor(126, cell)));
}

TEST(BitmapFontDrawing, CellsAreDrawnMaskedCentredAndOnlyForCodesTheFontHas) {
    GameFolder folder;
    trelm::test::withScene(200, 150, [&] {
        game() = Game{};
        game().inipath = game().appdir = folder.path();
        writeTestFont(folder);
        // Arguments after the name are 0 and the scale 1; a failed load returns 0.
        const int shortFont = loadbmpfont("short", 0, 1);
        const int longFont = loadbmpfont("long", 0, 1);
        ASSERT_NE(shortFont, 0);
        ASSERT_NE(longFont, 0);
        EXPECT_EQ(loadbmpfont("missing", 0, 1), 0);
        // A picture whose descriptor stops inside the letters is no font.
        std::filesystem::copy_file(folder.path() + "short.bmp", folder.path() + "broken.bmp");
        const std::string shortBytes = folder.read("short.ftd");
        // Half the descriptor ends inside the letters' cells.
        folder.write("broken.ftd", shortBytes.substr(0, shortBytes.size() / 2));
        EXPECT_EQ(loadbmpfont("broken", 0, 1), 0);
        trelm::ClsColor(0, 0, 0);
        trelm::Cls();
        // "{" in a font ending at 122 is skipped: nothing drawn, no advance.
        EXPECT_EQ(bmptext(shortFont, 10, 10, "{A"), 16);
        // In the long font the brace and the A are each 8 wide. Both calls return 16, the height
        // of one line, not a width.
        EXPECT_EQ(bmptext(longFont, 10, 40, "{A"), 16);
        // Centred on x 100 and y 100: 16 wide and 16 high.
        bmptext(longFont, 100, 100, "AA", 1, 1);
        // The mask colour is transparent.
        bmptext(longFont, 50, 70, " ");
        trelm::LockBuffer(trelm::BackBuffer());
        const auto at = [](int x, int y) { return trelm::test::pixelAt(x, y); };
        // At y 12 the short font put its A at x 10..17 and nothing after; at y 42 the long font's
        // brace fills 10..17 and its A 18..25.
        EXPECT_EQ(at(10, 12), kWhite);  // the A right at the start
        EXPECT_EQ(at(18, 12), 0u);
        EXPECT_EQ(at(10, 42), kWhite);  // the brace
        EXPECT_EQ(at(18, 42), kWhite);  // then the A
        // "AA" is 16 by 16 centred on 100, 100, so it covers 92..107 both ways and one pixel
        // beyond on each side stays black.
        EXPECT_EQ(at(92, 92), kWhite);
        EXPECT_EQ(at(107, 107), kWhite);
        EXPECT_EQ(at(91, 100), 0u);
        EXPECT_EQ(at(108, 100), 0u);
        EXPECT_EQ(at(100, 91), 0u);
        EXPECT_EQ(at(100, 108), 0u);
        // The blank's cell is all magenta, so nothing shows where it was drawn.
        EXPECT_EQ(at(51, 71), 0u);
        trelm::UnlockBuffer(trelm::BackBuffer());
        freebmpfont(shortFont);
        freebmpfont(longFont);
    });
}

TEST(BitmapFontDrawing, AScaledFontKeepsItsCellsInProportion) {
    GameFolder folder;
    trelm::test::withScene(200, 150, [&] {
        game() = Game{};
        game().inipath = game().appdir = folder.path();
        writeTestFont(folder);
        // Scale 2 doubles each cell to 16 by 32, so "A{" measures 32 and the A drawn at 0, 0
        // covers x 0..15, y 0..31; the returned 32 is its height.
        const int font = loadbmpfont("long", 0, 2);
        ASSERT_NE(font, 0);
        EXPECT_EQ(bmpstringwidth(font, "A{"), 32);
        trelm::Cls();
        EXPECT_EQ(bmptext(font, 0, 0, "A"), 32);
        trelm::LockBuffer(trelm::BackBuffer());
        EXPECT_EQ(trelm::test::pixelAt(1, 1), kWhite);
        EXPECT_EQ(trelm::test::pixelAt(15, 31), kWhite);
        EXPECT_EQ(trelm::test::pixelAt(16, 10), 0u);
        trelm::UnlockBuffer(trelm::BackBuffer());
        freebmpfont(font);
    });
}

// Whether anything but the background was drawn inside the rectangle.
bool drawnIn(int x0, int y0, int x1, int y1, std::uint32_t background) {
    // The buffer is locked for pixel reads; the scan covers x0..x1-1 and y0..y1-1 and stops at the
    // first pixel that differs from background.
    trelm::LockBuffer(trelm::BackBuffer());
    bool drawn = false;
    for (int y = y0; y < y1 && !drawn; ++y)
        for (int x = x0; x < x1 && !drawn; ++x) drawn = trelm::test::pixelAt(x, y) != background;
    trelm::UnlockBuffer(trelm::BackBuffer());
    return drawn;
}

void saveFrame(const std::string& name) {
    // Frames go under the build folder as PNG for a person to look at; nothing here compares them.
    const std::string folder = trelm::test::binaryDir() + "/tests/render-output";
    std::filesystem::create_directories(folder);
    trelm::test::savePng(folder + "/" + name + ".png", trelm::test::renderedFrame());
}

TEST(InGameGui, CornersConsoleHitsAndTablesOverThePlainScene) {
    trelm::test::withScene(640, 480, [&] {
        game() = Game{};
        Game& g = game();
        g.inipath = g.appdir = trelm::test::gameDataDir() + "/";
        // consoleinit loads the message font and sets the console's size from the data folder; the
        // checks below rely on it, with 16-pixel lines and a width of 629.
        consoleinit();
        g.gamefont = loadbmpfont("txtGame", 0, g.conscale);
        g.gamefont2 = loadbmpfont("txtGame2", 0, g.conscale);
        ASSERT_NE(g.msgfont, 0);
        ASSERT_NE(g.gamefont, 0);
        ASSERT_NE(g.gamefont2, 0);
        EXPECT_EQ(g.confontheight, 16);
        EXPECT_EQ(g.conwidth, 629);
        // Index 0 stays empty and 1..149 hold numbered text, so whichever message the display
        // looks up has something to draw.
        g.pmsg.assign(150, "");
        for (int i = 1; i < 150; ++i) g.pmsg[static_cast<std::size_t>(i)] = "Message " + std::to_string(i);
        const char* names[] = {"Ana", "Bruno", "Carla", "Davi"};
        for (int i = 1; i <= 4; ++i) {
            g.playerRecords.push_back(std::make_unique<tplayerball>());
            tplayerball& p = *g.playerRecords.back();
            g.players[static_cast<std::size_t>(i)] = &p;
            p.name = names[i - 1];
            p.score = i * 3;
            p.state = TurnIdle;
            p.plays = 1;
        }
        g.curplayer = 2;
        g.gamemode = VariantKnock;
        g.tecos = 3;
        g.showtecos = 1;
        // The same colour as the ClsColor below, as one packed value, so drawnIn can tell drawn
        // pixels from the cleared screen.
        const std::uint32_t background = 0x285A28;
        trelm::ClsColor(0x28, 0x5A, 0x28);

        trelm::Cls();
        ingamegui();
        saveFrame("ingamegui-corners");
        EXPECT_TRUE(drawnIn(4, 4, 60, 30, background));        // player 1's name
        EXPECT_TRUE(drawnIn(560, 4, 637, 30, background));     // player 2's name, right-aligned
        EXPECT_TRUE(drawnIn(4, 384, 60, 440, background));     // player 3
        EXPECT_TRUE(drawnIn(10, 160, 200, 180, background));   // the hits of the turn
        EXPECT_FALSE(drawnIn(200, 60, 440, 140, background));  // no table

        // With the console showing, its frame is drawn along the top and the corner names are left
        // out.
        g.convisible = 1;
        for (int i = 0; i < 6; ++i)
            consoleaddmsg("<Ana> console line " + std::to_string(i) + " with some words to read");
        trelm::Cls();
        ingamegui();
        saveFrame("ingamegui-console");
        EXPECT_TRUE(drawnIn(1, 1, 639, 4, background));      // the frame
        EXPECT_FALSE(drawnIn(4, 384, 60, 440, background));  // corners hidden while it shows

        g.convisible = 0;
        // nomoreballs brings up the final table, sorted by descending score, so player 4 with 12
        // points takes row 1.
        g.nomoreballs = 1;
        trelm::Cls();
        ingamegui();
        saveFrame("ingamegui-final");
        EXPECT_EQ(g.placar[1], g.players[4]);
        EXPECT_TRUE(drawnIn(200, 150, 440, 280, background));  // the rows at 5L..8L
        EXPECT_FALSE(drawnIn(4, 384, 60, 440, background));

        freebmpfont(g.gamefont);
        freebmpfont(g.gamefont2);
        freebmpfont(g.msgfont);
    });
}

std::vector<std::string>& sentLines() {
    // A function-local static, so the hook lambda, which captures nothing, can still record what
    // is sent.
    static std::vector<std::string> lines;
    return lines;
}

TEST(Console, InANetworkGameMOpensTheChatLineEnterSendsItEscapeDropsIt) {
    trelm::test::withScene(320, 240, [&] {
        game() = Game{};
        Game& g = game();
        g.msgfont = addbmpfont(evenFont());
        g.gametype = HostedGame;
        sentLines().clear();
        // Every line the console sends lands in sentLines instead of going to the network.
        setConsoleSendHook([](const std::string& line) { sentLines().push_back(line); });

        tap(SDL_SCANCODE_M);
        consoleinput();
        // In a hosted game M opens the chat line.
        EXPECT_EQ(g.coninput, 1);
        for (const SDL_Scancode c :
             {SDL_SCANCODE_H, SDL_SCANCODE_M, SDL_SCANCODE_X, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_GRAVE})
            tap(c);
        consoleinput();
        // The M typed after opening is text, x is taken back by backspace, and the grave key joins
        // the line.
        EXPECT_EQ(g.context, "hm`");
        EXPECT_EQ(g.convisible, 0);  // the grave key was typed, not obeyed
        tap(SDL_SCANCODE_RETURN);
        consoleinput();
        // Enter hands the line to the send hook once, then closes and empties it.
        EXPECT_EQ(sentLines(), std::vector<std::string>{"hm`"});
        EXPECT_EQ(g.coninput, 0);
        EXPECT_EQ(g.context, "");
        consoleinput();  // the M typed into the line does not open it again
        EXPECT_EQ(g.coninput, 0);

        // A second line, dropped by Escape, reaches no hook: the sent list stays at one.
        tap(SDL_SCANCODE_M);
        consoleinput();
        tap(SDL_SCANCODE_A);
        consoleinput();
        tap(SDL_SCANCODE_ESCAPE);
        consoleinput();
        EXPECT_EQ(g.coninput, 0);
        EXPECT_EQ(sentLines().size(), 1u);

        // Outside the chat line the grave key shows the console, and Up scrolls it one line, from
        // 20 to 19.
        tap(SDL_SCANCODE_GRAVE);
        consoleinput();
        EXPECT_EQ(g.convisible, 1);
        tap(SDL_SCANCODE_UP);
        consoleinput();
        EXPECT_EQ(g.constart, 19);

        // A local game has no chat.
        g.gametype = LocalGame;
        tap(SDL_SCANCODE_M);
        consoleinput();
        EXPECT_EQ(g.coninput, 0);

        // The line keeps at most `maxlen` characters.
        trelm::FlushKeys();
        // Leftover keys were flushed, so bmpinput sees only a, b and c, of which the limit of 2
        // keeps "ab".
        for (const SDL_Scancode c : {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C}) tap(c);
        EXPECT_EQ(bmpinput(g.msgfont, 0, 0, ">> ", "", 2), "ab");
        // The hook is reset so later tests send nowhere.
        setConsoleSendHook(nullptr);
        freebmpfont(g.msgfont);
    });
}

TEST(InGameGui, AScreenshotIsTheNextNumber) {
    GameFolder folder;
    trelm::test::withScene(160, 120, [&] {
        game() = Game{};
        game().inipath = game().appdir = folder.path();
        // getlastshot makes the shots folder; lastshot is then set to 4, so screenshot writes
        // SHOT5.bmp and moves lastshot on to 5.
        getlastshot();
        game().lastshot = 4;
        screenshot();
        EXPECT_EQ(game().lastshot, 5);
    });
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "shots/SHOT5.bmp"));
}

}  // namespace
}  // namespace kamiro
