// The game's effects on a 3D display: the following camera, the lens flare,
// a marble breaking up, its explosion, fades and texture filtering.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/camera_effects.hpp"
#include "effects/lens_flare.hpp"
#include "effects/texture_filter.hpp"
#include "effects_test_support.hpp"

namespace kamiro {
namespace {

using test::inEffectsScene;

TEST(Effects, SmoothcamStaysBetweenHeights125And130AndReportsWhenItStops) {
    const bool ran = inEffectsScene([] {
        // The aim is a pivot at height 22; the camera starts far off at height 600, so the first
        // call cannot report a stop.
        const int aim = trelm::CreatePivot();
        trelm::PositionEntity(aim, 200, 22, 300);
        trelm::PositionEntity(game().camera, -400, 600, -500);
        smoothcam(aim, 10, 0, 5, -10);
        EXPECT_EQ(game().camstopped, 0);
        // Each of 300 calls must keep the height within 125..130; by the end the camera has
        // settled at the aim's x and 10 short of its z, facing it, and reports camstopped.
        for (int call = 0; call < 300; ++call) {
            smoothcam(aim, 10, 0, 5, -10);
            const float y = trelm::EntityY(game().camera, 1);
            ASSERT_GE(y, 125) << "call " << call;
            ASSERT_LE(y, 130) << "call " << call;
        }
        EXPECT_EQ(game().camstopped, 1);
        EXPECT_NEAR(trelm::EntityX(game().camera, 1), 200, 0.1f);
        EXPECT_NEAR(trelm::EntityZ(game().camera, 1), 290, 0.1f);
        EXPECT_NEAR(trelm::DeltaYaw(game().camera, aim), 0, 0.5f) << "pointed at the target";

        // Moving the aim 600 away restarts the glide, even with 1000 as the second argument.
        trelm::PositionEntity(aim, 800, 22, 300);
        smoothcam(aim, 1000, 0, 5, -10);
        EXPECT_EQ(game().camstopped, 0) << "a far goal, even at a slow glide";
    });
    // inEffectsScene returns false when no window opens; the test is then skipped rather than
    // failed.
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Effects, LensFlareFollowsTheSunAndHidesWhenTheSceneHidesIt) {
    const bool ran = inEffectsScene([] {
        const int camera = game().camera;
        // The sun is at 300, 200, 1000 and the screen 320 by 240, whose centre 160, 120 the lenses
        // lead toward.
        const int flare = setuplensflare(camera, 300, 200, 1000, 100, 320, 240);
        game().lensf = flare;
        // Handle 0 here reaches the flare just stored in lensf, as releaselensflare(0) below shows
        // by clearing lensf.
        const tlensflare& lf = *findlensflare(0);
        for (int i = 1; i <= 4; ++i) EXPECT_NE(lf.textures[i], 0) << "lens" << i << ".jpg";

        updatelensflares(0);
        ASSERT_EQ(lf.visible, 1);
        trelm::CameraProject(camera, 300, 200, 1000);
        const float sunx = trelm::ProjectedX(), suny = trelm::ProjectedY();
        EXPECT_NEAR(trelm::EntityX(lf.copies[1]), sunx, 0.01f);
        EXPECT_NEAR(trelm::EntityY(lf.copies[1]), suny, 0.01f);
        EXPECT_NEAR(trelm::EntityX(lf.copies[4]), (sunx + 160) / 2, 0.01f) << "halfway to the centre";
        EXPECT_NEAR(trelm::EntityY(lf.copies[4]), (suny + 120) / 2, 0.01f);
        trelm::RenderWorld();

        // A flat, pickable cube between the camera and the sun blocks the line of sight; once it
        // is freed the flare shows again.
        const int wall = trelm::CreateCube();
        trelm::ScaleEntity(wall, 100, 100, 1);
        trelm::PositionEntity(wall, 150, 100, 500);
        trelm::EntityPickMode(wall, 2, 1);
        updatelensflares(flare);
        EXPECT_EQ(lf.visible, 0) << "hidden behind the wall";
        trelm::FreeEntity(wall);
        updatelensflares(flare);
        EXPECT_EQ(lf.visible, 1);

        // Half a turn puts the sun behind the camera.
        trelm::TurnEntity(camera, 0, 180, 0);
        updatelensflares(flare);
        EXPECT_EQ(lf.visible, 0) << "behind the camera";

        updatelensflares(424242);  // unknown: nothing
        releaselensflare(0);
        EXPECT_EQ(game().lensf, 0);
        EXPECT_EQ(findlensflare(flare), nullptr);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// Corner 0 plus 3 is the triangle's centre vertex, given the four vertices per triangle checked
// below; the result is its distance from the mesh's origin.
float centreDistance(const tri_linkt& t) {
    const int v = trelm::TriangleVertex(t.surface, t.triangle, 0) + 3;
    const float x = trelm::VertexX(t.surface, v), y = trelm::VertexY(t.surface, v), z = trelm::VertexZ(t.surface, v);
    return std::sqrt(x * x + y * y + z * z);
}

// Length of the edge between two vertices of one surface.
float edge(int surface, int a, int b) {
    const float dx = trelm::VertexX(surface, a) - trelm::VertexX(surface, b);
    const float dy = trelm::VertexY(surface, a) - trelm::VertexY(surface, b);
    const float dz = trelm::VertexZ(surface, a) - trelm::VertexZ(surface, b);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(Effects, MeshBreakUpTurnsASphereIntoSeparateTrianglesThatFlyApartAndGo) {
    const bool ran = inEffectsScene([] {
        const int sphere = trelm::CreateSphere(8);
        trelm::RotateEntity(sphere, 0, 90, 0);
        const int source = trelm::GetSurface(sphere, 1);
        const int triangles = trelm::CountTriangles(source);

        // The copy gives every triangle its own three corners and a centre, so triangles can move
        // apart without dragging their neighbours.
        const int ctrl = copy_mesh_explode(sphere, 0, 0);
        const explode_ctrlt& c = *find_mesh_explode(ctrl);
        ASSERT_EQ(trelm::CountSurfaces(c.mesh), 1);
        const int s = trelm::GetSurface(c.mesh, 1);
        EXPECT_EQ(trelm::CountTriangles(s), triangles);
        EXPECT_EQ(trelm::CountVertices(s), triangles * 4) << "three corners of its own and a centre each";
        ASSERT_EQ(static_cast<int>(c.triangles.size()), triangles);

        trelm::RotateEntity(c.mesh, 0, 90, 0);
        // 50 frames of break-up: after 20 updates 30 are left, the control survives the next 30,
        // and the update after that frees it.
        start_mesh_explode(ctrl, 4, 50, 0, 0, 0, 0);
        EXPECT_EQ(trelm::EntityYaw(c.mesh), 0) << "the turn is baked into the vertices";
        const tri_linkt& first = c.triangles.front();
        const int v0 = trelm::TriangleVertex(s, first.triangle, 0);
        const float before = centreDistance(first);
        const float e01 = edge(s, v0, v0 + 1), e12 = edge(s, v0 + 1, v0 + 2);
        for (int frame = 0; frame < 20; ++frame) update_mesh_explode();
        EXPECT_EQ(c.framesleft, 30);
        EXPECT_GT(centreDistance(first), before);
        EXPECT_NEAR(edge(s, v0, v0 + 1), e01, 1e-3f) << "turned and moved, not stretched";
        EXPECT_NEAR(edge(s, v0 + 1, v0 + 2), e12, 1e-3f);
        trelm::RenderWorld();

        for (int frame = 0; frame < 30; ++frame) update_mesh_explode();
        ASSERT_NE(find_mesh_explode(ctrl), nullptr);
        update_mesh_explode();
        EXPECT_EQ(find_mesh_explode(ctrl), nullptr) << "freed once its frames are over";
        start_mesh_explode(ctrl, 4, 50, 0, 0, 0, 0);  // unknown now: nothing
        free_mesh_explode(ctrl);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Effects, NewexplosionRunsToItsEnd) {
    const bool ran = inEffectsScene([] {
        // The explosion uses game().flare1, so it is loaded first; the marble can be freed right
        // after newexplosion.
        game().flare1 = trelm::LoadAnimTexture("flare1.bmp", 2, 64, 64, 0, 1);
        const int marble = trelm::CreateSphere(12);
        trelm::PositionEntity(marble, 10, 22, 30);
        trelm::EntityTexture(marble, trelm::LoadTexture("tex001.jpg"));
        const int ex = newexplosion(10, 22, 30, marble);
        trelm::FreeEntity(marble);
        EXPECT_EQ(explosionrunning(ex), 1);
        EXPECT_EQ(eps_numparticule(findexplosion(ex)->emitter), 218) << "half of 437, made at once";
        int frames = 0;
        // Capped at 500 frames so an explosion that never ends fails the test instead of hanging
        // it.
        while (explosionrunning(ex) && frames < 500) {
            eps_update(0.03f);
            update_mesh_explode();
            trelm::RenderWorld();
            ++frames;
        }
        EXPECT_EQ(explosionrunning(ex), 0);
        EXPECT_GE(frames, 50) << "the break-up lasts 50 frames";
        EXPECT_LT(frames, 500);
        // Finished explosions stay listed until freefinishedexplosions removes them.
        freefinishedexplosions();
        EXPECT_TRUE(explosionlist().empty());
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// The step callback writes into these file-scope counters because it captures nothing.
int fadeSteps = 0;
int fadingDuringStep = 0;

TEST(Effects, FadesRunForTheirTimeAndStepTheGameOnlyWhenAsked) {
    const bool ran = inEffectsScene([] {
        const int camera = game().camera;
        const int children = trelm::CountChildren(camera);
        fadeSteps = 0;
        setFadeGameStep([] {
            ++fadeSteps;
            fadingDuringStep = game().camera_fading;
        });
        const int start = trelm::MilliSecs();
        // A 0.2-second fade to black with stepgame 1 blocks for at least 200 ms, runs the game
        // step while camera_fading is 1, then clears the flag and removes its square from the
        // camera.
        fadeout(camera, 0.2f, 0, 0, 0, 10, 1);
        EXPECT_GE(trelm::MilliSecs() - start, 200);
        EXPECT_GT(fadeSteps, 0);
        EXPECT_EQ(fadingDuringStep, 1);
        EXPECT_EQ(game().camera_fading, 0);
        EXPECT_EQ(trelm::CountChildren(camera), children) << "the square is gone";

        fadeSteps = 0;
        fadeout(camera, 0.1f, 0, 0, 0, 10, 0);
        // Neither a fade-out without stepgame nor a fade-in with it runs the step.
        fade("in", camera, 0.1f, 255, 255, 255, 10, 1);
        EXPECT_EQ(fadeSteps, 0) << "only a fade-out with stepgame runs the game";
        setFadeGameStep(nullptr);
        // With no step set, a stepping fade-out still finishes and leaves the camera's children as
        // they were.
        fadeout(camera, 0.05f, 0, 0, 0, 10, 1);
        EXPECT_EQ(trelm::CountChildren(camera), children);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Effects, AnisotropicFilteringReachesTheDevice) {
    const bool ran = inEffectsScene([] {
        // Only checks that negative values are accepted and a render still runs afterwards;
        // nothing is read back.
        enableanistropic(-1.0f);
        enableanistropic(-0.5f);
        trelm::RenderWorld();
    });
    if (!ran) GTEST_SKIP() << "no display";
}

}  // namespace
}  // namespace kamiro
