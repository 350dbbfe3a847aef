// A lit, textured 3D scene on the runtime, through the public API only: a
// chequered floor, marbles that roll around a spinning cube with a sphere-
// mapped shine, a glass cube, an orbiting coloured point light under a sky
// box, and a 2D overlay drawn on the rendered frame.
//
//   trelm-sample-3d [--frames N] [--shot FILE.bmp]
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "trelm/commands.hpp"
#include "trelm/program.hpp"
#include "../sample_options.hpp"

namespace {


// Draws on a new texture's first frame and returns it.
template <typename Paint>
int paintedTexture(int size, int flags, Paint paint) {
    // Leaves the texture's buffer current; program() sets BackBuffer only after all painting is
    // done.
    const int texture = trelm::CreateTexture(size, size, flags);
    trelm::SetBuffer(trelm::TextureBuffer(texture));
    // The paint step gets the width the texture actually has rather than the size requested.
    paint(trelm::TextureWidth(texture));
    return texture;
}

int marbleTexture(int red, int green, int blue) {
    return paintedTexture(128, 1 | 8, [&](int size) {
        trelm::ClsColor(red, green, blue);
        trelm::Cls();
        // Swirls of a lighter tone.
        trelm::Color(std::min(255, red + 90), std::min(255, green + 90), std::min(255, blue + 90));
        for (int k = 0; k < 6; ++k) {
            // Six evenly spaced bands; at width 128 they start at rows 0, 21, 42, 64, 85 and 106.
            const int y = k * size / 6;
            for (int x = 0; x < size; ++x)
                trelm::Rect(x, y + static_cast<int>(6 * std::sin(x * 0.1f + k)), 1, 4, 1);
        }
    });
}

int shineTexture() {
    // A sphere map: a soft white highlight up and to the left.
    return paintedTexture(128, 1 | 64, [](int size) {
        trelm::ClsColor(0, 0, 0);
        trelm::Cls();
        // Rings shrink by 2 from size / 3, brightest innermost: at 128, r = 42 gives v = 0 and r =
        // 2 gives 243; each smaller ring overwrites the centre of the previous one, around (42,
        // 42).
        for (int r = size / 3; r > 0; r -= 2) {
            const int v = 255 - r * 255 / (size / 3);
            trelm::Color(v, v, v);
            trelm::Oval(size / 3 - r, size / 3 - r, 2 * r, 2 * r, 1);
        }
    });
}

int floorTexture() {
    return paintedTexture(128, 1 | 8, [](int size) {
        trelm::ClsColor(70, 110, 80);
        trelm::Cls();
        trelm::Color(110, 160, 120);
        // The two lighter quarters make a 2 × 2 checker per tile.
        trelm::Rect(0, 0, size / 2, size / 2, 1);
        trelm::Rect(size / 2, size / 2, size / 2, size / 2, 1);
    });
}

int skyTexture() {
    return paintedTexture(64, 1, [](int size) {
        for (int y = 0; y < size; ++y) {
            // Red and green rise with y (60..123 and 110..173 over 64 rows), giving a vertical
            // gradient.
            trelm::Color(60 + y, 110 + y, 200);
            trelm::Rect(0, y, size, 1, 1);
        }
    });
}

// A flat floor of n x n quads, 2 units each, textured once per quad.
int makeFloor(int n, int texture) {
    const int mesh = trelm::CreateMesh();
    const int surface = trelm::CreateSurface(mesh);
    // Vertices span 2x − n, so n = 20 gives −20..20, centred on the origin; UVs are grid indices,
    // repeating the texture once per quad.
    const float half = static_cast<float>(n);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const int v = trelm::AddVertex(surface, 2.0f * x - half, 0, 2.0f * z - half, static_cast<float>(x),
                                           static_cast<float>(z));
            trelm::VertexNormal(surface, v, 0, 1, 0);
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // `a` is the quad's first vertex in rows n + 1 wide; n = 20, x = z = 0 gives triangles
            // 0, 21, 22 and 0, 22, 1.
            const int a = z * (n + 1) + x;
            trelm::AddTriangle(surface, a, a + n + 1, a + n + 2);
            trelm::AddTriangle(surface, a, a + n + 2, a + 1);
        }
    trelm::EntityTexture(mesh, texture);
    return mesh;
}

// A marble orbits the origin at `radius`, starting at `angle` and advancing `speed` radians per
// second of frame time.
struct Marble {
    int entity;
    float angle, radius, speed;
};

