// The menu toolkit on a 3D display: texts cut from the atlas, the hover test,
// rebuilding and freeing items, text entry, raw textures, the message box and
// one rendered menu frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "effects_test_support.hpp"
#include "engine3d/world.hpp"
#include "game_test_support.hpp"
#include "synthetic_input.hpp"
#include "profile.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "menus/message_box.hpp"
#include "menus/raw_textures.hpp"
#include "menus/text_entry.hpp"
#include "trelm/data.hpp"

namespace kamiro {
namespace {

using test::tap;
using test::moveMouse;
using test::pushButton;

using test::inEffectsScene;

// Tolerance for positions in menu units; 1e-5 is far below one pixel, which is 1/160 = 0.00625 of
// a unit here.
constexpr float kTolerance = 1e-5f;

// The toolkit in a fresh state over a scene of 320 x 240: a pixel is 1/160 of
// a menu unit. The pointer is 0.05 wide.
bool inMenus(const std::function<void()>& body) {
    // The result says whether the scene could run at all; each test turns false into a skip for
    // want of a display.
    return inEffectsScene([&] {
        // A fresh toolkit, so no text or image left by an earlier test changes ids, hovering or
        // counts.
        gui() = Gui{};
        loadGameLibraries();  // the pointer's focus check asks the system
        game().frametimer = trelm::CreateTimer(45);
        initgui(0.05f);
        body();
        // Freed after the body so each test leaves no menu items; a body that calls freegui itself
        // must call initgui again before it returns.
        freegui();
        trelm::FreeTimer(game().frametimer);
    });
}

// Counts every entity in the world's hierarchy; the tests compare it before and after to show that
// freed items leave none behind.
int entityCount() {
    int n = 0;
    trelm::e3d::world().forEachInHierarchy([&](trelm::e3d::Entity&) { ++n; });
    return n;
}

std::size_t textureCount() { return trelm::e3d::world().textures.size(); }

// The x of each character quad's left edge, in characters (one charwidth).
std::vector<float> quadLefts(const ttext& t) {
    std::vector<float> lefts;
    const int surface = trelm::GetSurface(t.mesh, 1);
    for (int v = 0; v < trelm::CountVertices(surface); v += 4)
        lefts.push_back(trelm::VertexX(surface, v) / t.charwidth);
    return lefts;
}

// Letter sizes double: 0.03 x 0.04 gives a 0.06 x 0.08 cell. The first quad starts half a
// character left of the pen. For "a b": -0.5, then +0.8 for 'a' and +0.5 for the blank puts 'b' at
// 0.8. textwidth counts every character at a full cell, blanks and unknown ones included.
TEST(MenuText, PenAdvancesHalfACharacterAfterABlankAndFourFifthsOtherwise) {
    struct Case {
        std::string text;
        std::vector<float> lefts;  // pen positions minus half a character
    };
    const std::vector<Case> cases = {
        {"ab", {-0.5f, 0.3f}},
        {"a b", {-0.5f, 0.8f}},
        {"  a", {0.5f}},
        {"a~b", {-0.5f, 1.1f}},  // a character the atlas lacks draws nothing but moves the pen
        {"", {}},
    };
    const bool ran = inMenus([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE("\"" + c.text + "\"");
            // An empty text builds no quads, so it can be checked through the same loop as the
            // others.
            const ttext& t = text3d(create3dtext(0.1f, 0.2f, 0.03f, 0.04f, c.text, 0, 1));
            EXPECT_FLOAT_EQ(t.charwidth, 0.06f);
            EXPECT_FLOAT_EQ(t.charheight, 0.08f);
            EXPECT_NEAR(t.textwidth, 0.06f * static_cast<float>(c.text.size()), kTolerance);
            const std::vector<float> lefts = quadLefts(t);
            ASSERT_EQ(lefts.size(), c.lefts.size());
            for (std::size_t i = 0; i < lefts.size(); ++i) EXPECT_NEAR(lefts[i], c.lefts[i], kTolerance) << i;
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// No display is needed here: menufontcell only maps a byte to its cell. Rows hold 16 cells, so
// 'Z', which is 'A' + 25, lands in row 2, column 9.
TEST(MenuText, CharactersComeFromTheirAtlasCells) {
    struct Case {
        unsigned char code;
        int row, column;  // -1: no cell
    };
    const Case cases[] = {
        {'0', 0, 0},   {'9', 0, 9},   {'A', 1, 0},   {'P', 1, 15},  {'Z', 2, 9},  {'a', 3, 0},
        {'z', 4, 9},   {0xC7, 5, 0},  {0xE3, 5, 3},  {0xFC, 5, 15}, {'!', 6, 0}, {'.', 6, 15},
        {0xC2, 7, 0},  {'\\', 7, 9},  {0xF3, 7, 13}, {0xFF, 7, 14}, {0xCA, 8, 1}, {0x80, 8, 5},
        {0xE8, 9, 0},  {0xD9, 10, 3}, {' ', -1, -1}, {'~', -1, -1}, {0, -1, -1}, {0xE4, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        int row = -1, column = -1;
        // The return value says whether the byte has a cell; row and column are checked only when
        // it has one.
        EXPECT_EQ(menufontcell(c.code, row, column), c.row >= 0);
        if (c.row < 0) continue;
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}

// A cell is 1/16 of the atlas each way. The right edge is pulled in by 0.0001, the top pushed down
// by 0.0001 and the bottom raised by 0.00001. For '!' (row 6, column 0) u runs 0..1/16 and v runs
// 6/16..7/16.
TEST(MenuText, QuadsCarryTheCellsTextureCoordinates) {
    struct Case {
        std::string text;
        float u0, u1, v0, v1;
    };
    const Case cases[] = {
        // a with tilde (Windows-1252) sits in row 5, column 3; letters end a hair short
        {"\xE3", 3.0f / 16, 4.0f / 16 - 0.0001f, 5.0f / 16 + 0.0001f, 6.0f / 16 - 0.00001f},
        {"!", 0, 1.0f / 16, 6.0f / 16 + 0.0001f, 7.0f / 16 - 0.00001f},
    };
    const bool ran = inMenus([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const ttext& t = text3d(create3dtext(0, 0, 0.05f, 0.05f, c.text, 0, 1));
            const int s = trelm::GetSurface(t.mesh, 1);
            ASSERT_EQ(trelm::CountVertices(s), 4);
            ASSERT_EQ(trelm::CountTriangles(s), 2);
            // Vertices 0 and 2 are the left corners and 1 and 3 the right ones; 0 and 1 are the
            // top and 2 and 3 the bottom.
            EXPECT_NEAR(trelm::VertexU(s, 0), c.u0, 1e-6f);
            EXPECT_NEAR(trelm::VertexU(s, 1), c.u1, 1e-6f);
            EXPECT_NEAR(trelm::VertexU(s, 2), c.u0, 1e-6f);
            EXPECT_NEAR(trelm::VertexU(s, 3), c.u1, 1e-6f);
            EXPECT_NEAR(trelm::VertexV(s, 0), c.v0, 1e-6f);
            EXPECT_NEAR(trelm::VertexV(s, 1), c.v0, 1e-6f);
            EXPECT_NEAR(trelm::VertexV(s, 2), c.v1, 1e-6f);
            EXPECT_NEAR(trelm::VertexV(s, 3), c.v1, 1e-6f);
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(MenuGui, ATextIsHoveredOnlyWithThePointerInsideItsBox) {
    // "MENU" at (0.5, 0.4), 0.05 letters: the pointer's tip must lie in
    // 0.45..0.85 (pixels 72..136) and its y in 0.4..0.5 (pixels 64..80).
    struct Case {
        int x, y;
        int hovered;
    };
    const Case cases[] = {
        {100, 70, 1}, {72, 64, 1}, {135, 80, 1},  // inside, at the corners
        {71, 70, 0},  {137, 70, 0},               // left, right
        {100, 63, 0}, {100, 81, 0},               // above, below
    };
    const bool ran = inMenus([&] {
        const int id = create3dtext(0.5f, 0.4f, 0.05f, 0.05f, "MENU", 0, 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
            // The hover state is only brought up to date by updategui, so each case moves the
            // pointer and then updates before it reads hovered.
            moveMouse(c.x, c.y);
            updategui();
            // The toolkit's pointer is the pixel position divided by 160, e.g. pixel 72 gives
            // 0.45.
            EXPECT_NEAR(gui().guimouse.x, static_cast<float>(c.x) / 160, kTolerance);
            EXPECT_NEAR(gui().guimouse.y, static_cast<float>(c.y) / 160, kTolerance);
            EXPECT_EQ(text3d(id).hovered, c.hovered);
        }
        moveMouse(100, 70);
        // The pointer stays inside the box, so only the hiding can clear hovered; showing the text
        // again brings it back.
        hide3dtext(id);
        updategui();
        EXPECT_EQ(text3d(id).hovered, 0) << "a hidden text is not clickable";
        EXPECT_FALSE(trelm::e3d::world().find(text3d(id).mesh)->visible);
        show3dtext(id);
        updategui();
        EXPECT_EQ(text3d(id).hovered, 1);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(MenuGui, ALabelsBoxEndsWhereTheNextTextOnItsRowBegins) {
    // "Sound effects" at (0.2, 0.5) in 0.05 letters reaches 0.15 + 13 x 0.1
    // = 1.45 by two letter widths a character; its value starts at 1.0.
    struct Case {
        std::string value;
        float valueY;
        float labelRight;  // where the label's box ends
    };
    const Case cases[] = {
        {"070%", 0.5f, 0.95f},   // the value's letters start half a letter left of it
        {"070%", 0.53f, 0.95f},  // a value lower on the row cuts it too
        {"070%", 0.6f, 1.45f},   // a text on the next row does not
        {"", 0.5f, 1.45f},       // nor an empty field: the label takes its clicks
    };
    const bool ran = inMenus([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE("\"" + c.value + "\" at " + std::to_string(c.valueY));
            const int label = create3dtext(0.2f, 0.5f, 0.05f, 0.05f, "Sound effects", 0, 1);
            const int value = create3dtext(1.0f, c.valueY, 0.05f, 0.05f, c.value, 0, 1);
            const MenuBox box = textclickbox(text3d(label));
            // The box starts half a letter before x: 0.2 - 0.5 x 0.1 = 0.15.
            EXPECT_NEAR(box.left, 0.15f, kTolerance);
            EXPECT_NEAR(box.right, c.labelRight, kTolerance);
            EXPECT_NEAR(textclickbox(text3d(value)).left, 0.95f, kTolerance) << "the value's box begins at its first letter";
            // Hiding the value takes it out of the cut, so the label's box stretches back to its
            // full 1.45.
            hide3dtext(value);
            EXPECT_NEAR(textclickbox(text3d(label)).right, 1.45f, kTolerance) << "a hidden value leaves the box whole";
            // Both texts are freed so the next case starts with only its own two texts on the row.
            free3dtext(value);
            free3dtext(label);
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// Letter size 0.05 makes a character 0.1 wide and 0.1 tall, so the box is scaled by 0.1 and runs
// from y 0.2 to 0.3. For " >" the blank moves the pen from -0.5 to 0.0, and '>' spans 0.0..0.8.
TEST(MenuGui, TheDrawnBoxSpansTheDrawnLetters) {
    struct Case {
        std::string text;
        float left, right;  // in letters (charwidth) from the text's x
    };
    const Case cases[] = {
        {"ab", -0.5f, 1.1f},   // two steps of 0.8 from the first cell's start
        {" >", 0.0f, 0.8f},    // a leading blank draws nothing
        {"a ", -0.5f, 0.3f},   // nor a trailing one
        {"  ", -0.5f, -0.5f},  // blanks alone: nothing drawn
    };
    const bool ran = inMenus([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE("\"" + c.text + "\"");
            const ttext& t = text3d(create3dtext(0.5f, 0.2f, 0.05f, 0.05f, c.text, 0, 1));
            const MenuBox box = textdrawnbox(t);
            EXPECT_NEAR(box.left, 0.5f + c.left * 0.1f, kTolerance);
            EXPECT_NEAR(box.right, 0.5f + c.right * 0.1f, kTolerance);
            EXPECT_NEAR(box.top, 0.2f, kTolerance);
            EXPECT_NEAR(box.bottom, 0.3f, kTolerance);
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(MenuLoop, AClickActsOnTheTextUnderThePointerWhenItIsRead) {
    // The pointer's move and the button can come in the same frame, after the
    // frame took the pointer's place: the click is where the pointer is then.
    const bool ran = inMenus([] {
        // "ONE" spans x 0.05..0.35 and y 0.1..0.2. "TWO" spans the same x and y 0.5..0.6.
        const int first = create3dtext(0.1f, 0.1f, 0.05f, 0.05f, "ONE", 0, 1);
        const int second = create3dtext(0.1f, 0.5f, 0.05f, 0.05f, "TWO", 0, 1);
        moveMouse(20, 20);
        // A first frame leaves the pointer at (0.125, 0.125), over "ONE".
        menuframe();
        EXPECT_EQ(hoveredtext(), first);
        // Pixel (20, 84) is (0.125, 0.525), inside "TWO". The click must be taken there, not at
        // the place where the last frame saw the pointer.
        moveMouse(20, 84);
        pushButton(true, 20, 84);
        pushButton(false, 20, 84);
        trelm::Flip();  // the frame's end takes the events in
        EXPECT_EQ(clickedtext(), second);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// The camera is moved and turned so the test shows that items follow it. Reading the sprites back
// in camera space cancels that pose.
TEST(MenuGui, ItemsArePlacedInFrontOfTheCameraEachOneNearer) {
    const bool ran = inMenus([] {
        const int camera = game().camera;
        trelm::PositionEntity(camera, 10, 20, 30);
        trelm::RotateEntity(camera, 0, 90, 0);
        const int back = create3dimage2(0, 0, 1, 1, 0, 1);
        const int front = create3dimage2(0.5f, 0.25f, 0.1f, 0.1f, 0, 1);
        updategui();
        // Back into the camera's space: (screenleft + x, screentop - y, 1 + zoffset).
        const auto local = [&](int id) {
            trelm::TFormPoint(0, 0, 0, image3d(id).sprite, camera);
            return std::vector<float>{trelm::TFormedX(), trelm::TFormedY(), trelm::TFormedZ()};
        };
        const std::vector<float> b = local(back), f = local(front);
        // With a 320-wide view the left edge is -1 and the top 0.75 (240/320). The front image at
        // (0.5, 0.25) lands at -1 + 0.5 = -0.5 and 0.75 - 0.25 = 0.5.
        EXPECT_NEAR(b[0], -1, 1e-4f);
        EXPECT_NEAR(b[1], 0.75f, 1e-4f);
        EXPECT_NEAR(f[0], -0.5f, 1e-4f);
        EXPECT_NEAR(f[1], 0.5f, 1e-4f);
        // Each new item lowers zoffset by 0.0001, so the second one sits nearer the camera than
        // the first and draws over it.
        EXPECT_NEAR(b[2], 1 - 0.0001f, 1e-5f);
        EXPECT_NEAR(f[2], 1 - 0.0002f, 1e-5f);
        EXPECT_NEAR(game().zoffset, -0.0002f, 1e-7f);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(MenuGui, Change3dtextRebuildsTheMeshAndFreeguiLeavesNothingBehind) {
    const bool ran = inMenus([] {
        // The toolkit is freed first, so the baseline counts hold no pointer or other toolkit
        // item.
        freegui();
        const int entities = entityCount();
        const std::size_t textures = textureCount();

        initgui(0.05f);
        setguimousetexture("mouse.tga", 50);
        loadmenufont(50);
        const int font = gui().menufont;
        const int id = create3dtext(0.2f, 0.3f, 0.05f, 0.05f, "abc", font, 1);
        const int old = text3d(id).mesh;
        // "longer" has 6 characters: 6 x 4 = 24 vertices, and a width of 6 x 0.1 = 0.6.
        change3dtext(id, "longer");
        const ttext& t = text3d(id);
        EXPECT_NE(t.mesh, old);
        EXPECT_EQ(t.text, "longer");
        EXPECT_EQ(trelm::CountVertices(trelm::GetSurface(t.mesh, 1)), 24);
        EXPECT_NEAR(t.textwidth, 0.6f, kTolerance);
        // A rebuild that kept the old mesh would show three more entities than the bare world, not
        // two.
        EXPECT_EQ(entityCount(), entities + 2) << "the old mesh is gone";

        create3dimage(0, 0, 1, 0.2f, "menubar.png", 50, 1);
        const int image = create3dimage(0, 1, 0.5f, 0.2f, "menubar.png", 50, 0);
        change3dimage(image, "frame.png", 50);
        // An empty name clears the image's texture and leaves it with none.
        change3dimage(image, "", 50);
        EXPECT_EQ(image3d(image).texture, 0);
        // A hidden text still owns its mesh, so the count below includes it along with the two
        // images.
        hide3dtext(id);
        updategui();
        EXPECT_EQ(entityCount(), entities + 4);
        EXPECT_EQ(textureCount(), textures + 3);

        // freegui alone must bring the entity and texture counts back to the bare world, empty
        // both item lists and drop the pointer sprite.
        freegui();
        EXPECT_EQ(entityCount(), entities);
        EXPECT_EQ(textureCount(), textures);
        EXPECT_TRUE(gui().texts.empty());
        EXPECT_TRUE(gui().images.empty());
        EXPECT_EQ(gui().guimouse.sprite, 0);
        // The toolkit is set up again so the closing freegui in inMenus finds one to free.
        initgui(0.05f);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(MenuGui, AnIdThatNamesNoItemIsARuntimeError) {
    struct Case {
        void (*call)();
        const char* message;
    };
    const Case cases[] = {
        {[] { change3dtext(99, "x"); }, "There is no menu text 99"},
        {[] { show3dtext(99); }, "There is no menu text 99"},
        {[] { change3dimage(42, "", 0); }, "There is no menu image 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The body passed to runGraphics captures nothing, so the call to test is handed over
        // through a static.
        static void (*call)() = nullptr;
        call = c.call;
        const auto errors = trelm::test::runGraphics([] {
            if (!trelm::test::haveWindow()) return;
            trelm::Graphics3D(320, 240, 0, 2);
            gui() = Gui{};
            call();
        });
        // The toolkit is emptied after each run so the next case, and later tests, start with no
        // items.
        gui() = Gui{};
        // A single error per case: the bad id raises exactly one error.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front(), c.message);
    }
}

TEST(TextEntry, FieldsTakeBlanksDotsDigitsLettersAndSomeAccentedOnes) {
    struct Case {
        int code;
        bool accepted;
    };
    const Case cases[] = {
        {' ', true},   {'.', true},   {'0', true},   {'9', true},   {'A', true},   {'z', true},
        {'[', true},   {'_', true},   {0xE3, true},  {0xC7, true},  {0xD9, true},  {0xFC, true},
        {'!', false},  {',', false},  {'-', false},  {'{', false},  {'@', false},  {0xF5, false},
        {0xE2, false}, {0xF1, false}, {0x80, false}, {0xFF, false}, {0, false},    {13, false},
        {8, false},    {300, false},  {-29, false},
    };
    // Values outside a byte (300, -29) and control codes such as 8 and 13 are refused like any
    // other character.
    for (const Case& c : cases) EXPECT_EQ(acceptsinputchar(c.code), c.accepted) << c.code;
}

TEST(TextEntry, KeysTypeIntoTheTextUpToItsLength) {
    struct Case {
        std::string start;
        std::vector<SDL_Scancode> keys;
        int maxlen;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", {SDL_SCANCODE_A, SDL_SCANCODE_SPACE, SDL_SCANCODE_7, SDL_SCANCODE_PERIOD}, 10, "a 7."},
        {"0123456789", {SDL_SCANCODE_X}, 10, "0123456789"},  // an eleventh character is ignored
        {"abc", {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_D}, 10, "ad"},
        {"", {SDL_SCANCODE_BACKSPACE}, 10, ""},
        {"", {SDL_SCANCODE_COMMA, SDL_SCANCODE_MINUS, SDL_SCANCODE_B}, 10, "b"},
        {"", {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_KP_9}, 15, "10.9"},
    };
    const bool ran = inMenus([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expected);
            // Keys left over from an earlier case are dropped, so each inputtext call reads only
            // the key just tapped.
            trelm::FlushKeys();
            std::string text = c.start;
            for (const SDL_Scancode key : c.keys) {
                tap(key);
                // Each call applies at most the pending key. With "abc", two backspaces give "a"
                // and then 'd' gives "ad"; at maxlen 10 a full text ignores a further letter.
                text = inputtext(text, c.maxlen);
            }
            EXPECT_EQ(text, c.expected);
            EXPECT_EQ(inputtext(text, c.maxlen), text) << "no key, no change";
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(RawTextures, AShortOrMissingFileFillsAsFarAsItGoes) {
    test::GameFolder folder;
    // Two whole pixels and one byte of the third.
    folder.write("short.dat", std::string("\xFF\x00\x00\x00\x80\x40\x12", 7));
    struct Case {
        std::string file;
        std::vector<std::uint32_t> pixels;  // 2 x 2, rows from the top
    };
    const std::vector<Case> cases = {
        {folder.path() + "short.dat", {0xFF0000, 0x008040, 0, 0}},
        {folder.path() + "missing.dat", {0, 0, 0, 0}},
    };
    const bool ran = inMenus([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            const int texture = loadtextureraw(c.file, 2, 2, 1);
            // Even a missing file gives a texture, just filled with black.
            ASSERT_NE(texture, 0);
            const int buffer = trelm::TextureBuffer(texture);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(static_cast<std::uint32_t>(trelm::ReadPixel(i % 2, i / 2, buffer)) & 0xFFFFFFu, c.pixels[static_cast<std::size_t>(i)]) << i;
            trelm::FreeTexture(texture);
        }
        // A zero width gives no texture at all.
        EXPECT_EQ(loadtextureraw(folder.path() + "short.dat", 0, 4, 1), 0);

        // Three pixels on a texture the device makes four wide still fill it.
        folder.write("three.dat", std::string("\x10\x00\x00\x20\x00\x00\x30\x00\x00", 9));
        const int texture = loadtextureraw(folder.path() + "three.dat", 3, 1, 1);
        // The device widens three pixels to four. In the expected row the first pixel is repeated
        // and the rest shift one place right.
        ASSERT_EQ(trelm::TextureWidth(texture), 4);
        const int buffer = trelm::TextureBuffer(texture);
        const std::uint32_t stretched[] = {0x100000, 0x100000, 0x200000, 0x300000};
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(static_cast<std::uint32_t>(trelm::ReadPixel(x, 0, buffer)) & 0xFFFFFFu, stretched[x]) << x;
        trelm::FreeTexture(texture);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(RawTextures, DataGivesThreeIntegersAPixel) {
    static const trelm::DataTable table{255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 99};
    const bool ran = inMenus([] {
        // The data reader is moved back to the table's start so the texture reads from its first
        // value.
        table.restore();
        // Three integers per pixel over 2 x 2 pixels read 12 values, leaving the 13th, 99, to be
        // read next. The fourth pixel's 1, 2, 3 gives 0x010203.
        const int texture = loadtexturebb(2, 2, 1);
        const int buffer = trelm::TextureBuffer(texture);
        const std::uint32_t expected[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x010203};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<std::uint32_t>(trelm::ReadPixel(i % 2, i / 2, buffer)) & 0xFFFFFFu, expected[i]) << i;
        EXPECT_EQ(trelm::readDataInt(), 99) << "the reader stops after the last pixel";
        trelm::FreeTexture(texture);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(MessageBox, EscapeOrAClickOnConfirmEndsItAndItsItemsGo) {
    const bool ran = inMenus([] {
        // The box takes its texts from pmsg; entries 1 and 48 hold "OK" and the rest are empty.
        game().pmsg = {"", "OK"};
        game().pmsg.resize(49);
        game().pmsg[48] = "OK";
        loadmenufont(50);
        const int entities = entityCount();
        const std::size_t textures = textureCount();

        // The key is tapped before msgbox, so the box finds it waiting and returns.
        tap(SDL_SCANCODE_ESCAPE);
        msgbox("Escape ends it");
        EXPECT_EQ(entityCount(), entities);
        EXPECT_EQ(textureCount(), textures);
        EXPECT_TRUE(gui().texts.empty());
        EXPECT_TRUE(gui().images.empty());

        // "OK" at (0.9, 0.725) in 0.05 letters; the pointer 0.05 wide.
        moveMouse(150, 124);
        pushButton(true);
        pushButton(false);
        msgbox("a click on OK ends it");
        EXPECT_TRUE(gui().texts.empty());
        EXPECT_EQ(entityCount(), entities);

        // A shown message is one text and one image. A second showmsg replaces both rather than
        // adding more.
        showmsg("waiting");
        EXPECT_EQ(gui().texts.size(), 1u);
        EXPECT_EQ(gui().images.size(), 1u);
        showmsg("a second one replaces it");
        EXPECT_EQ(gui().texts.size(), 1u);
        EXPECT_EQ(text3d(gui().msginfo).text, "a second one replaces it");
        hidemsg();
        // A second hidemsg with nothing shown must leave the counts as they were.
        hidemsg();
        EXPECT_EQ(entityCount(), entities);
        EXPECT_EQ(textureCount(), textures);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(MenuLoop, AFrameDrawsTheBackgroundTextsTheLogoAndThePointer) {
    const bool ran = trelm::test::withScene(640, 480, [] {
        game() = Game{};
        gui() = Gui{};
        trelm::ChangeDir(trelm::test::gameDataDir());
        loadGameLibraries();
        Game& g = game();
        g.camera = trelm::CreateCamera();
        // As the game sets its camera up.
        trelm::CameraRange(g.camera, 0.1f, 5000);
        trelm::ScaleEntity(g.camera, 2, 2, 2);
        g.frametimer = trelm::CreateTimer(45);
        const int light = trelm::CreateLight();
        trelm::PositionEntity(light, 1000, 1000, -1000);
        trelm::PointEntity(light, g.camera);
        initgui(0.05f);
        setguimousetexture("mouse.tga", 50);
        loadmenufont(51);
        loadmenulogo();
        ASSERT_NE(novulogo(), 0);
        // The background is a raw 640 x 480 image, loaded the same way as the files in the raw
        // texture tests.
        create3dimage2(0, 0, 1, 1, loadtextureraw("titlebkg.dat", 640, 480, 1), 1);
        create3dimage(0, 0.1f, 1.0f, 0.12f, "menubar.png", 50, 1);
        // The literal is split so that 'e', a hex digit, is not read as part of the \xF5 escape;
        // the same holds for 'd' after \xED on the line below.
        create3dtext(0.1f, 0.14f, 0.05f, 0.05f, "Op\xE7\xF5" "es", gui().menufont, 1);
        create3dtext(0.15f, 0.5f, 0.05f, 0.05f, "Jogar agora", gui().menufont, 1);
        create3dtext(0.6f, 0.7f, 0.05f, 0.05f, "V\xED" "deo  \xC1udio 123", gui().menufont, 1);
        create3dtext(1.0f, 0.9f, 0.05f, 0.05f, "Sair", gui().menufont, 1);
        moveMouse(330, 230);
        menuframe();
        menuframe();

        const std::string folder = trelm::test::binaryDir() + "/tests/render-output";
        std::filesystem::create_directories(folder);
        // The frame is saved under the build folder so it can be looked at by eye.
        trelm::SaveBuffer(trelm::FrontBuffer(), folder + "/menu-frame.bmp");
        // The background covers the whole frame: no corner is left black.
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{638, 1}, std::pair{1, 478}, std::pair{638, 478}})
            EXPECT_NE(trelm::ReadPixel(x, y, trelm::FrontBuffer()) & 0xFFFFFF, 0) << x << "," << y;
        // Text id 2 here is "Jogar agora": 11 characters, and the blank draws no quad, so 10 quads
        // of 4 vertices.
        EXPECT_EQ(trelm::CountVertices(trelm::GetSurface(text3d(2).mesh, 1)), 4 * 10) << "the blank draws nothing";

        // The logo is freed on its own before freegui, and novulogo reads 0 afterwards.
        freemenulogo();
        freegui();
        EXPECT_EQ(novulogo(), 0);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

}  // namespace
}  // namespace kamiro
