// 2D drawing over a 3D frame: it is laid over the frame on the GPU, never
// read back for, and ends with exactly the pixels it has when the frame is
// read back first; every command that reads the buffer sees both.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/render/render_target.hpp"
#include "render/render_fixture.hpp"
#include "trelm/commands.hpp"

namespace trelm {

namespace {

using test::Frame;

// kWidth and kHeight size the device in three of the four tests and the full-frame images in the
// reader checks; every coordinate used below, such as (60, 40) or the line to (95, 63), stays
// inside 96 by 64.
constexpr int kWidth = 96, kHeight = 64;

// The mesh's quad, full bright in its vertex colours, over a cleared frame
// or over what is there.
void drawQuad(RenderDevice& dev, DeviceMesh& m, bool clear) {
    // With clear, the helper starts the frame on 0xFF304050, the colour the last test checks its
    // probe is not; without it the scene begins on whatever the buffer holds, 2D drawing included,
    // and the matrices are set here because beginFrame is not called.
    if (clear) {
        test::beginFrame(dev, {}, 0xFF304050);
    } else {
        dev.beginScene({});
        dev.setViewMatrix(nullptr);
        dev.setWorldMatrix(nullptr);
    }
    // Full bright together with vertex colour shows each corner's colour unlit, so the quad's
    // pixels depend only on the vertices and not on any light.
    RenderState s;
    s.fx = kFxFullBright | kFxVertexColour;
    dev.setRenderState(s);
    dev.renderMesh(m, 0, 4, 0, 2);
    dev.endScene();
}

// A frame whose every pixel differs from its neighbours: a quad in vertex
// colours over a clear colour that shows around it.
void draw3D(RenderDevice& dev, DeviceMesh& m) {
    // The four corners sit at depth 5 with four different colours, so the interpolated colour
    // changes from pixel to pixel; the mesh is unlocked before the indices are written and the
    // quad is drawn.
    DeviceVertex* v = m.lock(true);
    v[0] = test::vertex(-3, 2, 5, 0xFFFF2000);
    v[1] = test::vertex(3, 2, 5, 0xFF20FF00);
    v[2] = test::vertex(3, -2, 5, 0xFF0020FF);
    v[3] = test::vertex(-3, -2, 5, 0xFFFFFF80);
    m.unlock();
    // Two triangles, 0-1-2 and 0-2-3, share the 0-2 diagonal and together cover the whole
    // rectangle.
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    std::copy(order, order + 6, m.indices());
    drawQuad(dev, m, true);
}

// A second 3D drawing that covers only the middle, over what is there.
void draw3DMiddle(RenderDevice& dev, DeviceMesh& m) {
    // fillQuad rewrites the same mesh, so after this step draw3D must run again to get the full
    // coloured quad back.
    test::fillQuad(m, 0, 0, 5, 0.8f, 0xFF8040C0);
    drawQuad(dev, m, false);
}

// The 12 by 10 image is drawn in its own buffer, so the back buffer has to be made current again
// before returning; with the mask set to magenta, the magenta background becomes see-through while
// the black rectangle is drawn as a colour.
int makeImage() {
    const int image = CreateImage(12, 10);
    SetBuffer(ImageBuffer(image));
    ClsColor(255, 0, 255);
    Cls();
    Color(250, 240, 10);
    Oval(1, 1, 10, 8, 1);
    Color(0, 0, 0);
    Rect(4, 4, 3, 2, 1);  // black: the default mask colour
    SetBuffer(BackBuffer());
    MaskImage(image, 255, 0, 255);
    return image;
}

// A named 2D action; it receives the image handle, and the actions that draw no image ignore it.
struct Drawing {
    const char* what;
    std::function<void(int image)> draw;
};

// The last entry calls drawings() from inside its lambda; this works because the lambda runs only
// after the static list has finished initialising.
const std::vector<Drawing>& drawings() {
    static const std::vector<Drawing> list = {
        {"text", [](int) { Color(255, 255, 255); Text(3, 5, "Over 3D"); }},
        {"solid rectangle", [](int) { Color(10, 200, 30); Rect(40, 20, 30, 12, 1); }},
        {"outlined rectangle", [](int) { Color(200, 10, 30); Rect(5, 30, 50, 25, 0); }},
        {"lines", [](int) { Color(255, 255, 0); Line(0, 63, 95, 0); Line(10, 2, 12, 60); }},
        {"ovals", [](int) { Color(0, 255, 255); Oval(20, 10, 40, 30, 0); Oval(60, 40, 20, 15, 1); }},
        {"plots", [](int) { Color(255, 0, 255); for (int i = 0; i < 40; ++i) Plot(i * 2, 50 - i / 2); }},
        {"masked image", [](int image) { DrawImage(image, 30, 30); DrawImage(image, 88, 58); }},
        {"image block", [](int image) { DrawBlock(image, 50, 5); }},
        {"tiled image", [](int image) { TileImage(image, 3, 4); }},
        {"cls", [](int) { ClsColor(7, 8, 9); Cls(); }},
        {"viewport and origin", [](int) {
             // Origin moves the drawing by (5, 5) inside a 40 by 30 viewport, so the rectangle and
             // text are clipped; both are reset afterwards, otherwise every later drawing in the
             // loop would be clipped and offset as well.
             Viewport(20, 10, 40, 30);
             Origin(5, 5);
             Color(255, 128, 0);
             Rect(-10, -10, 100, 8, 1);
             Text(0, 12, "clipped");
             Origin(0, 0);
             Viewport(0, 0, GraphicsWidth(), GraphicsHeight());
         }},
        {"all of them", [](int image) {
             // "cls" is left out because it would wipe everything drawn before it, and "all of
             // them" is left out because calling itself would never end.
             for (const Drawing& d : drawings())
                 if (std::string(d.what) != "cls" && std::string(d.what) != "all of them") d.draw(image);
         }},
    };
    return list;
}

// What the X-less parts show: the back buffer as 2D reads it, and the window
// as presenting draws it.
struct Result {
    // buffer is read through test::backBuffer and window through readWindow; the tests compare the
    // two with each other as well as with the expected result.
    Frame buffer, window;
};

Result capture(GraphicsDisplay& d) {
    Result r;
    // Flip presents the buffer first, so the window read afterwards shows what was just drawn.
    Flip(0);
    EXPECT_TRUE(d.readWindow(r.window.argb, r.window.width, r.window.height));
    r.buffer = test::backBuffer(d);
    return r;
}

// An exact comparison with no tolerance: both sizes must match and every pixel must be identical.
bool same(const Frame& a, const Frame& b) { return a.width == b.width && a.height == b.height && a.argb == b.argb; }

}  // namespace

// For each anti-alias setting and each drawing, a pass that reads the frame back first gives the
// expected pixels, and a second pass on a fresh frame must give the same pixels with no readback
// and no upload.
TEST(Overlay, TwoDOverAFrameHasThePixelsOfReadingTheFrameBackFirst) {
    const bool ran = test::withDevice(kWidth, kHeight, [](GraphicsDisplay& d, RenderDevice& dev) {
        currentApp()->showWindow(AppRuntime::WindowState::Shown);
        DeviceMesh* m = d.createMesh(4, 2);
        RenderTarget& target = dev.target();
        const int image = makeImage();
        for (const bool antiAlias : {false, true}) {
            for (const Drawing& drawing : drawings()) {
                SCOPED_TRACE(drawing.what);
                SCOPED_TRACE(antiAlias ? "antialiased" : "plain");
                dev.setAntiAlias(antiAlias);
                // Read back first: the frame comes to the CPU and 2D draws there.
                draw3D(dev, *m);
                // A single ReadPixel is enough to bring the frame to the CPU; the value it returns
                // is ignored.
                ReadPixel(0, 0);
                drawing.draw(image);
                const Result expected = capture(d);

                draw3D(dev, *m);
                // The counters are taken after the 3D frame, so only the 2D drawing and the Flip
                // below count against them.
                const std::uint64_t readbacks = target.readbacks(), uploads = target.uploads();
                drawing.draw(image);
                Flip(0);
                EXPECT_EQ(target.readbacks(), readbacks) << "drawing or showing read the frame back";
                EXPECT_EQ(target.uploads(), uploads) << "the whole picture went up";
                const Result got = capture(d);
                EXPECT_TRUE(same(got.window, expected.window));
                EXPECT_TRUE(same(got.buffer, expected.buffer));
                // The frame shows where nothing was drawn (not the stale CPU copy).
                EXPECT_TRUE(same(got.window, got.buffer));
            }
        }
    });
    // withDevice returns false when no window could be made, and the test is then skipped, not
    // failed.
    if (!ran) GTEST_SKIP() << "no window";
}

// Full screen at 16 bits: the overlay goes up converted, and comes back the same.
TEST(Overlay, ASixteenBitBufferGetsTheSamePixels) {
    test::fullScreenOnItsOwnServer();
    bool windowed = false;
    const auto errors = test::runGraphics([&] {
        if (!test::haveWindow()) return;
        windowed = true;
        // The first pass reads the frame back before drawing and records the back buffer; the
        // second draws on the GPU frame and must match it exactly at 16 bits.
        Graphics3D(640, 480, 16, 1);
        GraphicsDisplay& d = *graphicsState().display;
        RenderDevice& dev = *d.device();
        DeviceMesh* m = d.createMesh(4, 2);
        const int image = makeImage();
        Frame expected;
        // true comes first so that expected is filled before the false pass compares against it.
        for (bool readFirst : {true, false}) {
            draw3D(dev, *m);
            if (readFirst) ReadPixel(0, 0);
            for (const Drawing& drawing : drawings())
                if (std::string(drawing.what) == "all of them") drawing.draw(image);
            if (readFirst) expected = test::backBuffer(d);
            else EXPECT_TRUE(same(test::backBuffer(d), expected));
        }
        EndGraphics();
    });
    // A run without a display skips before errors are checked.
    if (!windowed) GTEST_SKIP() << "no display";
    EXPECT_TRUE(errors.empty());
}

// Each order runs twice, the first time reading the frame back before every 2D step, and the
// second pass must end with the same buffer; in both passes the window must also match the buffer.
TEST(Overlay, TwoDThenThreeDThenTwoDInEveryOrder) {
    const bool ran = test::withDevice(kWidth, kHeight, [](GraphicsDisplay& d, RenderDevice& dev) {
        currentApp()->showWindow(AppRuntime::WindowState::Shown);
        DeviceMesh* m = d.createMesh(4, 2);
        const int image = makeImage();
        // Each step either draws 3D (cleared or over what is there) or 2D;
        // `readFirst` brings the frame to the CPU before every 2D step.
        struct Step {
            bool twoD;
            std::function<void()> run;
        };
        // The steps capture dev, m and image by reference; they are only used inside this lambda,
        // while those objects still exist.
        const Step clearFrame{false, [&] { draw3D(dev, *m); }};
        const Step overFrame{false, [&] { draw3DMiddle(dev, *m); }};
        const Step text{true, [] { Color(255, 255, 255); Text(2, 2, "2D"); Text(60, 50, "2D"); }};
        const Step shapes{true, [] { Color(0, 255, 0); Rect(30, 25, 40, 20, 1); Line(0, 0, 95, 63); }};
        const Step sprite{true, [&] { DrawImage(image, 44, 28); }};
        struct Order {
            const char* what;
            std::vector<Step> steps;
        };
        const Order orders[] = {
            {"2D, 3D over it, 2D", {clearFrame, text, overFrame, shapes}},
            {"2D, 3D over it twice, 2D", {clearFrame, shapes, overFrame, sprite, overFrame, text}},
            {"2D, then a cleared 3D frame paints over it", {clearFrame, shapes, clearFrame, text}},
            {"2D before any 3D of the frame", {text, clearFrame, sprite, overFrame}},
            {"3D, 2D, 3D, 2D, 3D", {clearFrame, text, overFrame, sprite, overFrame}},
        };
        for (const Order& order : orders) {
            SCOPED_TRACE(order.what);
            Frame expected;
            for (bool readFirst : {true, false}) {
                // Cls before each pass gives both passes the same start, including the order that
                // draws 2D before any 3D.
                Cls();
                for (const Step& step : order.steps) {
                    if (readFirst && step.twoD) ReadPixel(0, 0);
                    step.run();
                }
                const Result r = capture(d);
                EXPECT_TRUE(same(r.window, r.buffer));
                // The readFirst pass comes first, so it sets expected before the other pass
                // compares.
                if (readFirst) expected = r.buffer;
                else EXPECT_TRUE(same(r.buffer, expected));
            }
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(Overlay, EveryCommandThatReadsTheBufferSeesTheFrameAndTheDrawing) {
    const bool ran = test::withDevice(kWidth, kHeight, [](GraphicsDisplay& d, RenderDevice& dev) {
        currentApp()->showWindow(AppRuntime::WindowState::Shown);
        DeviceMesh* m = d.createMesh(4, 2);
        RenderTarget& target = dev.target();
        // The saved picture goes to gtest's temporary directory and is removed again inside the
        // reader.
        const std::string saved = ::testing::TempDir() + "overlay_saved.bmp";
        // (10, 10) is drawn on in 2D; (60, 40) shows the 3D frame.
        struct Reader {
            const char* what;
            // The two pixels as the command reads them.
            std::function<std::pair<std::uint32_t, std::uint32_t>()> read;
        };
        const Reader readers[] = {
            {"ReadPixel", [] { return std::pair{ReadPixel(10, 10), ReadPixel(60, 40)}; }},
            {"ReadPixelFast in a lock", [] {
                 // ReadPixelFast is called only between LockBuffer and UnlockBuffer, and the lock
                 // is released before returning.
                 LockBuffer(BackBuffer());
                 const auto r = std::pair{ReadPixelFast(10, 10), ReadPixelFast(60, 40)};
                 UnlockBuffer(BackBuffer());
                 return r;
             }},
            {"GetColor", [] {
                 GetColor(10, 10);
                 // GetColor makes the pixel the current colour; its channels are packed again as
                 // opaque ARGB. It also changes the drawing colour, which the loop sets again
                 // before drawing.
                 const std::uint32_t a = 0xFF000000u | ColorRed() << 16 | ColorGreen() << 8 | ColorBlue();
                 GetColor(60, 40);
                 return std::pair{a, 0xFF000000u | ColorRed() << 16 | ColorGreen() << 8 | ColorBlue()};
             }},
            {"GrabImage", [] {
                 // The image is as large as the back buffer, so the grabbed pixels keep their
                 // coordinates.
                 const int image = CreateImage(kWidth, kHeight);
                 GrabImage(image, 0, 0);
                 const auto r = std::pair{ReadPixel(10, 10, ImageBuffer(image)), ReadPixel(60, 40, ImageBuffer(image))};
                 FreeImage(image);
                 return r;
             }},
            {"CopyRect from it", [] {
                 const int image = CreateImage(kWidth, kHeight);
                 CopyRect(0, 0, kWidth, kHeight, 0, 0, BackBuffer(), ImageBuffer(image));
                 const auto r = std::pair{ReadPixel(10, 10, ImageBuffer(image)), ReadPixel(60, 40, ImageBuffer(image))};
                 FreeImage(image);
                 return r;
             }},
            {"CopyRect within it", [] {
                 // The top-left 20 by 20 block is copied down by 44 rows, so the drawn pixel (10,
                 // 10) is read at (10, 54), while (60, 40) lies outside the copied block and still
                 // shows the frame.
                 CopyRect(0, 0, 20, 20, 0, 44, BackBuffer(), BackBuffer());
                 return std::pair{ReadPixel(10, 54), ReadPixel(60, 40)};
             }},
            {"SaveBuffer", [&] {
                 SaveBuffer(BackBuffer(), saved);
                 const int image = LoadImage(saved);
                 const auto r = std::pair{ReadPixel(10, 10, ImageBuffer(image)), ReadPixel(60, 40, ImageBuffer(image))};
                 FreeImage(image);
                 std::remove(saved.c_str());
                 return r;
             }},
        };
        for (const Reader& reader : readers) {
            SCOPED_TRACE(reader.what);
            // The first frame is read back only to learn the true colour at (60, 40); drawing it
            // again leaves a frame that exists only on the GPU for the reader.
            draw3D(dev, *m);
            // The truth, with the frame brought over before the drawing.
            const std::uint32_t frame = ReadPixel(60, 40);
            draw3D(dev, *m);
            // The drawing must not read the frame back, and the reader must read it back exactly
            // once, even though it reads two pixels.
            const std::uint64_t readbacks = target.readbacks();
            // Color(10, 20, 30) is 0x0A141E, and the filled rectangle from (5, 5) to (14, 14)
            // covers the probe at (10, 10).
            Color(10, 20, 30);
            Rect(5, 5, 10, 10, 1);
            const auto [drawn, shown] = reader.read();
            EXPECT_EQ(target.readbacks(), readbacks + 1);
            EXPECT_EQ(drawn & 0xFFFFFFu, 0x0A141Eu);
            EXPECT_EQ(shown & 0xFFFFFFu, frame & 0xFFFFFFu);
            // 0x304050 is the clear colour from drawQuad, so this checks that the probe really
            // lies on the quad.
            EXPECT_NE(frame & 0xFFFFFFu, 0x304050u) << "the point lies on the quad";
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace trelm
