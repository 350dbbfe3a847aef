// Sprites, planes and mirrors drawn by the render pass: view modes, handles,
// batching, the plane under fog, a mirror reflecting a lit cube.
#include <gtest/gtest.h>

#include "engine3d/sprite.hpp"
#include "engine3d/world.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "platform/render/render_device.hpp"
#include "runtime_error_of.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

// Draws a ring into a new 32 x 32 texture with 2D commands: black, an orange disc spanning 2 to 30
// and a blue one spanning 10 to 22, both centred on 16. The texture's buffer is still the current
// buffer on return.
int ringTexture(int flags) {
    const int t = CreateTexture(32, 32, flags);
    SetBuffer(TextureBuffer(t));
    ClsColor(0, 0, 0);
    Cls();
    Color(255, 200, 60);
    Oval(2, 2, 28, 28, 1);
    Color(60, 120, 255);
    Oval(10, 10, 12, 12, 1);
    return t;
}

// One sprite per view mode in a row, seen by a rolled, pitched camera, is checked against one
// reference picture. The body ends on a deliberate error, hence the true passed to withScene.
TEST(Sprites, ViewModesHandlesAndRotation) {
    const bool ran = test::withScene(256, 96, [] {
        const int camera = CreateCamera();
        PositionEntity(camera, 0, 3, -10);
        RotateEntity(camera, 15, 0, 10);  // rolled, so mode 1 rolls with it
        CameraClsColor(camera, 30, 30, 50);
        const int texture = ringTexture(1 | 4);
        for (int mode = 1; mode <= 4; ++mode) {
            const int s = CreateSprite();
            EntityTexture(s, texture);
            // x = mode · 3.2 - 8 puts the four sprites at -4.8, -1.6, 1.6 and 4.8.
            PositionEntity(s, static_cast<float>(mode) * 3.2f - 8, 1.5f, 0);
            TurnEntity(s, 0, 50, 0);  // modes 2 and 4 keep this turn
            SpriteViewMode(s, mode);
            if (mode == 4) {
                // Only the mode 4 sprite is rotated and stretched, so the picture shows both on
                // that one mode.
                RotateSprite(s, 30);
                ScaleSprite(s, 1.4f, 0.8f);
            }
        }
        RenderWorld();
        EXPECT_EQ(test::compareWithReference("scene_sprite_modes", test::renderedFrame(), 10, 0.01), "");

        // HandleSprite (1, 1): the top right corner sits at the entity.
        const int h = CreateSprite();
        HandleSprite(h, 1, 1);
        SpriteViewMode(h, 2);
        PositionEntity(h, 5, 6, 7);
        RenderWorld();
        const auto& quad = static_cast<e3d::Sprite*>(e3d::modelFor(h).asSprite())->quad();
        // Corner 1 lands on the entity at (5, 6) and corner 3, diagonally opposite, at (3, 4): the
        // quad spans 2 units in x and in y, all of it below and left of the handle.
        EXPECT_NEAR(quad[1].x, 5, 1e-5);
        EXPECT_NEAR(quad[1].y, 6, 1e-5);
        EXPECT_NEAR(quad[3].x, 3, 1e-5);
        EXPECT_NEAR(quad[3].y, 4, 1e-5);
        // A cube is not a sprite, so this raises the error the body raises on purpose.
        EXPECT_EQ(test::errorOf([&] { SpriteViewMode(CreateCube(), 1); }), "Entity is not a sprite");
    }, true);
    if (!ran) GTEST_SKIP() << "no window";
}

