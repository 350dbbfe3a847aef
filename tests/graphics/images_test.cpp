// Images: loading with alpha, animation strips, tiling, transforms, overlap
// tests and bad files.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "graphics/graphics_run.hpp"
#include "picture_files.hpp"

namespace trelm {
namespace {

namespace fs = std::filesystem;

using test::writePng;

// Gives each test a scratch folder under the temp directory, named by process id so that
// concurrent test processes never share one; TearDown deletes it together with every file a test
// wrote there.
class Images : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("trelm-images-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Reads through the image's frame buffer and casts to unsigned so results compare directly with
// 0xAARRGGBB literals; the frame defaults to the first.
std::uint32_t pixel(std::int32_t image, int x, int y, int frame = 0) {
    return static_cast<std::uint32_t>(ReadPixelFast(x, y, ImageBuffer(image, frame)));
}

TEST_F(Images, APngWithAlphaLoadsOpaqueTheRightWayUp) {
    // Static so that the captureless lambda handed to runGraphics can reach it; it is assigned on
    // each run because the folder name comes from the fixture.
    static std::string path;
    path = file("alpha.png");
    // Row 0 is fully transparent red and the other rows are opaque blue, with x ORed into the low
    // byte, so the file holds 0x00FF0001 at (1, 0) and the check tells whether row 0 comes out on
    // top.
    writePng(path, 4, 3, [](int x, int y) { return (y == 0 ? 0x00FF0000u : 0xFF0000FFu) | static_cast<std::uint32_t>(x); });
    const auto errors = test::runGraphics([] {
        const std::int32_t image = LoadImage(path);
        ASSERT_NE(image, 0);
        EXPECT_EQ(ImageWidth(image), 4);
        EXPECT_EQ(ImageHeight(image), 3);
        EXPECT_EQ(pixel(image, 1, 0), 0xFFFF0001u);  // alpha dropped: the frame has the display's format
        EXPECT_EQ(pixel(image, 3, 2), 0xFF0000FFu | 3);
        // The name is resolved like every other: "\" and any letter case.
        const std::string other = path.substr(0, path.size() - 9) + "ALPHA.PNG";
        EXPECT_NE(LoadImage(other), 0);
        // From here on, loaded images get their handle at half their size, rounded down: 4 / 2 = 2
        // and 3 / 2 = 1.
        AutoMidHandle(1);
        const std::int32_t mid = LoadImage(path);
        EXPECT_EQ(ImageXHandle(mid), 2);
        EXPECT_EQ(ImageYHandle(mid), 1);
    });
    // runGraphics hands back the runtime error messages raised during the run, so an empty list
    // means nothing failed.
    EXPECT_TRUE(errors.empty());
}

TEST_F(Images, AnimationStripsAreCutCellByCell) {
    static std::string path;
    path = file("strip.png");
    // 64 x 32, cells 16 x 16: cell n has blue n.
    writePng(path, 64, 32, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>((y / 16) * 4 + x / 16); });
    const auto errors = test::runGraphics([] {
        // First cell 6, two frames: cells count left to right and then down over 4 columns, so
        // cell 6 is row 1, column 2, at (32, 16), and frame 1 is cell 7.
        const std::int32_t image = LoadAnimImage(path, 16, 16, 6, 2);
        ASSERT_NE(image, 0);
        EXPECT_EQ(pixel(image, 0, 0, 0) & 0xFF, 6u);  // the cell at (32, 16)
        EXPECT_EQ(pixel(image, 15, 15, 1) & 0xFF, 7u);  // the cell at (48, 16)
    });
    EXPECT_TRUE(errors.empty());
    // Starting at cell 7, two frames would need cell 8, but the 4 x 2 strip holds only cells 0 to
    // 7.
    EXPECT_EQ(test::runGraphics([] { LoadAnimImage(path, 16, 16, 7, 2); }),
              std::vector<std::string>{"Not enough frames in bitmap"});
    // A frame count of zero is refused before the cells are looked at.
    EXPECT_EQ(test::runGraphics([] { LoadAnimImage(path, 16, 16, 0, 0); }),
              std::vector<std::string>{"Illegal frame count"});
    EXPECT_EQ(test::runGraphics([] { LoadAnimImage(path, 16, 16, -1, 1); }),
              std::vector<std::string>{"Illegal first frame"});
}

TEST_F(Images, MissingTruncatedAndCorruptFilesGiveNoImage) {
    static std::string truncated, garbage;
    const std::string good = file("good.png");
    writePng(good, 8, 8, [](int, int) { return 0xFFFFFFFFu; });
    truncated = file("truncated.png");
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Writes the first half of a valid PNG, so the header is intact and the pixel data is cut
        // off.
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    garbage = file("garbage.png");
    // Writes 300 copies of a single byte, so the file has no image header at all.
    std::ofstream(garbage, std::ios::binary) << std::string(300, '\x5a');
    const auto errors = test::runGraphics([] {
        EXPECT_EQ(LoadImage("/nonexistent/picture.png"), 0);
        EXPECT_EQ(LoadImage(garbage), 0);
        LoadImage(truncated);  // what decodes may load; it must not crash
        EXPECT_EQ(LoadAnimImage(garbage, 4, 4, 0, 1), 0);
    });
    EXPECT_TRUE(errors.empty());
    // Handle 12345 was never created in this run, so drawing it raises an error.
    EXPECT_EQ(test::runGraphics([] { DrawImage(12345, 0, 0); }), std::vector<std::string>{"Image does not exist"});
    EXPECT_EQ(test::runGraphics([] {
                  const std::int32_t image = CreateImage(4, 4);
                  FreeImage(image);
                  FreeImage(image);  // unknown handles are ignored
                  // The second free raises nothing, so this query on the freed handle is the
                  // source of the single expected error.
                  ImageWidth(image);
              }),
              std::vector<std::string>{"Image does not exist"});
    // The image has frames 0 and 1, so frame 2 is one past the end.
    EXPECT_EQ(test::runGraphics([] { DrawImage(CreateImage(4, 4, 2), 0, 0, 2); }),
              std::vector<std::string>{"Image frame out of range"});
}

TEST_F(Images, TilingCoversTheViewportWithACopyAtThePoint) {
    const auto errors = test::runGraphics([] {
        const std::int32_t image = CreateImage(32, 32);
        SetBuffer(ImageBuffer(image));
        Color(0, 0, 255);
        Rect(0, 0, 32, 32);
        Color(255, 255, 255);
        Rect(0, 0, 1, 1);  // a marker in the frame's top-left corner
        SetBuffer(BackBuffer());
        Viewport(20, 20, 100, 100);
        // Copies start at 10 + 32k on each axis (10, 42, 74, 106), which covers 20..119 with no
        // gap; the copies that begin before x or y = 20 are clipped to the viewport.
        TileBlock(image, 10, 10);
        // Every viewport pixel must be non-black, so a gap between copies fails at its
        // coordinates.
        for (int y = 20; y < 120; ++y)
            for (int x = 20; x < 120; ++x) ASSERT_NE(ReadPixelFast(x, y) & 0xFFFFFF, 0) << x << "," << y;
        // A copy's top-left lands on (10, 10) plus multiples of 32.
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixelFast(42, 42)), 0xFFFFFFFFu);
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixelFast(43, 42)), 0xFF0000FFu);
        EXPECT_EQ(ReadPixelFast(19, 42) & 0xFFFFFF, 0);  // outside the viewport
    });
    EXPECT_TRUE(errors.empty());
}

