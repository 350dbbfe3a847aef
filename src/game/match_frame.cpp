/*
 * Runs a match's frames from the options set by setframeoptions, which drawFrame and debugFrame
 * read and which reset the screenshot guard. worldFrame sets the order: it waits on the game's
 * frame timer, turns the water texture, renders the circles, advances the effects, updates the
 * world, then hands off to drawFrame, and ends with the profile's frame close and the trace.
 * drawFrame counts the frame and may skip drawing it. saveDemoShot then keeps every 45th frame as
 * a bitmap.
 */
#include "match_frame.hpp"

#include <cstdio>
#include <string>

#include "display/ingamegui.hpp"
#include "effects/explosions.hpp"
#include "effects/lens_flare.hpp"
#include "effects/mesh_explode.hpp"
#include "effects/particles.hpp"
#include "frame_profile.hpp"
#include "game.hpp"
#include "scene_setup.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

namespace {

MatchOptions options;
// The frame last saved, so a frame count seen twice is not written twice; -1 lets frame 0 be
// saved.
long long lastShotFrame = -1;

Game& g() { return game(); }
tplayerball& current() { return *g().players[static_cast<std::size_t>(g().curplayer)]; }

void saveDemoShot() {
    if (options.shots.empty() || g().frames % 45 != 0 || g().frames == lastShotFrame) return;
    lastShotFrame = g().frames;
    SaveBuffer(FrontBuffer(), options.shots + "/frame" + std::to_string(g().frames) + ".bmp");
}

}  // namespace

void setframeoptions(const MatchOptions& o) {
    options = o;
    lastShotFrame = -1;
}

void advanceEffects() {
    Game& s = g();
    if (s.skybox) PositionEntity(s.skybox, EntityX(s.camera) + 500, EntityY(s.camera) + 100, EntityZ(s.camera) + 500);
    time_machine();
    eps_update(time_passed());
    update_mesh_explode();
    if (currentScene().lens && s.lensf) updatelensflares(s.lensf);
}

const char* frameScreen() {
    const Game& s = g();
    // A finished match outranks the order screen, so "result" wins even while showfirst is still
    // set.
    return s.nomoreballs ? "result" : s.showfirst ? "order" : "match";
}

// A demo may draw only every so many frames (the rules step every one);
// frames that keep a screenshot are always drawn.
void drawFrame() {
    Game& s = g();
    FrameProfile& profile = frameProfile();
    const long long next = s.frames + 1;
    // This tests the same count that saveDemoShot tests after s.frames becomes next. For example,
    // with drawEvery 4, frame 45 is still drawn, so the saved front buffer holds that frame.
    const bool shot = !options.shots.empty() && next % 45 == 0;
    if (next % options.drawEvery == 0 || shot) {
        profile.begin(FramePhase::RenderWorld);
        RenderWorld();
        profile.begin(FramePhase::Display);
        ingamegui();
        profile.begin(FramePhase::Flip);
        Flip();
    }
    {
        ScreenName on(frameScreen());
        reportscreen();
    }
    // Whatever follows the draw until the next frame's phases is counted as Step.
    profile.begin(FramePhase::Step);
    s.frames = next;
    saveDemoShot();
}

void debugFrame() {
    Game& s = g();
    if (options.trace && s.frames % 50 == 0) {
        tplayerball& c = current();
        std::fprintf(stderr, "f%lld %s first%d cur%d st%d ht%d cs%d v%.2f,%.2f pos%.0f,%.0f yaw%.1f goal%.1f term%d nmb%d cam%.1f,%.1f,%.1f", s.frames, frameScreen(), s.getfirst, s.curplayer, c.state, c.hastarget, s.camstopped, c.vx, c.vz, EntityX(c.pivot), EntityZ(c.pivot), EntityYaw(c.aim, 1), s.yaw, s.terminoujogada, s.nomoreballs, EntityX(s.camera, 1), EntityY(s.camera, 1), EntityZ(s.camera, 1));
        int left = 0;
        // inplay is summed as a number, giving the count of target marbles still in the game.
        for (const auto& t : s.circles) left += t->inplay;
        // The last few target marbles, where they are.
        if (left <= 3)
            for (const auto& t : s.circles)
                if (t->inplay) std::fprintf(stderr, " target%.0f,%.0f", t->x, t->z);
        std::fprintf(stderr, "\n");
    }
}

void worldFrame() {
    Game& s = g();
    FrameProfile& profile = frameProfile();
    WaitTimer(s.frametimer);
    profile.begin(FramePhase::Step);
    if (s.haswater && s.wtext) {
        s.wrot += 0.05f;
        RotateTexture(s.wtext, s.wrot);
    }
    rendercircles();
    advanceEffects();
    profile.begin(FramePhase::UpdateWorld);
    UpdateWorld(1);
    drawFrame();
    profile.endFrame();
    debugFrame();
}

}  // namespace kamiro
