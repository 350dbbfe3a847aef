// Text on buffers and the text console, through the commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graphics_run.hpp"

namespace trelm {
namespace {

std::uint32_t at(int x, int y, std::int32_t buffer = 0) {
    return static_cast<std::uint32_t>(ReadPixelFast(x, y, buffer));
}

// The pixels of a rectangle of a buffer.
std::vector<std::uint32_t> area(int x, int y, int w, int h, std::int32_t buffer) {
    std::vector<std::uint32_t> out;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.push_back(at(x + i, y + j, buffer));
    return out;
}

TEST(Text, CentringMovesByHalfTheWidthAndHeight) {
    const auto errors = test::runGraphics([] {
        const std::int32_t font = LoadFont("courier", 8);
        ASSERT_NE(font, 0);
        SetFont(font);
        const int w = StringWidth("Hi"), h = FontHeight();
        EXPECT_EQ(h, 8);
        EXPECT_EQ(StringHeight("anything"), 8);
        const std::int32_t centred = CreateImage(200, 200), plain = CreateImage(200, 200);
        SetBuffer(ImageBuffer(centred));
        Text(100, 100, "Hi", 1, 1);
        SetBuffer(ImageBuffer(plain));
        Text(100 - w / 2, 100 - h / 2, "Hi");
        EXPECT_EQ(area(80, 80, 40, 40, ImageBuffer(centred)), area(80, 80, 40, 40, ImageBuffer(plain)));
        bool drawn = false;
        for (std::uint32_t p : area(100 - w / 2, 100 - h / 2, w, h, ImageBuffer(plain))) drawn |= (p & 0xFFFFFF) != 0;
        EXPECT_TRUE(drawn);
    });
    EXPECT_TRUE(errors.empty());
}

TEST(Text, BlackTextIsVisible) {
    const auto errors = test::runGraphics([] {
        Color(0, 0, 0);
        Text(0, 0, "MMMM");
        bool dark = false;
        for (std::uint32_t p : area(0, 0, 30, 12, FrontBuffer())) dark |= (p & 0xFFFFFF) == 0x000010;
        EXPECT_TRUE(dark);
    });
    EXPECT_TRUE(errors.empty());
}

TEST(Text, PrintScrollsTheFrontBufferByTheOverflow) {
    const auto errors = test::runGraphics([] {
        Graphics(100, 40, 0, 2);
        const int h = FontHeight();  // the default font, courier 12
        ASSERT_EQ(h, 12);
        SetBuffer(BackBuffer());  // the console writes to the front buffer whatever is current
        WritePixel(99, 30, static_cast<std::int32_t>(0xFFFF0000u), FrontBuffer());
        ClsColor(0, 0, 255);
        SetBuffer(FrontBuffer());
        Print("one");
        Print("two");
        Print("three");
        EXPECT_EQ(at(99, 30, FrontBuffer()), 0xFFFF0000u);  // nothing scrolled yet: 36 rows used
        Print("four");  // would end at 48: 8 rows over
        EXPECT_EQ(at(99, 22, FrontBuffer()), 0xFFFF0000u);
        EXPECT_EQ(at(99, 39, FrontBuffer()), 0xFF0000FFu);  // freed rows take the clear colour
        EXPECT_EQ(at(0, 32, FrontBuffer()), 0xFF0000FFu);
        Locate(-5, 100000);
        Write("x");  // the cursor was clamped to the bottom: one whole line scrolls
        EXPECT_EQ(at(99, 10, FrontBuffer()), 0xFFFF0000u);
    });
    EXPECT_TRUE(errors.empty());
}

TEST(Text, FreeingTheCurrentFontFallsBackToTheDefault) {
    const auto errors = test::runGraphics([] {
        const std::int32_t font = LoadFont("courier", 20);
        SetFont(font);
        EXPECT_EQ(FontHeight(), 20);
        FreeFont(font);
        EXPECT_EQ(FontHeight(), 12);
        EXPECT_EQ(LoadFont("/nonexistent/font.ttf"), 0);
    });
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(test::runGraphics([] {
                  const std::int32_t font = LoadFont("courier", 20);
                  Graphics(64, 48, 0, 2);  // fonts belong to the display that loaded them
                  SetFont(font);
              }),
              std::vector<std::string>{"Font does not exist"});
}

}  // namespace
}  // namespace trelm
