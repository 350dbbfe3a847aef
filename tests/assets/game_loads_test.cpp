// Every file the settings name for a match loads through the very command the
// game loads it with, by the game's own routines: each scene's meshes
// (LoadMesh), textures (LoadTexture) and music (LoadSound "music\" + Music)
// through loadlevel, the marbles' textures through loadballtextures, and the
// sounds through loadsounds. A file the runtime cannot read leaves a handle of
// 0, which the game takes silently, so only a check like this one sees it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/audio_test_support.hpp"
#include "game/effects_test_support.hpp"
#include "scene_setup.hpp"

namespace kamiro::test {
namespace {

// On the audio tests' device, so that whichever test of the process opens
// the first device, every one gets the same backend.
using GameLoads = trelm::test::AudioTest;

TEST_F(GameLoads, EveryFileOfTheSettingsLoadsThroughTheGamesOwnCommand) {
    const bool ran = inGameData([] {
        Game& g = game();
        ASSERT_GE(g.config.scenecount, 1);
        for (int n = 1; n <= g.config.scenecount; ++n) {
            g.curstage = n;
            const tscene& s = currentScene();
            SCOPED_TRACE("Scene " + std::to_string(n));
            loadlevel();
            const std::pair<int, std::string> loaded[] = {
                {g.scene, "SceneMesh " + s.meshfile},          {g.scenefloor, "SceneFloor " + s.floorfile},
                {g.terraintex, "TerrainTexture " + s.terraintexture}, {g.floorlm, "FloorLightMap " + s.floorlightmap},
                {g.skybox, "SkyBox " + s.skyboxfile},          {g.skytex, "SkyTexture " + s.skytexture},
                {g.levelmusic, "Music " + s.music},
            };
            for (const auto& [handle, what] : loaded) EXPECT_NE(handle, 0) << what;
            releaselevel();
        }

        loadballtextures();
        ASSERT_EQ(g.balltexs.size(), static_cast<std::size_t>(g.config.numtextures) + 1);
        for (int n = 1; n <= g.config.numtextures; ++n) EXPECT_NE(balltexture(n), 0) << "marble texture " << n;
        // Loaded once: asked again, the same texture.
        if (g.config.numtextures >= 1) {
            EXPECT_EQ(balltexture(1), g.balltexs[1]);
        }
        EXPECT_EQ(balltexture(0), 0);
        EXPECT_EQ(balltexture(g.config.numtextures + 1), 0);
        for (int t : g.balltexs)
            if (t > 0) trelm::FreeTexture(t);

        loadsounds();
        const std::pair<int, const char*> sounds[] = {
            {g.b2bcolweak, "B2BCol-Weak"}, {g.b2bcolmedium, "B2BCol-Medium"}, {g.b2bcolstrong, "B2BCol-Strong"},
            {g.b2scolweak, "B2SCol-Weak"}, {g.b2scolmedium, "B2SCol-Medium"}, {g.b2scolstrong, "B2SCol-Strong"},
            {g.bexplo[1], "BExplo01"},     {g.bexplo[2], "BExplo02"},         {g.menuclick, "menuclick"},
            {g.keyclick, "keyclick"},      {g.menuback, "menuback"},          {g.papao, "papao"},
            {g.circle, "circle"},          {g.inside, "inside"},              {g.throwsound, "throw"},
        };
        for (const auto& [handle, name] : sounds) EXPECT_NE(handle, 0) << name;
        releasesounds();
    });
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace kamiro::test
