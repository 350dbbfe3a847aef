/*
 * Shows the rules page over the scene: tutorial hides the players' marbles, puts a pivot at the
 * ring centre (variant 3) or the start, places the camera behind it, and each frame turns the
 * pivot or moves it with RingTour while tutoriallines' messages are drawn. Afterwards it waits for
 * buttons to be let go, releases variant 2's rings, shows marca_no_chao2 again unless variant 3,
 * and frees the pivot.
 */
#include "tutorial.hpp"

#include <cmath>

#include "display/bitmap_font.hpp"
#include "display/screenshot.hpp"
#include "effects/camera_effects.hpp"
#include "effects/lens_flare.hpp"
#include "game.hpp"
#include "scene_setup.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

namespace {

constexpr int kKeyEscape = 1, kKeyPause = 197;

// Keys count as a press since the last check, but mouse and joystick buttons count while held,
// which is why tutorial waits for them to be released before and after the page.
bool endRequested() {
    return KeyHit(kKeyEscape) || KeyHit(kKeyPause) || MouseDown(1) || MouseDown(2) || MouseDown(3) || JoyDown(1);
}

bool buttonsHeld() { return MouseDown(1) || MouseDown(2) || MouseDown(3) || JoyDown(1) || KeyDown(kKeyEscape); }

// Variant 2's camera path: ring 1, 2, 3, about turn, 2, 1, about turn, and again.
class RingTour {
public:
    explicit RingTour(int pivot) : pivot_(pivot) {}

    // A turning leg adds 0.5 degrees a frame, so an about turn takes 360 frames; a moving leg
    // covers 1.5% of what is left each frame (200 units away moves 3), so it only nears the ring
    // and ends within 10 units on both axes for ring 2, 20 for the others.
    void step() {
        static constexpr int kPath[] = {1, 2, 3, 0, 2, 1, 0};  // 0: turn about
        const int leg = kPath[leg_];
        if (leg == 0) {
            TurnEntity(pivot_, 0, 0.5f, 0);
            turned_ += 0.5f;
            if (turned_ >= 180) {
                turned_ = 0;
                next();
            }
            return;
        }
        const tvector& ring = currentScene().circles[static_cast<std::size_t>(leg)];
        const float x = EntityX(pivot_), z = EntityZ(pivot_);
        PositionEntity(pivot_, x + (ring.x - x) * 0.015f, EntityY(pivot_), z + (ring.z - z) * 0.015f);
        const float reach = leg == 2 ? 10.0f : 20.0f;
        if (std::fabs(ring.x - x) <= reach && std::fabs(ring.z - z) <= reach) next();
    }

private:
    void next() { leg_ = (leg_ + 1) % 7; }

    int pivot_;
    int leg_ = 0;
    float turned_ = 0;
};

}  // namespace

// Variant 1 uses messages 119 to 126, variant 2 from 128 and variant 3 from 136, eight each, with
// message 127 last at height 13; variant 3 differs only in its fifth height, 7 instead of 6.
int tutoriallines(int variant, TutorialLine (&lines)[9]) {
    static constexpr float kHeights[] = {0.5f, 3, 4, 5, 6, 8, 9, 10};
    static constexpr float kRingHeights[] = {0.5f, 3, 4, 5, 7, 8, 9, 10};
    const int first = variant == 2 ? 128 : variant == 3 ? 136 : 119;
    for (int i = 0; i < 8; ++i) lines[i] = {first + i, variant == 3 ? kRingHeights[i] : kHeights[i]};
    lines[8] = {127, 13};
    return 9;
}

void tutorial(int frames) {
    Game& g = game();
    const tscene& scene = currentScene();
    for (int i = 1; i <= kMaxPlayers; ++i)
        if (tplayerball* p = g.players[static_cast<std::size_t>(i)]) {
            HideEntity(p->mesh);
            HideEntity(p->shadow);
            HideEntity(p->selring);
        }
    // Any other mode shows variant 1's page.
    const int variant = g.gamemode == VariantRings ? 2 : g.gamemode == VariantPush ? 3 : 1;
    const int pivot = CreatePivot();
    ScaleEntity(pivot, 20, 20, 20);
    if (variant == 3) {
        PositionEntity(pivot, scene.circlepos.x, 22, scene.circlepos.z);
    } else {
        PositionEntity(pivot, scene.startpos.x, 22, scene.startpos.z);
        if (variant == 1 && g.marca_no_chao2) HideEntity(g.marca_no_chao2);
        if (variant == 2) {
            createcircles();
            for (int i = 1; i <= 3; ++i) ShowEntity(g.ecircles[static_cast<std::size_t>(i)]);
        }
    }
    PositionEntity(g.camera, EntityX(pivot), EntityY(pivot), EntityZ(pivot));
    RotateEntity(g.camera, EntityPitch(pivot), EntityYaw(pivot), EntityRoll(pivot));
    MoveEntity(g.camera, 0, 5 * 20, -10 * 20);
    TutorialLine lines[9];
    const int count = tutoriallines(variant, lines);
    const float lineHeight = static_cast<float>(2 * g.confontheight);
    RingTour tour(pivot);
    // The click that started the match must not end the page before it shows.
    while (frames == 0 && buttonsHeld()) UpdateWorld(0);
    FlushKeys();
    FlushMouse();
    ScreenName on("tutorial");
    for (int frame = 0; frames > 0 ? frame < frames : !endRequested(); ++frame) {
        reportscreen();
        WaitTimer(g.frametimer);
        if (g.haswater && g.wtext) {
            g.wrot += 0.05f;
            RotateTexture(g.wtext, g.wrot);
        }
        if (scene.lens && g.lensf) updatelensflares(g.lensf);
        if (variant == 2) tour.step();
        else TurnEntity(pivot, 0, 0.5f, 0);
        smoothcam(pivot, 10, 0, 5, -10);
        UpdateWorld(1);
        RenderWorld();
        // Heights are in double font heights: at 3 with confontheight 16 the line is drawn at 96.
        for (int i = 0; i < count; ++i) centertext(static_cast<int>(lines[i].at * lineHeight), pmsgtext(lines[i].message));
        Flip();
        screenshotkey();
        if (g.gameover) break;
    }
    while (frames == 0 && buttonsHeld()) UpdateWorld(0);
    FlushKeys();
    FlushMouse();
    if (variant == 2) releasecircles();
    if (variant != 3 && g.marca_no_chao2) ShowEntity(g.marca_no_chao2);
    FreeEntity(pivot);
}

}  // namespace kamiro
