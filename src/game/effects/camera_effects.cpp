/*
 * Moves the game camera toward a point set relative to a target, and fades the view through a
 * coloured square placed in front of the camera. fade blocks the caller: it runs its own render
 * loop until the time is up, optionally running one match frame per step through the hook, and
 * keeps camera_fading set while it runs.
 */
#include "camera_effects.hpp"

#include <algorithm>
#include <cmath>

#include "game.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

void (*fadeGameStep)() = nullptr;

constexpr float kLowest = 125, kHighest = 130;
// The per-step distance on x and z below which the camera counts as stopped; height is not
// checked.
constexpr float kArrived = 0.005f;

int fadeSquare(int camera, float r, float g, float b) {
    const int mesh = trelm::CreateMesh(camera);
    const int s = trelm::CreateSurface(mesh);
    trelm::AddVertex(s, -100, 100, 0);
    trelm::AddVertex(s, 100, 100, 0);
    trelm::AddVertex(s, 100, -100, 0);
    trelm::AddVertex(s, -100, -100, 0);
    trelm::AddTriangle(s, 0, 1, 2);
    trelm::AddTriangle(s, 0, 2, 3);
    trelm::EntityFX(mesh, 17);
    trelm::EntityOrder(mesh, -99999);
    trelm::EntityColor(mesh, r, g, b);
    // As the camera's child, the square sits one unit in front of it.
    trelm::PositionEntity(mesh, 0, 0, 1);
    return mesh;
}

}  // namespace

void smoothcam(int target, float n, float dx, float dy, float dz) {
    const int camera = game().camera;
    // A divisor below 1 would overshoot (or divide by zero): go straight there.
    const float divisor = n >= 1 ? n : 1;
    trelm::TFormPoint(dx, dy, dz, target, 0);
    const float x = trelm::EntityX(camera, 1), y = trelm::EntityY(camera, 1), z = trelm::EntityZ(camera, 1);
    // Each call covers 1/n of the remaining way. With n = 10, a 100-unit gap closes by 10, then by
    // 9, and so on.
    const float stepx = (trelm::TFormedX() - x) / divisor;
    const float stepy = (trelm::TFormedY() - y) / divisor;
    const float stepz = (trelm::TFormedZ() - z) / divisor;
    // The height is clamped after the step, so a target point outside 125..130 leaves the camera
    // at the nearer bound.
    trelm::PositionEntity(camera, x + stepx, std::clamp(y + stepy, kLowest, kHighest), z + stepz, 1);
    trelm::PointEntity(camera, target);
    game().camstopped = std::fabs(stepx) <= kArrived && std::fabs(stepz) <= kArrived ? 1 : 0;
}

void fade(std::string_view direction, int camera, float seconds, float r, float g, float b, float /*speed*/,
          int stepgame) {
    // The fade follows the clock; `speed` is the callers' and changes nothing here.
    if (seconds == 0) seconds = 2;
    const int square = fadeSquare(camera, r, g, b);
    Game& gm = game();
    gm.camera_fading = 1;
    if (gm.arrowspr) trelm::HideEntity(gm.arrowspr);
    if (gm.powerbar) trelm::HideEntity(gm.powerbar);
    const float total = seconds * 1000;
    const int start = trelm::MilliSecs();
    // Any direction other than "out" fades in.
    const bool out = direction == "out";
    for (;;) {
        const float elapsed = static_cast<float>(trelm::MilliSecs() - start);
        // A clock that went backwards also ends the loop.
        if (elapsed >= total || elapsed < 0) break;
        const float fraction = elapsed / total;
        if (out) {
            if (stepgame && fadeGameStep) fadeGameStep();
            // Alpha follows the elapsed fraction: 1 s into a 2 s fade the square is half opaque.
            trelm::EntityAlpha(square, fraction);
            trelm::RenderWorld();
            trelm::VWait();
            trelm::Flip(0);
        } else {
            trelm::EntityAlpha(square, 1 - fraction);
            trelm::Cls();
            trelm::RenderWorld();
            trelm::VWait();
            trelm::Flip();
        }
    }
    // camera_fading is cleared only after the square is freed.
    trelm::FreeEntity(square);
    gm.camera_fading = 0;
}

void fadeout(int camera, float seconds, float r, float g, float b, float speed, int stepgame) {
    fade("out", camera, seconds, r, g, b, speed, stepgame);
}

void setFadeGameStep(void (*step)()) { fadeGameStep = step; }

}  // namespace kamiro
