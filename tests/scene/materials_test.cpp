// Materials as programs set them through brushes and textures, drawn by the
// whole path (brush -> render state -> device) and compared with reference
// pictures: entity blends over a background, added and multiplied texture
// layers, sphere and cube maps, flat shading, both sides, fog and wireframe.
#include <gtest/gtest.h>

#include <algorithm>

#include "scene/scene_run.hpp"

namespace trelm {
namespace {

// A texture of `size` squares in two colours.
int checker(int size, int flags, int a, int b) {
    const int t = CreateTexture(size, size, flags);
    SetBuffer(TextureBuffer(t));
    ClsColor((a >> 16) & 255, (a >> 8) & 255, a & 255);
    Cls();
    Color((b >> 16) & 255, (b >> 8) & 255, b & 255);
    for (int y = 0; y < size; y += 8)
        for (int x = (y / 8) % 2 * 8; x < size; x += 16) Rect(x, y, 8, 8, 1);
    return t;
}

int cubeTexture() {
    const int t = CreateTexture(32, 32, 1 | 128);
    const int colours[6] = {0xFF4040, 0x40FF40, 0x4040FF, 0xFFFF40, 0xFFFFFF, 0x202020};
    SetBuffer(TextureBuffer(t));
    for (int face = 0; face < 6; ++face) {
        SetCubeFace(t, face);
        ClsColor((colours[face] >> 16) & 255, (colours[face] >> 8) & 255, colours[face] & 255);
        Cls();
    }
    SetCubeFace(t, 0);
    return t;
}

int shineTexture() {
    const int t = CreateTexture(64, 64, 1 | 64);
    SetBuffer(TextureBuffer(t));
    ClsColor(0, 0, 0);
    Cls();
    Color(255, 255, 255);
    Oval(14, 14, 16, 16, 1);
    return t;
}

void place(int entity, int column, int row) {
    PositionEntity(entity, static_cast<float>(column) * 2.5f - 3.75f, 1.25f - static_cast<float>(row) * 2.5f, 0);
}

TEST(Materials, BrushesTexturesAndEffectsAsDrawn) {
    const bool ran = test::withScene(256, 128, [] {
        const int camera = CreateCamera();
        PositionEntity(camera, 0, 0, -10);
        CameraZoom(camera, 2);
        CameraClsColor(camera, 40, 40, 60);
        const int light = CreateLight();
        RotateEntity(light, 35, -30, 0);
        AmbientLight(70, 70, 70);
        // A backdrop the blended objects show it through.
        const int back = CreateCube();
        ScaleEntity(back, 6, 3, 0.1f);
        PositionEntity(back, 0, 0, 1.5f);
        EntityTexture(back, checker(32, 1, 0x808080, 0xC0A060));
        EntityFX(back, 1);

        const int alpha = CreateSphere(12);
        place(alpha, 0, 0);
        EntityColor(alpha, 255, 60, 60);
        EntityAlpha(alpha, 0.5f);
        const int multiply = CreateSphere(12);
        place(multiply, 1, 0);
        EntityColor(multiply, 120, 255, 120);
        EntityBlend(multiply, 2);
        const int add = CreateSphere(12);
        place(add, 2, 0);
        EntityColor(add, 60, 60, 200);
        EntityBlend(add, 3);
        const int layers = CreateCube();
        place(layers, 3, 0);
        TurnEntity(layers, 20, 30, 0);
        const int glow = checker(16, 1, 0x000000, 0x404000);
        TextureBlend(glow, 3);
        EntityTexture(layers, checker(32, 1 | 8, 0x3050A0, 0xE0E0E0), 0, 0);
        EntityTexture(layers, glow, 0, 1);

        const int sphereMapped = CreateSphere(16);
        place(sphereMapped, 0, 1);
        EntityColor(sphereMapped, 90, 90, 160);
        const int shine = shineTexture();
        TextureBlend(shine, 3);
        EntityTexture(sphereMapped, shine);
        const int cubeMapped = CreateSphere(16);
        place(cubeMapped, 1, 1);
        EntityTexture(cubeMapped, cubeTexture());
        EntityFX(cubeMapped, 1);
        const int flat = CreateSphere(8);
        place(flat, 2, 1);
        EntityColor(flat, 230, 180, 80);
        EntityFX(flat, 4);
        const int open = CreateCylinder(12, 0);  // an open tube: its inside shows only with both sides drawn
        place(open, 3, 1);
        TurnEntity(open, -50, 0, 0);
        EntityColor(open, 200, 120, 220);
        EntityFX(open, 16);
        RenderWorld();
        EXPECT_EQ(test::compareWithReference("scene_materials", test::renderedFrame(), 10, 0.01), "");

        // The same world in fog, and as wire.
        CameraFogMode(camera, 1);
        CameraFogRange(camera, 9, 12);
        CameraFogColor(camera, 200, 200, 220);
        EntityFX(back, 0);
        RenderWorld();
        EXPECT_EQ(test::compareWithReference("scene_materials_fog", test::renderedFrame(), 10, 0.01), "");
        CameraFogMode(camera, 0);
        WireFrame(1);
        RenderWorld();
        EXPECT_EQ(test::compareWithReference("scene_materials_wire", test::renderedFrame(), 10, 0.01), "");
        WireFrame(0);
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// Fog is reckoned at each pixel: a floor of two triangles reaching from
// before the fog range to past it fogs by the depth of each row.
TEST(Materials, FogFollowsTheDepthAcrossATriangle) {
    const bool ran = test::withScene(256, 256, [] {
        const int camera = CreateCamera();  // at the origin, looking along +z, a right angle of view
        CameraClsColor(camera, 0, 0, 0);
        CameraFogMode(camera, 1);
        CameraFogRange(camera, 10, 20);
        CameraFogColor(camera, 255, 255, 255);
        const int floor = CreateMesh();
        const int s = CreateSurface(floor);
        AddVertex(s, -50, -8, 1);
        AddVertex(s, 50, -8, 1);
        AddVertex(s, 50, -8, 60);
        AddVertex(s, -50, -8, 60);
        AddTriangle(s, 0, 1, 2);
        AddTriangle(s, 0, 2, 3);
        EntityColor(floor, 0, 0, 0);
        EntityFX(floor, 1 | 16);  // full bright, both sides: only the fog lightens it
        RenderWorld();
        // The row through depth z is 128 + 128 * 8 / z; the floor is black, the fog white.
        for (int row = 150; row < 256; row += 3) {
            const double z = 8.0 * 128.0 / (row + 0.5 - 128.0);
            const double fog = std::clamp((z - 10.0) / 10.0, 0.0, 1.0);
            const int grey = static_cast<int>(test::pixelAt(128, row) & 0xFF);
            EXPECT_NEAR(grey, fog * 255.0, 4.0) << "row " << row << ", depth " << z;
        }
    });
    if (!ran) GTEST_SKIP() << "no window";
}

// The share of pixels between black and white: the edges antialiasing smoothed.
int greyPixels(int size) {
    int n = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::uint32_t red = (test::pixelAt(x, y) >> 16) & 0xFF;
            n += red > 8 && red < 247;
        }
    return n;
}

// AntiAlias draws through a multisampled copy of the picture: a white square
// turned on black gets grey edges, what 2D drawing put on the back buffer
// stays under the 3D drawing, and switching it off keeps the picture.
TEST(Materials, AntiAliasSmoothsEdges) {
    const bool ran = test::withScene(128, 128, [] {
        const int camera = CreateCamera();
        PositionEntity(camera, 0, 0, -4);
        CameraClsMode(camera, 0, 1);  // the picture stays: 2D drawing shows under the 3D
        const int square = test::makeQuad(0, 0, 0);
        RotateEntity(square, 0, 0, 20);
        EntityFX(square, 1);
        const auto frame = [](bool antiAlias) {
            AntiAlias(antiAlias ? 1 : 0);
            Cls();
            Color(0, 0, 255);
            Rect(0, 0, 8, 8, 1);
            RenderWorld();
        };
        frame(false);
        EXPECT_EQ(greyPixels(128), 0) << "without antialiasing every pixel is black or white";
        frame(true);
        const int smoothed = greyPixels(128);
        EXPECT_GT(smoothed, 60) << "the square's four edges";
        EXPECT_EQ(test::pixelAt(2, 2), 0x0000FFu) << "the 2D drawing under the 3D";
        EXPECT_EQ(test::pixelAt(64, 64), 0xFFFFFFu);
        AntiAlias(0);
        EXPECT_EQ(greyPixels(128), smoothed) << "switched off, the picture stays as drawn";
    });
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace trelm
