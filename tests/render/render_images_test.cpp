// Small pictures drawn with the device alone (no engine), compared with
// reference pictures: lights, fog, blend modes, layer blends, wireframe,
// culling, sphere and cube maps, alpha test, vertex colours.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "render/render_fixture.hpp"

namespace trelm {

namespace {

using test::beginFrame;
using test::fillQuad;

constexpr int kWidth = 96, kHeight = 64;

// An n x n grid of side 2 * half at depth z; `bulge` bends its normals
// outward like a sphere's front (0 keeps them facing the camera).
void fillGrid(DeviceMesh& m, int n, float cx, float cy, float z, float half, bool bulge,
              std::function<std::uint32_t(float, float)> colour = nullptr) {
    // The grid is written row by row from the top, (n + 1) squared vertices: n = 12 gives 169 and
    // n = 16 gives 289, the vertex counts the cases pass to renderMesh.
    DeviceVertex* v = m.lock(true);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(n), t = static_cast<float>(j) / static_cast<float>(n);
            // x and y run from -1 to 1, with y flipped so that t = 0 is the top row; for example n
            // = 4, i = 1 gives s = 0.25 and x = -0.5.
            const float x = -1 + 2 * s, y = 1 - 2 * t;
            float nx = 0, ny = 0, nz = -1;
            if (bulge) {
                // r2 is capped at 0.98 so the square's corners, where x * x + y * y reaches 2,
                // still give a real root; nz stays at or below -sqrt(0.02), about -0.14, always
                // toward the camera.
                const float r2 = std::min(x * x + y * y, 0.98f);
                nx = x;
                ny = y;
                nz = -std::sqrt(1 - r2);
                // Where r2 was capped, the normal is longer than one: at the corner (1, 1) it is
                // (1, 1, -0.14), about 1.42 long, so it is divided back to unit length.
                const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
                nx /= len;
                ny /= len;
                nz /= len;
            }
            // Both UV sets get the same s, t, so a texture spans the whole grid once; with no
            // colour function every vertex is opaque white.
            v[j * (n + 1) + i] = {cx + x * half, cy + y * half, z, nx, ny, nz, colour ? colour(s, t) : 0xFFFFFFFFu,
                                  s, t, s, t};
        }
    m.unlock();
    std::uint16_t* idx = m.indices();
    int k = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // tl + n + 1 is the vertex one row down; with at most 289 vertices here, every index
            // fits in 16 bits.
            const auto tl = static_cast<std::uint16_t>(j * (n + 1) + i), tr = static_cast<std::uint16_t>(tl + 1),
                       bl = static_cast<std::uint16_t>(tl + n + 1), br = static_cast<std::uint16_t>(bl + 1);
            // Each cell gives two triangles in the same clockwise order as fillQuad, so the grid
            // holds 2 * n * n triangles from index 0: 288 for n = 12 and 512 for n = 16.
            for (std::uint16_t q : {tl, tr, br, tl, br, bl}) idx[k++] = q;
        }
}

// The texture flag is always added, and the canvas is looked up through the handle createCanvas
// returns, so the caller gets a reference and not ownership.
Canvas& texture(GraphicsDisplay& d, int size, int flags) {
    return *d.canvas(d.createCanvas(size, size, flags | kCanvasTexture));
}

// Four coloured quadrants: red, green / blue, white.
Canvas& quadrants(GraphicsDisplay& d, int flags = kCanvasColour) {
    // Quadrant q sits at ((q % 2) * 8, (q / 2) * 8): q = 1 is the top right at (8, 0) and q = 2
    // the bottom left at (0, 8).
    Canvas& c = texture(d, 16, flags);
    const std::uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int q = 0; q < 4; ++q) {
        c.setColor(colours[q]);
        c.rect((q % 2) * 8, (q / 2) * 8, 8, 8, true);
    }
    return c;
}

// Only the base colour, alpha, blend and fx are set; every other field keeps RenderState's
// defaults.
RenderState material(float r, float g, float b, float alpha = 1, int blend = 0, int fx = 0) {
    RenderState s;
    s.red = r;
    s.green = g;
    s.blue = b;
    s.alpha = alpha;
    s.blend = blend;
    s.fx = fx;
    return s;
}

// The name names both the case in the trace and the reference picture; tolerance and maxOff go
// unchanged to compareWithReference.
struct ImageCase {
    const char* name;
    int tolerance;
    double maxOff;
    std::function<void(GraphicsDisplay&, RenderDevice&, DeviceMesh&)> draw;
};