TEST_F(Images, ScalingWithAndWithoutFilteringAndRotation) {
    const auto errors = test::runGraphics([] {
        const std::int32_t image = CreateImage(2, 1);
        SetBuffer(ImageBuffer(image));
        WritePixel(0, 0, static_cast<std::int32_t>(0xFFFF0000u));
        WritePixel(1, 0, static_cast<std::int32_t>(0xFF00FF00u));
        SetBuffer(FrontBuffer());
        // The copy is scaled without filtering, while the original stays 2 x 1 for the filtered
        // scale further down.
        const std::int32_t sharp = CopyImage(image);
        // With filtering off, each source pixel becomes a 2 x 2 block of exactly its colour.
        TFormFilter(0);
        ScaleImage(sharp, 2, 2);
        EXPECT_EQ(ImageWidth(sharp), 4);
        EXPECT_EQ(ImageHeight(sharp), 2);
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(pixel(sharp, 0, y), 0xFFFF0000u);
            EXPECT_EQ(pixel(sharp, 1, y), 0xFFFF0000u);
            EXPECT_EQ(pixel(sharp, 2, y), 0xFF00FF00u);
            EXPECT_EQ(pixel(sharp, 3, y), 0xFF00FF00u);
        }
        TFormFilter(1);
        ScaleImage(image, 2, 2);
        // Pixels blend their neighbours; at the edges the neighbours outside
        // are the mask colour (black): (1, 0) samples (0.25, -0.25) from the
        // centres, (0, 0) samples (-0.25, -0.25).
        EXPECT_EQ(pixel(image, 1, 0), 0xFF8F3000u);
        EXPECT_EQ(pixel(image, 0, 0), 0xFF8F0000u);

        const std::int32_t bar = CreateImage(4, 2);
        SetBuffer(ImageBuffer(bar));
        Color(255, 255, 255);
        Rect(0, 0, 4, 2);
        SetBuffer(FrontBuffer());
        TFormFilter(0);
        RotateImage(bar, 90);
        // Single-precision sines put the corners a hair past whole pixels, so
        // the new frame has a spare row and column; the bar itself is upright.
        EXPECT_EQ(ImageWidth(bar), 3);
        EXPECT_EQ(ImageHeight(bar), 5);
        int white = 0, lastX = -1;
        for (int y = 0; y < ImageHeight(bar); ++y)
            for (int x = 0; x < ImageWidth(bar); ++x)
                if (pixel(bar, x, y) == 0xFFFFFFFFu) ++white, lastX = x;
        // Eight white pixels match the 4 x 2 bar's area, which a quarter turn with no filtering
        // keeps.
        EXPECT_EQ(white, 8);
        EXPECT_GE(lastX, 1);
    });
    EXPECT_TRUE(errors.empty());
}

