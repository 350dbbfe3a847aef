// Drawing commands given any int arguments end normally: no overflow in
// their clipping and sizes (the sanitizer run reports one), no endless loop,
// and what lies on the canvas is still drawn right.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics_run.hpp"

namespace trelm {
namespace {

// The values are the int extremes, points next to zero, and large values in between. forQuads
// makes 8^4 = 4096 calls and forPairs makes 64.
const std::int32_t kValues[] = {INT_MIN, INT_MIN + 1, -100000000, -1, 0, 1, 100000000, INT_MAX};

// Every pair of values, then every four: each call of `draw` with them.
void forPairs(const std::function<void(std::int32_t, std::int32_t)>& draw) {
    for (std::int32_t a : kValues)
        for (std::int32_t b : kValues) draw(a, b);
}

void forQuads(const std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>& draw) {
    for (std::int32_t a : kValues)
        for (std::int32_t b : kValues)
            for (std::int32_t c : kValues)
                for (std::int32_t d : kValues) draw(a, b, c, d);
}

// Only the colour is compared; the alpha byte is masked off.
std::uint32_t pixel(int x, int y) { return static_cast<std::uint32_t>(ReadPixel(x, y)) & 0xFFFFFFu; }

TEST(HostileArguments, LinesToTheFarthestIntsEndAndDrawWhatTheCanvasHolds) {
    const auto errors = test::runGraphics([] {
        Color(255, 255, 255);
        // From (1000,16) the line runs upward and away. The probe at (399,0) confirms no stray
        // pixel landed at the top-right corner.
        Line(1000, 16, 3, INT_MIN);  // never reaches the canvas
        EXPECT_EQ(pixel(399, 0), 0u);
        // The line from row 100 to INT_MIN lights column 100 from row 0 through row 100 and stops
        // there, so row 101 stays dark.
        Line(100, 100, 100, INT_MIN);
        EXPECT_EQ(pixel(100, 0), 0xFFFFFFu);
        EXPECT_EQ(pixel(100, 100), 0xFFFFFFu);
        EXPECT_EQ(pixel(100, 101), 0u);
        Line(INT_MIN, 50, INT_MAX, 50);
        EXPECT_EQ(pixel(0, 50), 0xFFFFFFu);
        EXPECT_EQ(pixel(399, 50), 0xFFFFFFu);
        // The line from INT_MIN to INT_MAX on both axes keeps x equal to y, so it passes through
        // (200,200).
        Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // the diagonal through the corner
        EXPECT_EQ(pixel(200, 200), 0xFFFFFFu);
        forQuads([](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) { Line(a, b, c, d); });
    });
    EXPECT_TRUE(errors.empty());
}

TEST(HostileArguments, ShapesTextAndImagesTakeAnyPlaceAndSize) {
    const auto errors = test::runGraphics([] {
        Color(0, 255, 0);
        // The last column is INT_MIN + INT_MAX - 1 = -2, so nothing reaches the canvas.
        Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // ends at -2 on both axes
        EXPECT_EQ(pixel(0, 0), 0u);
        Rect(-10, -10, INT_MAX, INT_MAX);
        // Starting at -10, the huge size covers the whole 400 by 300 display, down to its last
        // pixel.
        EXPECT_EQ(pixel(399, 299), 0x00FF00u);
        forQuads([](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
            Rect(a, b, c, d, 1);
            Rect(a, b, c, d, 0);
            Oval(a, b, c, d, 1);
            Oval(a, b, c, d, 0);
            Viewport(a, b, c, d);
        });
        // The loop leaves a hostile viewport behind, so the full one is restored before the image
        // calls.
        Viewport(0, 0, 400, 300);
        const std::int32_t image = CreateImage(40, 40);
        const std::int32_t other = CreateImage(33, 17);
        // Each pair is drawn once through a hostile origin and then again at origin 0. The image
        // handle is also set to the pair and reset after one draw.
        forPairs([&](std::int32_t x, std::int32_t y) {
            Plot(x, y);
            Text(x, y, "Hostile", 1, 1);
            Text(x, y, "Hostile");
            Origin(x, y);
            Plot(x, y);
            Rect(x, y, 5, 5);
            Line(0, 0, x, y);
            DrawImage(image, x, y);
            Origin(0, 0);
            DrawImage(image, x, y);
            DrawBlock(image, x, y);
            TileImage(image, x, y);
            HandleImage(image, x, y);
            DrawImage(image, 10, 10);
            HandleImage(image, 0, 0);
            Locate(x, y);
            ImagesOverlap(image, x, y, other, y, x);
            ImagesCollide(image, x, y, 0, other, y, x, 0);
            ImageRectCollide(image, x, y, 0, y, x, x, y);
            RectsOverlap(x, y, x, y, y, x, y, x);
        });
        forQuads([&](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
            // Hostile source rectangles and copy areas, with the other side of each copy kept
            // ordinary.
            DrawImageRect(image, a, b, c, d, 20, 20);
            DrawBlockRect(image, 5, 5, a, b, c, d);
            CopyRect(a, b, c, d, 10, 10);
            CopyRect(10, 10, 20, 20, a, b);
        });
        FreeImage(image);
        FreeImage(other);
    });
    EXPECT_TRUE(errors.empty());
}

// Images and textures whose frames could never be held give 0 at once,
// instead of taking the machine's memory a frame at a time.
TEST(HostileArguments, FrameSetsBeyondWhatCanBeHeldGiveZero) {
    struct Case {
        std::int32_t width, height, frames;
        bool made;
    };
    // The limit falls between 65536 and 65537 frames of 8 by 8. A 46341 by 46341 frame alone is
    // 2147488281 pixels, which is more than INT_MAX. A zero width gives 0 as well.
    static const Case cases[] = {
        {8, 8, 65536, true},      {8, 8, 65537, false},       {1, 1, INT_MAX, false},
        {64, 64, 100, true},      {1024, 1024, 512, false},   {INT_MAX, INT_MAX, 1, false},
        {46341, 46341, 1, false}, {0, 8, 1, false},
    };
    const auto errors = test::runGraphics([] {
        Graphics3D(64, 48, 0, 2);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.frames));
            const std::int32_t image = CreateImage(c.width, c.height, c.frames);
            EXPECT_EQ(image != 0, c.made);
            // Only a handle that was actually made is freed; a 0 means nothing was created.
            if (image) FreeImage(image);
            const std::int32_t texture = CreateTexture(c.width, c.height, 0, c.frames);
            EXPECT_EQ(texture != 0, c.made);
            if (texture) FreeTexture(texture);
        }
    });
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace trelm