void program() {
    const SampleOptions options = sampleOptions(900);
    trelm::AppTitle("Trelm 3D sample");
    trelm::Graphics3D(800, 600, 0, 2);

    const int camera = trelm::CreateCamera();
    trelm::PositionEntity(camera, 0, 7, -16);
    trelm::RotateEntity(camera, 22, 0, 0);
    trelm::CameraClsColor(camera, 30, 40, 60);
    trelm::AmbientLight(60, 60, 70);

    const int sun = trelm::CreateLight(1);
    trelm::RotateEntity(sun, 50, -30, 0);
    trelm::LightColor(sun, 200, 190, 170);
    const int lamp = trelm::CreateLight(2);
    trelm::LightColor(lamp, 255, 140, 60);
    trelm::LightRange(lamp, 6);
    // Created with the lamp as parent, so it follows the lamp as the loop moves it.
    const int bulb = trelm::CreateSphere(8, lamp);
    trelm::ScaleEntity(bulb, 0.2f, 0.2f, 0.2f);
    trelm::EntityColor(bulb, 255, 180, 90);
    trelm::EntityFX(bulb, 1);

    const int sky = trelm::CreateCube();
    // The flipped cube faces inward, so its faces show from the camera inside it.
    trelm::FlipMesh(sky);
    trelm::ScaleEntity(sky, 60, 60, 60);
    trelm::EntityTexture(sky, skyTexture());
    trelm::EntityFX(sky, 1 | 8);
    trelm::EntityOrder(sky, 1);

    makeFloor(20, floorTexture());

    const int shine = shineTexture();
    trelm::TextureBlend(shine, 3);  // the highlight adds to the marble's colour
    const int colours[][3] = {{200, 40, 40}, {40, 100, 210}, {230, 190, 40}, {50, 170, 80}, {170, 60, 200}, {220, 120, 40}};
    std::vector<Marble> marbles;
    for (int i = 0; i < 12; ++i) {
        const int* c = colours[i % 6];
        const int m = trelm::CreateSphere(16);
        // Each marble gets its own colour texture as the first layer, with the shared shine as the
        // second.
        trelm::EntityTexture(m, marbleTexture(c[0], c[1], c[2]), 0, 0);
        trelm::EntityTexture(m, shine, 0, 1);
        trelm::EntityShininess(m, 0.6f);
        // Angles 0.5236 apart (about π / 6) spread the 12 marbles round a full circle; radii cycle
        // 3.5, 5.1, 6.7 and speeds 0.6 to 0.9.
        marbles.push_back({m, i * 0.5236f, 3.5f + (i % 3) * 1.6f, 0.6f + 0.1f * (i % 4)});
    }

    const int cube = trelm::CreateCube();
    trelm::PositionEntity(cube, 0, 1.5f, 0);
    trelm::EntityColor(cube, 230, 230, 240);
    trelm::EntityTexture(cube, marbleTexture(90, 90, 120));
    const int glass = trelm::CreateCube();
    trelm::PositionEntity(glass, 5, 1, -4);
    trelm::EntityColor(glass, 120, 200, 255);
    trelm::EntityAlpha(glass, 0.45f);
    const int cone = trelm::CreateCone(24);
    trelm::PositionEntity(cone, -5, 1, -4);
    trelm::EntityColor(cone, 240, 200, 90);

    trelm::SetBuffer(trelm::BackBuffer());
    const int timer = trelm::CreateTimer(60);
    for (int frame = 0; frame < options.frames; ++frame) {
        // Time is derived from the frame number, so positions depend only on the frame count, not
        // on how fast frames are drawn.
        const float t = static_cast<float>(frame) / 60.0f;
        for (Marble& m : marbles) {
            const float a = m.angle + t * m.speed;
            // Height bounces between 1 and 1.3 three times per lap.
            trelm::PositionEntity(m.entity, m.radius * std::cos(a), 1 + 0.3f * std::fabs(std::sin(3 * a)),
                                  m.radius * std::sin(a));
            trelm::TurnEntity(m.entity, 0, 0, -4 * m.speed);
        }
        trelm::TurnEntity(cube, 0.7f, 1.1f, 0);
        trelm::TurnEntity(glass, 0, -1.3f, 0.4f);
        // The lamp circles at radius 7 and height 2.5 at one radian per second, opposite to the
        // marbles.
        trelm::PositionEntity(lamp, 7 * std::cos(-t), 2.5f, 7 * std::sin(-t));
        trelm::RenderWorld();

        // The overlay is drawn on the rendered frame.
        trelm::Color(0, 0, 0);
        // Drawn after RenderWorld, so the overlay lies on top of the 3D frame.
        trelm::Rect(0, 0, 800, 28, 1);
        trelm::Color(255, 230, 150);
        trelm::Text(10, 8, "Trelm 3D sample  frame " + std::to_string(frame) + "  triangles " +
                               std::to_string(trelm::TrisRendered()));
        trelm::Color(255, 255, 255);
        // The bar grows to 784 pixels on the last frame; with 900 frames, frame 449 draws 784 ×
        // 450 / 900 = 392; frames 0 skips the loop and so never divides.
        trelm::Rect(8, 580 - 12, 784 * (frame + 1) / options.frames, 6, 1);
        // Saved before Flip, while the finished frame is still in the back buffer.
        if (frame + 1 == options.frames && !options.shot.empty()) trelm::SaveBuffer(trelm::BackBuffer(), options.shot);
        trelm::Flip(0);
        trelm::WaitTimer(timer);
    }
}

}  // namespace

// runProgram hands the process arguments over as CommandLine, which sampleOptions parses.
int main(int argc, char** argv) { return trelm::runProgram(program, trelm::argumentText(argc, argv)); }