TEST_F(Images, OverlapsCollisionsAndMidHandles) {
    const auto errors = test::runGraphics([] {
        const std::int32_t a = CreateImage(10, 10), b = CreateImage(10, 10);
        // a covers x 0..9, so b at x 10 only touches it; at x 9 they share one column.
        EXPECT_EQ(ImagesOverlap(a, 0, 0, b, 10, 0), 0);
        EXPECT_EQ(ImagesOverlap(a, 0, 0, b, 9, 0), 1);
        EXPECT_EQ(ImagesCollide(a, 0, 0, 0, b, 5, 5, 0), 0);  // both wholly black: nothing solid
        SetBuffer(ImageBuffer(a));
        Color(255, 0, 0);
        // The red marker sits on a's bottom-right pixel, and the next Rect reuses red for b's
        // top-left pixel.
        Rect(9, 9, 1, 1);
        SetBuffer(ImageBuffer(b));
        Rect(0, 0, 1, 1);
        SetBuffer(BackBuffer());
        // Drawn at (9, 9), b puts its solid top-left pixel on a's solid (9, 9).
        EXPECT_EQ(ImagesCollide(a, 0, 0, 0, b, 9, 9, 0), 1);
        // At (10, 9), b's solid pixel lands one column to the right of a's, so the collision test
        // fails.
        EXPECT_EQ(ImagesCollide(a, 0, 0, 0, b, 10, 9, 0), 0);
        EXPECT_EQ(ImageRectCollide(a, 0, 0, 0, 9, 9, 1, 1), 1);
        EXPECT_EQ(ImageRectCollide(a, 0, 0, 0, 8, 8, 1, 1), 0);
        // Edges that only meet at x = 10 don't count as overlapping, just as with the images
        // above.
        EXPECT_EQ(RectsOverlap(0, 0, 10, 10, 10, 0, 5, 5), 0);
        EXPECT_EQ(RectsOverlap(0, 0, 10, 10, 9, 9, 5, 5), 1);

        // A mid-handled image is centred on the point it is drawn at.
        MidHandle(a);
        Cls();
        DrawBlock(a, 50, 50);
        // The handle is (5, 5), so a's top-left lands at (45, 45) and its red (9, 9) lands at (54,
        // 54); (55, 55) is just outside the image.
        EXPECT_EQ(static_cast<std::uint32_t>(ReadPixelFast(54, 54)), 0xFFFF0000u);
        EXPECT_EQ(ReadPixelFast(55, 55) & 0xFFFFFF, 0);

        // Freeing the image whose frame is the current buffer makes the front buffer current.
        SetBuffer(ImageBuffer(b));
        FreeImage(b);
        EXPECT_EQ(GraphicsBuffer(), FrontBuffer());
    });
    EXPECT_TRUE(errors.empty());
}

TEST_F(Images, SavedImagesLoadBack) {
    static std::string path;
    path = file("saved.bmp");
    const auto errors = test::runGraphics([] {
        const std::int32_t image = CreateImage(5, 3);
        SetBuffer(ImageBuffer(image));
        WritePixel(4, 2, static_cast<std::int32_t>(0xFF123456u));
        WritePixel(2, 1, static_cast<std::int32_t>(0xFF654321u));
        // SaveImage returns 1 on success, and the BMP is then read back through the ordinary
        // loader.
        EXPECT_EQ(SaveImage(image, path), 1);
        const std::int32_t back = LoadImage(path);
        ASSERT_NE(back, 0);
        EXPECT_EQ(pixel(back, 4, 2), 0xFF123456u);
        // A pixel nothing wrote reads back as opaque black.
        EXPECT_EQ(pixel(back, 0, 0), 0xFF000000u);
        EXPECT_EQ(LoadBuffer(FrontBuffer(), path), 1);  // scaled to the whole buffer, filtered
        // Sampled a sixteenth of a pixel off the source pixel's centre: within one step.
        const auto shown = static_cast<std::uint32_t>(ReadPixelFast(200, 150, FrontBuffer()));
        // Red, green and blue are compared one byte at a time, at shifts 16, 8 and 0, so alpha
        // plays no part.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((shown >> shift) & 0xFF), static_cast<int>((0x654321u >> shift) & 0xFF), 1);
    });
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace trelm