// One sprite and 499 copies share texture and blend, so at two triangles each the pass counts 1000
// triangles, which the test asks to go out in at most two draw calls.
TEST(Sprites, ManySpritesOfOneBrushAreOneDraw) {
    const bool ran = test::withScene(128, 128, [] {
        const int camera = CreateCamera();
        PositionEntity(camera, 0, 0, -30);
        const int texture = ringTexture(1 | 2);
        const int first = CreateSprite();
        EntityTexture(first, texture);
        EntityBlend(first, 3);
        for (int i = 1; i < 500; ++i) {
            const int s = CopyEntity(first);
            // x = i % 25 - 12 runs over -12..12, y = i / 25 - 10 over -10..9, and z = i % 7
            // spreads depths over 0..6.
            PositionEntity(s, static_cast<float>(i % 25) - 12, static_cast<float>(i / 25) - 10, static_cast<float>(i % 7));
        }
        RenderDevice& device = *graphicsState().display->device();
        RenderWorld();
        // The count is taken after one full render, so only the draws of the second pass are
        // measured.
        const int before = device.drawCalls();
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 1000);
        EXPECT_LE(device.drawCalls() - before, 2);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// Fog colour equals the clear colour and fog runs from 10 to 150 inside a far range of 200, so the
// plane fades into the background toward the horizon.
TEST(Planes, AFoggedPlaneToTheHorizonAndNothingFromBelow) {
    const bool ran = test::withScene(160, 120, [] {
        const int camera = CreateCamera();
        PositionEntity(camera, 0, 4, 0);
        RotateEntity(camera, 10, 0, 0);
        CameraRange(camera, 1, 200);
        CameraFogMode(camera, 1);
        CameraFogRange(camera, 10, 150);
        CameraFogColor(camera, 170, 190, 220);
        CameraClsColor(camera, 170, 190, 220);
        const int plane = CreatePlane(8);
        const int t = CreateTexture(16, 16, 1 | 8);
        SetBuffer(TextureBuffer(t));
        ClsColor(60, 140, 60);
        Cls();
        Color(200, 220, 120);
        // Two light 8 x 8 squares on green make a checker on the 16 x 16 texture.
        Rect(0, 0, 8, 8, 1);
        Rect(8, 8, 8, 8, 1);
        ScaleTexture(t, 4, 4);
        EntityTexture(plane, t);
        RenderWorld();
        EXPECT_GT(TrisRendered(), 0);
        EXPECT_EQ(test::compareWithReference("scene_plane_fog", test::renderedFrame(), 10, 0.01), "");
        // From below, the plane yields no triangle at all, not merely a hidden picture.
        PositionEntity(camera, 0, -4, 0);
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 0);
        EXPECT_EQ(test::errorOf([] { CreatePlane(21); }), "Illegal number of segments");
        EXPECT_EQ(test::errorOf([] { CreatePlane(0); }), "Illegal number of segments");
        CreatePlane(20);  // more than the 16 a fixed grid would hold
        // Back above, the count covers both planes, the first one and the 20-segment one.
        PositionEntity(camera, 0, 4, 0);
        RenderWorld();
        EXPECT_GT(TrisRendered(), 0);
    }, true);
    if (!ran) GTEST_SKIP() << "no window";
}

TEST(Mirrors, AMirrorReflectsALitCube) {
    const bool ran = test::withScene(160, 120, [] {
        const int camera = CreateCamera();
        PositionEntity(camera, 0, 4, -8);
        RotateEntity(camera, 25, 0, 0);
        CameraClsColor(camera, 20, 20, 30);
        const int light = CreateLight();
        RotateEntity(light, 40, 30, 0);
        const int cube = CreateCube();
        PositionEntity(cube, 0, 1.5f, 0);
        TurnEntity(cube, 0, 30, 20);
        EntityColor(cube, 230, 120, 60);
        CreateMirror();
        // Under the mirror: seen through the floor, but not reflected above it
        // (the reflection is clipped at the mirror's plane).
        const int under = CreateSphere(12);
        PositionEntity(under, 2.5f, -2, 1);
        EntityColor(under, 60, 220, 60);
        // A half-transparent floor at the mirror lets the reflection show.
        const int floor = CreateCube();
        // Squashed to a thin slab and lowered just below y = 0.
        ScaleEntity(floor, 5, 0.01f, 5);
        PositionEntity(floor, 0, -0.01f, 0);
        EntityColor(floor, 80, 90, 140);
        EntityAlpha(floor, 0.6f);
        RenderWorld();
        EXPECT_EQ(test::compareWithReference("scene_mirror", test::renderedFrame(), 10, 0.01), "");
    });
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace trelm
