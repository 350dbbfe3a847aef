// A 2D scene on the runtime, through the public API only: a tiled floor,
// marbles that roll and bounce with masked images, a rotated title image and
// text, at 60 frames a second.
//
//   trelm-sample-2d [--frames N] [--shot FILE.bmp]
//
// Without a display it runs headless and can still write its last frame.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "trelm/commands.hpp"
#include "trelm/program.hpp"
#include "../sample_options.hpp"

namespace {

struct Marble {
    float x, y, dx, dy;
    int image;
};


// A marble: a shaded disc on the mask colour (black), mid-handled.
int makeMarble(int red, int green, int blue) {
    const int image = trelm::CreateImage(32, 32);
    trelm::SetBuffer(trelm::ImageBuffer(image));
    for (int r = 15; r > 0; --r) {
        const float light = 1.0f - static_cast<float>(r) / 16.0f;
        trelm::Color(static_cast<int>(red * (0.45f + 0.55f * light)), static_cast<int>(green * (0.45f + 0.55f * light)),
                     static_cast<int>(blue * (0.45f + 0.55f * light)));
        const int shift = (15 - r) / 3;
        trelm::Oval(16 - r - shift, 16 - r - shift, 2 * r, 2 * r, 1);
    }
    trelm::Color(255, 255, 255);
    trelm::Oval(9, 8, 5, 4, 1);
    trelm::MidHandle(image);
    return image;
}

// A floor tile: two tones and a seam.
int makeTile() {
    const int image = trelm::CreateImage(40, 40);
    trelm::SetBuffer(trelm::ImageBuffer(image));
    trelm::ClsColor(28, 52, 40);
    trelm::Cls();
    trelm::Color(34, 64, 48);
    trelm::Rect(0, 0, 20, 20, 1);
    trelm::Rect(20, 20, 20, 20, 1);
    trelm::Color(18, 36, 28);
    trelm::Rect(0, 0, 40, 40, 0);
    return image;
}

// A banner drawn once, then rotated (the transform gives it a new frame).
int makeBanner() {
    const int image = trelm::CreateImage(180, 36);
    trelm::SetBuffer(trelm::ImageBuffer(image));
    trelm::Color(200, 60, 40);
    trelm::Rect(0, 0, 180, 36, 1);
    trelm::Color(250, 210, 90);
    trelm::Rect(3, 3, 174, 30, 0);
    trelm::Color(255, 255, 255);
    trelm::Text(90, 18, "KAMIRO VESTA", 1, 1);
    trelm::MidHandle(image);
    trelm::RotateImage(image, -8.0f);
    return image;
}

void program() {
    const SampleOptions options = sampleOptions(600);
    trelm::AppTitle("Trelm 2D sample");
    trelm::Graphics(640, 480, 0, 3);
    const int tile = makeTile();
    const int banner = makeBanner();
    std::vector<Marble> marbles;
    const int colours[][3] = {{220, 40, 40}, {40, 120, 230}, {240, 200, 40}, {60, 200, 90}, {200, 80, 220}};
    for (int i = 0; i < 24; ++i) {
        const int* c = colours[i % 5];
        marbles.push_back({40.0f + static_cast<float>((i * 97) % 560), 60.0f + static_cast<float>((i * 53) % 380),
                           trelm::Rnd(-3, 3), trelm::Rnd(-3, 3), makeMarble(c[0], c[1], c[2])});
    }
    trelm::SetBuffer(trelm::BackBuffer());
    const int timer = trelm::CreateTimer(60);
    for (int frame = 0; frame < options.frames; ++frame) {
        trelm::TileBlock(tile, frame / 2 % 40, 0);
        for (Marble& m : marbles) {
            m.x += m.dx;
            m.y += m.dy;
            if (m.x < 16 || m.x > 624) m.dx = -m.dx;
            if (m.y < 56 || m.y > 464) m.dy = -m.dy;
            trelm::DrawImage(m.image, static_cast<int>(m.x), static_cast<int>(m.y));
        }
        int hits = 0;
        for (std::size_t a = 0; a < marbles.size(); ++a)
            for (std::size_t b = a + 1; b < marbles.size(); ++b)
                hits += trelm::ImagesCollide(marbles[a].image, static_cast<int>(marbles[a].x),
                                             static_cast<int>(marbles[a].y), 0, marbles[b].image,
                                             static_cast<int>(marbles[b].x), static_cast<int>(marbles[b].y), 0);
        trelm::Color(0, 0, 0);
        trelm::Rect(0, 0, 640, 40, 1);
        trelm::DrawImage(banner, 120, 22);
        trelm::Color(255, 255, 255);
        trelm::Text(250, 12, "frame " + std::to_string(frame));
        trelm::Text(400, 12, "touching: " + std::to_string(hits));
        trelm::Color(250, 210, 90);
        trelm::Line(0, 40, 639, 40);
        trelm::Oval(560, 4, 32, 32, 0);
        if (frame + 1 == options.frames && !options.shot.empty()) trelm::SaveBuffer(trelm::BackBuffer(), options.shot);
        trelm::Flip(0);
        trelm::WaitTimer(timer);
    }
}

}  // namespace

int main(int argc, char** argv) { return trelm::runProgram(program, trelm::argumentText(argc, argv)); }