// Centres for a grid of three columns and two rows of quads at depth 4, shared by the cases that
// lay out several quads.
const float kCol[3] = {-2, 0, 2};
const float kRow[2] = {1, -1};

const ImageCase kCases[] = {
    {"light_directional", 8, 0.01,
     [](GraphicsDisplay&, RenderDevice& dev, DeviceMesh& m) {
         DeviceLight* l = dev.createLight(1);
         l->setDirection(0.6f, -0.5f, 1);
         l->r = 1, l->g = 0.8f, l->b = 0.3f;
         dev.setAmbient(0.1f, 0.1f, 0.2f);
         beginFrame(dev, {l});
         fillGrid(m, 12, 0, 0, 4, 1.8f, true);
         RenderState s = material(1, 1, 1);
         s.shininess = 0.6f;
         dev.setRenderState(s);
         // Arguments match fillGrid with n = 12: 169 vertices and 288 triangles from the start of
         // the mesh.
         dev.renderMesh(m, 0, 169, 0, 288);
         // The light is freed inside the case that made it, so no later case starts with it.
         dev.freeLight(l);
     }},
    {"light_point", 8, 0.01,
     [](GraphicsDisplay&, RenderDevice& dev, DeviceMesh& m) {
         DeviceLight* l = dev.createLight(2);
         l->setPosition(-1, 0.5f, 3);
         l->setRange(1.5f);
         l->r = 0.3f, l->g = 1, l->b = 0.4f;
         dev.setAmbient(0.05f, 0.05f, 0.05f);
         beginFrame(dev, {l});
         fillGrid(m, 16, 0, 0, 4, 2.2f, false);
         dev.setRenderState(material(1, 1, 1));
         // n = 16 gives 289 vertices and 512 triangles.
         dev.renderMesh(m, 0, 289, 0, 512);
         dev.freeLight(l);
     }},
    {"light_spot", 8, 0.01,
     [](GraphicsDisplay&, RenderDevice& dev, DeviceMesh& m) {
         DeviceLight* l = dev.createLight(3);
         l->setPosition(0, 0, 0);
         l->setDirection(0.3f, 0, 1);
         l->setRange(4);
         l->setConeAngles(0.3f, 0.8f);
         dev.setAmbient(0.05f, 0.05f, 0.1f);
         beginFrame(dev, {l});
         fillGrid(m, 16, 0, 0, 4, 2.5f, false);
         dev.setRenderState(material(1, 0.9f, 0.7f));
         dev.renderMesh(m, 0, 289, 0, 512);
         dev.freeLight(l);
     }},
    {"fog", 8, 0.01,
     [](GraphicsDisplay&, RenderDevice& dev, DeviceMesh& m) {
         beginFrame(dev);
         dev.setFogMode(1);
         dev.setFogRange(3, 12);
         dev.setFogColor(0.2f, 0.3f, 0.9f);
         // Depths 3, 7 and 11 lie inside the fog range of 3 to 12, so each quad gets a different
         // amount of fog.
         const float depth[3] = {3, 7, 11};
         for (int i = 0; i < 3; ++i) {
             // Position and size are scaled by depth / 4, so each quad looks as large as it would
             // at depth 4; at depth 11 the centre is at x = 5.5 and half is 2.2.
             fillQuad(m, kCol[i] * depth[i] / 4, 0, depth[i], 0.8f * depth[i] / 4);
             // Fog off for the lower half: fx 8 on a second, smaller quad.
             dev.setRenderState(material(1, 0.9f, 0.1f, 1, 0, kFxFullBright));
             dev.renderMesh(m, 0, 4, 0, 2);
             // The smaller quad below has fog switched off, so each column shows the fogged and
             // the plain colour side by side.
             fillQuad(m, kCol[i] * depth[i] / 4, -1.4f * depth[i] / 4, depth[i], 0.3f * depth[i] / 4);
             dev.setRenderState(material(1, 0.9f, 0.1f, 1, 0, kFxFullBright | kFxNoFog));
             dev.renderMesh(m, 0, 4, 0, 2);
         }
         // Fog is reset because the same device draws the next cases.
         dev.setFogMode(0);
     }},
    {"blend_modes", 4, 0.01,
     [](GraphicsDisplay&, RenderDevice& dev, DeviceMesh& m) {
         beginFrame(dev);
         // A background of two colours, then a half-transparent orange quad
         // in each blend mode: none, alpha, multiply, add.
         fillQuad(m, -1.5f, 0, 5, 1.5f);
         dev.setRenderState(material(0.2f, 0.6f, 0.9f, 1, 0, kFxFullBright));
         dev.renderMesh(m, 0, 4, 0, 2);
         fillQuad(m, 1.5f, 0, 5, 1.5f);
         dev.setRenderState(material(0.9f, 0.9f, 0.9f, 1, 0, kFxFullBright));
         dev.renderMesh(m, 0, 4, 0, 2);
         const float x[4] = {-2.2f, -0.75f, 0.75f, 2.2f};
         // The z mode is changed only around the four overlay quads and restored to 0 after them.
         dev.setZMode(1);
         for (int b = 0; b < 4; ++b) {
             fillQuad(m, x[b], 0, 4, 0.5f);
             // The loop index is passed as the blend, so the four quads show blends 0 to 3 over
             // both background colours.
             dev.setRenderState(material(1, 0.5f, 0.1f, 0.5f, b, kFxFullBright));
             dev.renderMesh(m, 0, 4, 0, 2);
         }
         dev.setZMode(0);
     }},
    {"layer_blends", 6, 0.01,
     [](GraphicsDisplay& d, RenderDevice& dev, DeviceMesh& m) {
         Canvas& base = quadrants(d);
         // A second layer with an alpha ramp from left to right.
         Canvas& over = texture(d, 16, kCanvasColour | kCanvasAlpha);
         // The alpha is x * 17, so it runs from 0 in column 0 to 255 in column 15.
         for (int y = 0; y < 16; ++y)
             for (int x = 0; x < 16; ++x)
                 over.setPixelFast(x, y, static_cast<std::uint32_t>(x * 17) << 24 | 0x8080C0u);
         beginFrame(dev);
         for (int b = 0; b < 6; ++b) {
             // b % 3 picks the column and b / 3 the row, so the six quads fill a 3 x 2 grid.
             fillQuad(m, kCol[b % 3], kRow[b / 3], 4, 0.85f);
             RenderState s = material(1, 1, 1, 1, 0, kFxFullBright);
             s.layers[0] = {&base, nullptr, 2, 0};
             // Quad 0 shows the base layer alone; quads 1 to 5 add the ramp with layer blends 1 to
             // 5.
             if (b > 0) s.layers[1] = {&over, nullptr, b, 0};
             dev.setRenderState(s);
             dev.renderMesh(m, 0, 4, 0, 2);
         }
     }},
    {"wireframe_and_culling", 4, 0.02,
     [](GraphicsDisplay&, RenderDevice& dev, DeviceMesh& m) {
         beginFrame(dev);
         // Columns: normal, flipped, both sides; rows: listed clockwise, counter-clockwise.
         for (int c = 0; c < 3; ++c)
             for (int r = 0; r < 2; ++r) {
                 fillQuad(m, kCol[c], kRow[r], 4, 0.8f);
                 if (r == 1) {
                     std::uint16_t* i = m.indices();
                     // Swapping the second and third index of each triangle gives the
                     // counter-clockwise order used in the lower row.
                     const std::uint16_t reversed[6] = {0, 2, 1, 0, 3, 2};
                     for (int k = 0; k < 6; ++k) i[k] = reversed[k];
                 }
                 // Only column 1 has flipped triangles, and only column 2's lower quad is
                 // wireframe; column 2 also has culling off through kFxNoCull.
                 dev.setFlippedTris(c == 1);
                 dev.setWireframe(c == 2 && r == 1);
                 dev.setRenderState(material(0.9f, 0.3f + 0.3f * static_cast<float>(c), 0.2f, 1, 0,
                                             kFxFullBright | (c == 2 ? kFxNoCull : 0)));
                 dev.renderMesh(m, 0, 4, 0, 2);
             }
         // Both device switches are reset so later cases draw with the defaults.
         dev.setFlippedTris(false);
         dev.setWireframe(false);
     }},
    {"sphere_map", 8, 0.02,
     [](GraphicsDisplay& d, RenderDevice& dev, DeviceMesh& m) {
         Canvas& env = quadrants(d, kCanvasColour | kCanvasSphereMap);
         beginFrame(dev);
         fillGrid(m, 16, 0, 0, 4, 1.9f, true);
         RenderState s = material(1, 1, 1, 1, 0, kFxFullBright);
         s.layers[0] = {&env, nullptr, 2, 0};
         dev.setRenderState(s);
         // Grid with n = 16: 289 vertices and 512 triangles.
         dev.renderMesh(m, 0, 289, 0, 512);
     }},
    {"cube_map", 8, 0.02,
     [](GraphicsDisplay& d, RenderDevice& dev, DeviceMesh& m) {
         // Each of the six faces is selected and cleared to its own colour before any drawing, so
         // the faces can be told apart in the picture.
         Canvas& cube = texture(d, 8, kCanvasColour | kCanvasCubeMap);
         const std::uint32_t faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFF00FF};
         for (int f = 0; f < 6; ++f) {
             cube.selectCubeFace(f);
             cube.setClsColor(faces[f]);
             cube.cls();
         }
         beginFrame(dev);
         // Left: normals (no transform); right: reflection with the view turned a little.
         fillGrid(m, 12, -1.5f, 0, 4, 1.4f, true);
         cube.setCubeMode(2 | 4);
         RenderState s = material(1, 1, 1, 1, 0, kFxFullBright);
         s.layers[0] = {&cube, nullptr, 2, 0};
         dev.setRenderState(s);
         dev.renderMesh(m, 0, 169, 0, 288);
         // Refilling the mesh is safe here because the left grid was already drawn.
         fillGrid(m, 12, 1.5f, 0, 4, 1.4f, true);
         cube.setCubeMode(1);
         // The render state is set again after the cube mode changes, and the same s is reused.
         dev.setRenderState(s);
         dev.renderMesh(m, 0, 169, 0, 288);
     }},
    {"alpha_test_and_vertex_colours", 6, 0.01,
     [](GraphicsDisplay& d, RenderDevice& dev, DeviceMesh& m) {
         Canvas& ramp = texture(d, 16, kCanvasColour | kCanvasAlpha);
         for (int y = 0; y < 16; ++y)
             for (int x = 0; x < 16; ++x) ramp.setPixelFast(x, y, static_cast<std::uint32_t>(x * 17) << 24 | 0xFFFFFFu);
         beginFrame(dev);
         // Left: alpha test at 128 keeps the right half of the ramp, unblended.
         fillQuad(m, -1.5f, 0, 4, 1.2f);
         RenderState s = material(0.3f, 0.9f, 0.3f, 1, 0, kFxFullBright | kFxAlphaTest);
         s.layers[0] = {&ramp, nullptr, 2, 0};
         dev.setRenderState(s);
         dev.renderMesh(m, 0, 4, 0, 2);
         // Right: vertex colours, smooth above and flat below.
         auto colour = [](float u, float v) {
             // u feeds red and v green, with blue fixed at 0x40; for example u = 0.5 gives red
             // 127.
             return 0xFF000000u | static_cast<std::uint32_t>(u * 255) << 16 | static_cast<std::uint32_t>(v * 255) << 8 | 0x40u;
         };
         // n = 4 gives 25 vertices and 32 triangles, eight per row of cells.
         fillGrid(m, 4, 1.5f, 0, 4, 1.2f, false, colour);
         dev.setRenderState(material(1, 1, 1, 1, 0, kFxFullBright | kFxVertexColour));
         dev.renderMesh(m, 0, 25, 0, 16);
         dev.setRenderState(material(1, 1, 1, 1, 0, kFxFullBright | kFxVertexColour | kFxFlat));
         // Starting at triangle 16 skips the top two rows of cells (2 * 8 triangles), so the flat
         // draw covers the lower half.
         dev.renderMesh(m, 0, 25, 16, 16);
     }},
};

TEST(RenderImages, EachPictureMatchesItsReference) {
    const bool ran = test::withDevice(kWidth, kHeight, [](GraphicsDisplay& d, RenderDevice& dev) {
        // One mesh of 400 vertices and 600 triangles is reused by every case; the largest case
        // needs 289 and 512.
        DeviceMesh* mesh = d.createMesh(400, 600);
        ASSERT_NE(mesh, nullptr);
        for (const ImageCase& c : kCases) {
            SCOPED_TRACE(c.name);
            // The projection and ambient light are set again before each case because cases change
            // the ambient light.
            dev.setPerspective(1, 100, 1.5f, 1);
            dev.setAmbient(0.5f, 0.5f, 0.5f);
            c.draw(d, dev, *mesh);
            // The scene is ended before the back buffer is read, so the comparison sees the
            // finished picture.
            dev.endScene();
            EXPECT_EQ(test::compareWithReference(c.name, test::backBuffer(d), c.tolerance, c.maxOff), "");
        }
    });
    // When withDevice found no window the test is skipped, not passed.
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace

}  // namespace trelm
