// The render pass through the commands: draw order (ordered entities, alpha
// sorting), cameras and their viewports, tweening, fading, culling and the
// statistics, plus reference pictures of lit, textured scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine3d/render_pass.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

using test::pixelAt;

std::uint32_t red(std::uint32_t c) { return (c >> 16) & 255; }
std::uint32_t green(std::uint32_t c) { return (c >> 8) & 255; }
std::uint32_t blue(std::uint32_t c) { return c & 255; }

TEST(RenderPass, OrderedEntitiesIgnoreDepthAndNegativeOrdersComeLast) {
    const bool ran = test::withScene(64, 64, [] {
        test::frontCamera(2);
        // Full-bright quads: red far behind but ordered 1 (drawn first, covered),
        // green in the middle unordered, blue behind everything with order -1 (drawn last, on top).
        const int back = test::makeQuad(0, 0, 0);
        EntityColor(back, 255, 0, 0);
        EntityFX(back, 1);
        EntityOrder(back, 1);
        const int middle = test::makeQuad(0.5f, 0, 1);
        EntityColor(middle, 0, 255, 0);
        EntityFX(middle, 1);
        RenderWorld();
        // The unordered green quad is behind the ordered red one, yet covers it.
        EXPECT_EQ(pixelAt(44, 32), 0x00FF00u);
        EXPECT_EQ(pixelAt(20, 32), 0xFF0000u);
        const int front = test::makeQuad(-0.5f, 0, 3);
        EntityColor(front, 0, 0, 255);
        EntityFX(front, 1);
        EntityOrder(front, -1);
        RenderWorld();
        EXPECT_EQ(pixelAt(28, 32), 0x0000FFu);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// The parts of one model with one order draw as the model lists them, however
// many other ordered models the world holds (a far sky box ordered 9999, say):
// the last part listed is on top.
TEST(RenderPass, EqualOrdersDrawInHierarchyOrder) {
    const bool ran = test::withScene(64, 64, [] {
        test::frontCamera(2);
        for (int others = 0; others <= 3; ++others)
            for (int parts = 2; parts <= 6; ++parts) {
                SCOPED_TRACE("ordered models besides: " + std::to_string(others) + ", parts: " + std::to_string(parts));
                std::vector<int> made;
                for (int i = 0; i < others; ++i) {
                    made.push_back(test::makeQuad(0, 0, 5));
                    EntityOrder(made.back(), 9999 - i);
                }
                const int model = CreatePivot();
                made.push_back(model);
                for (int i = 0; i < parts; ++i) {
                    const int part = test::makeQuad(0, 0, 1);
                    EntityParent(part, model);
                    EntityFX(part, 1);
                    EntityColor(part, static_cast<float>(i * 40), 255, 0);
                    EntityOrder(part, 1);
                }
                RenderWorld();
                EXPECT_EQ(pixelAt(32, 32), (static_cast<std::uint32_t>((parts - 1) * 40) << 16) | 0xFF00u);
                for (int e : made) FreeEntity(e);
            }
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// Models ordered behind everything go after the unblended depth-tested
// ones, on the pixels those leave: the picture is that of drawing them first,
// to the pixel, whatever is in the scene.
TEST(RenderPass, DrawingTheSkyLastGivesThePictureOfDrawingItFirst) {
    const bool ran = test::withScene(96, 72, [] {
        const int camera = test::frontCamera(6);
        CameraClsColor(camera, 20, 30, 40);
        const int texture = CreateTexture(32, 32, 1 + 8);
        SetBuffer(TextureBuffer(texture));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) WritePixel(x, y, static_cast<int>(0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | 90));
        SetBuffer(BackBuffer());
        const int sky = CreateCube();
        ScaleEntity(sky, 40, 40, 40);
        FlipMesh(sky);
        EntityTexture(sky, texture);
        EntityFX(sky, 1);
        EntityOrder(sky, 9999);
        // Ordered too, in front of the sky, blended over it.
        const int haze = test::makeQuad(-2, 1, 3);
        EntityColor(haze, 255, 255, 0);
        EntityAlpha(haze, 0.5f);
        EntityOrder(haze, 5);
        // Depth-tested: lit and textured, another one crossing it, a masked
        // one (whose cut-out pixels are no cover), a blended one over all.
        const int ball = CreateSphere(12);
        EntityTexture(ball, texture);
        PositionEntity(ball, 1, 0, 2);
        const int slab = test::makeQuad(0, -1, 2);
        TurnEntity(slab, 0, 40, 0);
        EntityColor(slab, 0, 200, 100);
        const int masked = CreateTexture(16, 16, 4);
        SetBuffer(TextureBuffer(masked));
        Cls();
        Color(255, 120, 0);
        Oval(2, 2, 12, 12, 1);
        SetBuffer(BackBuffer());
        const int cutOut = test::makeQuad(-1.5f, -1, 1);
        EntityTexture(cutOut, masked);
        const int glass = test::makeQuad(0.5f, 0.5f, 0);
        EntityColor(glass, 100, 100, 255);
        EntityAlpha(glass, 0.4f);
        // On top of everything, and a second camera over part of the view
        // that keeps what the first one drew.
        const int badge = test::makeQuad(2.5f, 1.8f, 4);
        EntityColor(badge, 255, 0, 255);
        EntityFX(badge, 1);
        EntityOrder(badge, -1);
        const int corner = test::frontCamera(9);
        CameraViewport(corner, 60, 40, 36, 32);
        CameraClsMode(corner, 0, 1);
        TurnEntity(corner, 0, 10, 0);
        const int light = CreateLight();
        TurnEntity(light, 30, 20, 0);
        for (int turn = 0; turn < 4; ++turn) {
            SCOPED_TRACE("turn " + std::to_string(turn));
            TurnEntity(camera, static_cast<float>(turn) * 7 - 10, static_cast<float>(turn) * 11, 0);
            e3d::RenderPass::setBehindLast(false);
            RenderWorld();
            const test::Frame first = test::renderedFrame();
            e3d::RenderPass::setBehindLast(true);
            RenderWorld();
            const test::Frame last = test::renderedFrame();
            EXPECT_TRUE(first.argb == last.argb);
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(RenderPass, BlendedGeometryIsDrawnFarthestFirst) {
    const bool ran = test::withScene(64, 64, [] {
        test::frontCamera();
        // Created nearest first: drawn in creation order the far ones would
        // be hidden by the depth test instead of showing through.
        const int colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (int i = 0; i < 3; ++i) {
            const int q = test::makeQuad(0, 0, static_cast<float>(i));
            EntityColor(q, static_cast<float>(colours[i][0]), static_cast<float>(colours[i][1]),
                        static_cast<float>(colours[i][2]));
            EntityFX(q, 1);
            EntityAlpha(q, 0.5f);
        }
        RenderWorld();
        // Blue first (farthest), then green, then red over it: red 128, green 64, blue 32.
        const std::uint32_t c = pixelAt(32, 32);
        EXPECT_NEAR(red(c), 128, 3);
        EXPECT_NEAR(green(c), 64, 3);
        EXPECT_NEAR(blue(c), 32, 3);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(RenderPass, CamerasDrawInOrderIntoTheirViewports) {
    const bool ran = test::withScene(64, 64, [] {
        const int first = test::frontCamera();
        CameraClsColor(first, 255, 0, 0);
        EntityOrder(first, 2);
        const int second = test::frontCamera();
        CameraClsColor(second, 0, 0, 255);
        CameraViewport(second, 32, 0, 32, 64);
        EntityOrder(second, 1);
        const int idle = test::frontCamera();
        CameraClsColor(idle, 0, 255, 0);
        CameraProjMode(idle, 0);
        EntityOrder(idle, 0);
        RenderWorld();
        EXPECT_EQ(pixelAt(10, 10), 0xFF0000u);
        EXPECT_EQ(pixelAt(50, 10), 0x0000FFu);  // the second camera's clear came after the first's drawing
        CameraClsMode(second, 0, 1);
        CameraClsColor(first, 0, 0, 0);
        RenderWorld();
        EXPECT_EQ(pixelAt(50, 10), 0u);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(RenderPass, TweeningDrawsBetweenTheCapturedAndTheCurrentState) {
    test::Frame halfway, placed;
    const bool ran = test::withScene(64, 64, [&] {
        test::frontCamera(10);
        const int cube = CreateCube();
        EntityFX(cube, 1);
        PositionEntity(cube, -4, 0, 0);
        CaptureWorld();
        PositionEntity(cube, 6, 0, 0);
        RenderWorld(0.5f);
        halfway = test::renderedFrame();
        PositionEntity(cube, 1, 0, 0);
        RenderWorld();
        placed = test::renderedFrame();
    });
    if (!ran) GTEST_SKIP() << "no window";
    EXPECT_EQ(halfway.argb, placed.argb);
}

TEST(RenderPass, FadingAndAlphaDecideWhatIsDrawn) {
    const bool ran = test::withScene(64, 64, [] {
        test::frontCamera(15);
        const int q = test::makeQuad(0, 0, 0);
        EntityFX(q, 1);
        EntityAutoFade(q, 10, 20);
        RenderWorld();
        const std::uint32_t c = pixelAt(32, 32);
        EXPECT_NEAR(red(c), 128, 3);  // 15 units away: half its alpha
        EXPECT_EQ(TrisRendered(), 2);
        PositionEntity(q, 0, 0, 5);  // 20 away
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 0);
        PositionEntity(q, 0, 0, 0);
        EntityAlpha(q, 0);
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 0);
        EXPECT_EQ(pixelAt(32, 32), 0u);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(RenderPass, MeshesOutsideTheViewAreNotDrawnAndHiddenSubtreesNeither) {
    const bool ran = test::withScene(64, 64, [] {
        const int camera = test::frontCamera();
        const int a = CreateSphere(8);
        const int child = CreateCube(a);
        PositionEntity(child, 0, 0, 3);
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 224 + 12);
        HideEntity(a);
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 0);
        ShowEntity(a);
        TurnEntity(camera, 0, 180, 0);  // looking away
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 0);
        EXPECT_EQ(EntityInView(a, camera), 0);
        TurnEntity(camera, 0, 180, 0);
        EXPECT_EQ(EntityInView(a, camera), 1);
        // Without hardware multitexturing each extra layer is another pass.
        const int t = CreateTexture(8, 8);
        EntityTexture(a, t, 0, 0);
        EntityTexture(a, t, 0, 1);
        EntityTexture(a, t, 0, 2);
        HideEntity(child);
        HWMultiTex(0);
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 3 * 224);
        HWMultiTex(1);
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 224);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(Cameras, ProjectionMatchesTheViewport) {
    const bool ran = test::withScene(640, 480, [] {
        const int camera = CreateCamera();
        CameraProject(camera, 1, 0, 1);
        EXPECT_FLOAT_EQ(ProjectedX(), 640);
        EXPECT_FLOAT_EQ(ProjectedY(), 240);
        EXPECT_FLOAT_EQ(ProjectedZ(), 1);
        CameraProject(camera, 0, 0, -1);
        EXPECT_EQ(ProjectedX(), 0);
        EXPECT_EQ(ProjectedZ(), 0);
        CameraProject(camera, 0, 0, 2000);
        EXPECT_EQ(ProjectedZ(), 0);
        CameraZoom(camera, 2);
        CameraProject(camera, 0.5f, 0.5f, 2);
        EXPECT_FLOAT_EQ(ProjectedX(), 480);
        EXPECT_FLOAT_EQ(ProjectedY(), 80);
        CameraProjMode(camera, 2);
        CameraProject(camera, 0.5f, 0, 7);
        EXPECT_FLOAT_EQ(ProjectedX(), 640);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(Lights, ConeAnglesAreClampedAndEveryKindLights) {
    const bool ran = test::withScene(192, 64, [] {
        const int camera = test::frontCamera(6);
        CameraZoom(camera, 1.5f);
        AmbientLight(0, 0, 0);
        const int spheres[3] = {CreateSphere(16), CreateSphere(16), CreateSphere(16)};
        for (int i = 0; i < 3; ++i) PositionEntity(spheres[i], static_cast<float>(i - 1) * 2.6f, 0, 0);
        const int lights[3] = {CreateLight(1), CreateLight(2), CreateLight(3)};
        for (int i = 0; i < 3; ++i) HideEntity(lights[i]);
        LightConeAngles(lights[2], 90, 45);  // outer clamped up to inner
        const char* names[3] = {"scene_light_directional", "scene_light_point", "scene_light_spot"};
        for (int i = 0; i < 3; ++i) {
            ShowEntity(lights[i]);
            PositionEntity(lights[i], 0, 0, -3);
            RotateEntity(lights[i], 30, -20, 0);
            LightColor(lights[i], 255, 230, 200);
            if (i > 0) LightRange(lights[i], 2);
            RenderWorld();
            EXPECT_EQ(test::compareWithReference(names[i], test::renderedFrame(), 8, 0.01), "");
            HideEntity(lights[i]);
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace trelm
