// Effects tests run in a 3D mode with a fresh game state, a camera and the
// game's data folder as the current folder, and leave no effect behind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "assets/assets_test_support.hpp"
#include "effects/explosions.hpp"
#include "effects/mesh_explode.hpp"
#include "effects/particles.hpp"
#include "game.hpp"
#include "profile.hpp"
#include "scene/scene_run.hpp"
#include "scene_setup.hpp"
#include "settings.hpp"
#include "trelm/commands.hpp"

namespace kamiro::test {

// False when no window can be opened (the caller skips).
inline bool inEffectsScene(const std::function<void()>& body) {
    return trelm::test::withScene(320, 240, [&] {
        game() = Game{};
        trelm::ChangeDir(trelm::test::gameDataDir());
        trelm::SeedRnd(1);
        game().camera = trelm::CreateCamera();
        setup_mesh_explode();
        body();
        releaseexplosions();
        free_all_mesh_explode();
        eps_killallemitter();
    });
}

// As above, with the game's settings and scenes read from the data folder.
inline bool inGameData(const std::function<void()>& body) {
    return inEffectsScene([&] {
        Game& g = game();
        g.inipath = g.appdir = trelm::CurrentDir();
        loadGameLibraries();
        loadconfig();
        loadscenes();
        body();
    });
}

// Players in slots 1..count, made as the game makes them, taking part, player 1 to play.
inline void addPlayers(int count) {
    Game& s = game();
    s.maxplayers = count;
    s.curplayer = 1;
    for (int i = 1; i <= count; ++i) {
        s.playerRecords.push_back(std::make_unique<tplayerball>());
        tplayerball& p = *s.playerRecords.back();
        s.players[static_cast<std::size_t>(i)] = &p;
        setupplayer(p, i);
        p.name = "P" + std::to_string(i);
        p.plays = 1;
        p.local = 1;
    }
}

// A continuous emitter at `entity` that nothing moves: no gravity, wind or spin.
inline int plainEmitter(int entity, float perSecond, float inner = 0, float outer = 0, int type = 1,
                        float emittingtime = 0) {
    const int e = eps_init_emitter(perSecond, 0, inner, outer, 90, entity, 0, 0, 0, game().camera, type, 1, 1, 1,
                                   emittingtime, 0, 0);
    eps_init_particule(e, 10, 0, 50, 0, 0, 1, 0, 3, 1, 1, 0, 0, 4, 0, 4, 0, 0);
    return e;
}

}  // namespace kamiro::test
