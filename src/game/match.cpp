#include "match.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "computer_player.hpp"
#include "demo_report.hpp"
#include "display/bitmap_font.hpp"
#include "display/console.hpp"
#include "display/ingamegui.hpp"
#include "effects/camera_effects.hpp"
#include "effects/lens_flare.hpp"
#include "effects/particles.hpp"
#include "frame_profile.hpp"
#include "game.hpp"
#include "integrity.hpp"
#include "logo_texture_data.hpp"
#include "match_frame.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "network/net_play.hpp"
#include "network/server_list.hpp"
#include "numbers.hpp"
#include "pause.hpp"
#include "profile.hpp"
#include "rules.hpp"
#include "scene_setup.hpp"
#include "screens/screens.hpp"
#include "settings.hpp"
#include "shot_planner.hpp"
#include "tutorial.hpp"
#include "state_report.hpp"
#include "video.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

namespace {

MatchOptions options;
GameFolders userFolders;

Game& g() { return game(); }
// Nobody at the controls: the demo, or the autopilot in the match.
bool unattended() { return options.demo || options.autopilot.on; }
tplayerball& slot(int i) { return *g().players[static_cast<std::size_t>(i)]; }
tplayerball& current() { return slot(g().curplayer); }


void showPlayer(tplayerball& p) {
    ShowEntity(p.mesh);
    ShowEntity(p.pivot);
    ShowEntity(p.shadow);
}

void hidePlayer(tplayerball& p) {
    HideEntity(p.mesh);
    HideEntity(p.shadow);
}

// Puts a marble at the start and waits until the world lets it stay there.
void placeAtStart(tplayerball& p, bool isCurrent) {
    const tscene& s = currentScene();
    PositionEntity(p.pivot, s.startpos.x, 22, s.startpos.z);
    PositionEntity(p.shadow, s.startpos.x, 22 + 19, s.startpos.z);
    for (int tries = 0; tries < 10 && EntityX(p.pivot) != s.startpos.x && EntityZ(p.pivot) != s.startpos.z; ++tries) {
        hidePlayer(p);
        PositionEntity(p.pivot, s.startpos.x, 22, s.startpos.z);
        PositionEntity(p.shadow, s.startpos.x, 22 + 19, s.startpos.z);
        if (isCurrent) {
            ShowEntity(p.mesh);
            ShowEntity(p.shadow);
        }
        UpdateWorld(1);
    }
}

void resetPlayer(tplayerball& p, bool isCurrent) {
    p.score = 0;
    p.state = TurnOff;
    p.nextring = 1;
    p.missedrings = 0;
    p.papao = 0;
    p.spare = 0;
    p.hit = 0;
    HideEntity(p.selring);
    p.hastarget = 0;
    cancelringsearch();
    placeAtStart(p, isCurrent);
}

void resetPlayers(int upTo) {
    for (int i = 1; i <= upTo; ++i) resetPlayer(slot(i), i == g().curplayer);
    showPlayer(current());
    ShowEntity(current().aim);
}

// What keeps running under a fade out.
void fadeStep() {
    Game& s = g();
    for (int i = 1; i <= s.maxplayers; ++i) {
        tplayerball& p = slot(i);
        p.vx = p.vz = 0;
        if (p.state >= TurnAiming) p.state = TurnIdle;
        doplayer(p, 1);
    }
    rendercircles();
    advanceEffects();
    RenderWorld();
    ingamegui();
}


void scanWater() {
    Game& s = g();
    s.haswater = 0;
    if (s.wtext) FreeTexture(s.wtext);
    s.wtext = 0;
    if (!s.scene) return;
    for (int i = 1; i <= CountSurfaces(s.scene); ++i) {
        const int brush = GetSurfaceBrush(GetSurface(s.scene, i));
        // Each look at a brush's texture is a handle of its own: only the water's is kept.
        const int texture = GetBrushTexture(brush, 0);
        if (texture && TextureName(texture).find("water") != std::string::npos) {
            if (s.wtext) FreeTexture(s.wtext);
            s.wtext = texture;
            s.haswater = 1;
            s.wrot = 0;
        } else if (texture) {
            FreeTexture(texture);
        }
        FreeBrush(brush);
    }
}

void copyPlayersFromSettings() {
    Game& s = g();
    const tconfig& c = s.config;
    const std::string names[] = {"", c.name1, c.name2, c.name3, c.name4};
    const int textures[] = {0, c.balltexture1, c.balltexture2, c.balltexture3, c.balltexture4};
    const int ai[] = {0, c.ai1, c.ai2, c.ai3, c.ai4};
    const int plays[] = {0, c.play1, c.play2, c.play3, c.play4};
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball& p = slot(i);
        p.name = names[i];
        p.texture = textures[i];
        p.ai = ai[i];
        p.plays = plays[i];
        // Nothing of a network match before stays.
        p.local = 1;
        p.netid = 0;
        p.disconnected = 0;
        if (options.demo) p.ai = 1;
        if (options.players > 0) p.plays = i <= options.players ? 1 : 0;
        const int tex = balltexture(p.texture);
        if (tex) EntityTexture(p.mesh, tex, 0, 0);
    }
}

// Playing slots first, in slot order; idle ones parked out of the world.
void arrangeSlots() {
    Game& s = g();
    for (int i = 1; i <= kMaxPlayers; ++i) {
        if (slot(i).plays || i >= kMaxPlayers) continue;
        for (int j = i + 1; j <= kMaxPlayers; ++j)
            if (slot(j).plays) {
                std::swap(s.players[static_cast<std::size_t>(i)], s.players[static_cast<std::size_t>(j)]);
                i = 0;
                break;
            }
    }
    int playing = 0;
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball& p = slot(i);
        if (!p.plays) {
            for (int e : {p.mesh, p.pivot, p.shadow, p.selring}) HideEntity(e);
            p.state = TurnOff;
            PositionEntity(p.pivot, 0, 50000, 0);
        } else {
            ++playing;
            showPlayer(p);
            PositionEntity(p.pivot, 0, 22, 0);
        }
    }
    // Only the playing slots take turns.
    s.maxplayers = std::max(1, playing);
    int cpu = 0;
    for (int i = 1; i <= s.maxplayers; ++i)
        if (slot(i).ai) slot(i).name = "CPU" + std::to_string(++cpu);
}

// A network match: slots 1..maxplayers take the waiting room's players (the
// host's table fixes their order later); the others stay out.
void takeNetPlayers() {
    Game& s = g();
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball& p = slot(i);
        if (i > s.maxplayers) {
            for (int e : {p.mesh, p.pivot, p.shadow, p.selring}) HideEntity(e);
            p.plays = 0;
            p.state = TurnOff;
            p.netid = 0;
            p.local = 0;
            continue;
        }
        const tplayerball& from = *s.netplayers[static_cast<std::size_t>(i)];
        p.name = from.name;
        p.texture = from.texture;
        p.netid = from.netid;
        p.local = from.local;
        p.disconnected = from.disconnected;
        p.leftid = p.disconnected ? p.netid : 0;
        p.comingback = 0;
        p.ready = 0;
        p.plays = 1;
        p.ai = p.local && s.autopilot ? 1 : 0;
        const int tex = balltexture(p.texture);
        if (tex) EntityTexture(p.mesh, tex, 0, 0);
    }
}

// The host's player table reaches every machine.
void exchangeTable() {
    if (g().gametype == HostedGame) encodeplayerdata();
    else receiveplayerdata();
}

// The host's target marbles reach every machine, between two ready exchanges.
void exchangeMarbles() {
    Game& s = g();
    waitplayersready();
    if (s.gameover) return;
    if (s.gametype == HostedGame) encodeballdata();
    else decodeballdata();
    if (s.gameover) return;
    waitplayersready();
}


bool pressedToGoOn() { return MouseDown(1) || JoyDown(1); }

// The order table's rows become the order of play.
void applyOrder() {
    Game& s = g();
    sortplacar(false);
    for (int i = 1; i <= s.maxplayers; ++i) s.players[static_cast<std::size_t>(i)] = s.placar[static_cast<std::size_t>(i)];
}


void showinitorder(int measure) {
    Game& s = g();
    if (s.gameover) return;
    while (pressedToGoOn() || KeyDown(1)) UpdateWorld(0);
    const tscene& scene = currentScene();
    // A demo looks at the table for two seconds instead of waiting for a click.
    for (int frame = 0; !(unattended() ? frame >= 90 : pressedToGoOn()); ++frame) {
        WaitTimer(s.frametimer);
        for (int i = 1; i <= s.maxplayers; ++i) {
            tplayerball& p = slot(i);
            if (p.state != TurnOff) p.state = TurnIdle;
            p.vx = p.vz = 0;
            if (measure == 1 && p.state != TurnOff)
                p.score = nearest(finddistance(EntityX(p.pivot), EntityZ(p.pivot), scene.circlepos.x, scene.circlepos.z));
        }
        advanceEffects();
        drawFrame();
        debugFrame();
        if (s.gameover) break;
    }
    if (s.gameover) return;
    s.showfirst = 0;
    if (s.gamemode != VariantPush && s.marca_no_chao2) HideEntity(s.marca_no_chao2);
    applyOrder();
}


// A player whose machine left is skipped at its turn; when it is this
// machine's own, the match is over here.
void skipDeparted() {
    Game& s = g();
    tplayerball& left = current();
    if (!left.disconnected) return;
    if (left.state == TurnOff) {
        RotateEntity(left.mesh, 0, 0, 0);
        RotateEntity(left.aim, 0, 0, 0);
        showPlayer(left);
    }
    left.state = TurnIdle;
    if (left.local && s.gametype != LocalGame) s.gameover = 1;
    s.curplayer = s.curplayer % s.maxplayers + 1;
}

void enterField(tplayerball& p) {
    Game& s = g();
    controlmess();
    p.hastarget = 0;
    cancelringsearch();
    placeAtStart(p, true);
    showPlayer(p);
    MoveMouse(GraphicsWidth() / 2, GraphicsHeight() / 2);
    RotateEntity(p.mesh, 0, 0, 0);
    RotateEntity(p.aim, 0, 0, 0);
    turnplayer(s.curplayer);
}

void getplayerorder() {
    Game& s = g();
    for (int i = 1; i <= s.maxplayers; ++i) {
        hidePlayer(slot(i));
        slot(i).state = TurnOff;
    }
    s.curplayer = 1;
    s.getfirst = 1;
    const tscene& scene = currentScene();
    FrameProfile& profile = frameProfile();
    for (long long frame = 0; !s.gameover; ++frame) {
        s.frametime = MilliSecs();
        WaitTimer(s.frametimer);
        profile.begin(FramePhase::Step);
        pausemusic();
        if (s.haswater && s.wtext) {
            s.wrot += 0.05f;
            RotateTexture(s.wtext, s.wrot);
        }
        skipDeparted();
        tplayerball& cur = current();
        if (cur.state == TurnOff) {
            enterField(cur);
            cur.state = TurnAiming;
            showPlayer(cur);
        }
        for (int i = 1; i <= s.maxplayers; ++i) {
            tplayerball& p = slot(i);
            doplayer(p, 1);
            p.score = p.state == TurnOff ? 0 : nearest(finddistance(EntityX(p.pivot), EntityZ(p.pivot), scene.circlepos.x, scene.circlepos.z));
            if (p.state == TurnAiming && s.terminoujogada == 1) p.vx = p.vz = 0;
        }
        advanceEffects();
        drawFrame();
        profile.begin(FramePhase::UpdateWorld);
        UpdateWorld(static_cast<float>(MilliSecs() - s.frametime) * 0.035f);
        profile.endFrame();
        refreshlisting();
        if (slot(1).state == TurnIdle && slot(s.maxplayers).state == TurnIdle) break;
        if (!unattended() && (KeyHit(1) || MouseDown(2)) && gamepaused() == 1) s.gameover = 1;
        s.terminoujogada = 1;
        debugFrame();
        if (options.maxFrames && s.frames >= options.maxFrames) s.gameover = 1;
    }
    s.getfirst = 0;
    s.showfirst = 1;
    s.showtecos = 1;
    s.curplayer = 1;
}

void matchSetup() {
    Game& s = g();
    // Nothing of the last match shows on this one's tables ("Nice hit!").
    s.tecos = 0;
    FlushKeys();
    initlevel();
    loadconfig();
    freeOtherBallEntities();
    // The demo has nobody to read the rules to.
    const bool local = s.gametype == LocalGame;
    if (!options.demo && local && s.config.tutorial == 1) tutorial();
    s.circles.clear();
    setupotherballs(false);
    randomizeballs();
    scanWater();
    if (local) copyPlayersFromSettings();
    resetPlayers(kMaxPlayers);
    if (local) arrangeSlots();
    else takeNetPlayers();
    if (!local) {
        forgetheld();
        resetready();
        s.syncedinplay = -1;
        waitplayersready();
        exchangeTable();
    }
    reportmatch();
    s.convisible = s.coninput = 0;
    if (s.gameover) return;
    if ((local && s.config.gamestart == 1) || (!local && s.netstart == 1)) {
        getplayerorder();
        showinitorder(1);
    } else {
        if (s.gamemode != VariantPush && s.marca_no_chao2) HideEntity(s.marca_no_chao2);
        // The camera glides to the first player and the table follows as soon
        // as it has arrived: a glide of a hundredth a frame took the whole ten
        // seconds allowed, the players looking at a still field.
        for (int frame = 0; frame < 450; ++frame) {
            smoothcam(slot(1).aim, 15, 0, 5, -10);
            worldFrame();
            if (s.camstopped) break;
        }
        for (int i = 1; i <= s.maxplayers; ++i) {
            slot(i).score = nearest(Rnd(20, 200));
            slot(i).state = TurnOff;
            hidePlayer(slot(i));
        }
        // The host's draw decides.
        if (!local) exchangeTable();
        s.getfirst = 0;
        s.showfirst = 1;
        s.showtecos = 1;
        s.curplayer = 1;
        HideEntity(s.arrowspr);
        s.orderdrawn = 1;
        showinitorder(0);
        s.orderdrawn = 0;
    }
    if (s.gamemode == VariantRings) createcircles();
    if (!local) exchangeMarbles();
    if (s.gameover) return;
    s.curplayer = 1;
    resetPlayers(s.maxplayers);
    UpdateWorld(1);
    showtargets();
    const tscene& scene = currentScene();
    for (int i = 1; i <= s.maxplayers; ++i) {
        tplayerball& p = slot(i);
        if (i != s.curplayer) {
            p.state = TurnOff;
            hidePlayer(p);
        }
        PositionEntity(p.pivot, scene.startpos.x, 22, scene.startpos.z);
    }
    while (pressedToGoOn() || KeyDown(1)) UpdateWorld(0);
    FlushKeys();
    FlushMouse();
    s.gameended = 0;
    s.nomoreballs = 0;
    s.getfirst = 0;
    s.turnlog.clear();
    s.choicefails = 0;
    s.plannedshot = 0;
}

bool shotRolling() {
    for (int i = 1; i <= g().maxplayers; ++i)
        if (slot(i).state == TurnRolling) return true;
    return false;
}

// One frame while the next scene loads: its name-less notice on black.
// The loading notice between scenes: the menus' background, a bar and the
// notice, drawn once (the items stay until the next scene is ready).
void showLoading(bool network) {
    Game& s = g();
    initgui(0.05f);
    createmenubackground();
    create3dimage(0, 1.18f, 1.3f, 0.13f, "menubar.png", 50, 1);
    // A network game waits for the other machines under its own notice.
    if (network) create3dtext(0.3f, 1.2f, 0.05f, 0.05f, pmsgtext(1), menufonttexture(), 1);
    else create3dtext(0.52f, 1.2f, 0.05f, 0.05f, pmsgtext(5), menufonttexture(), 1);
    updategui();
    // Only the items, just in front of the camera: the scene around it stays out.
    CameraRange(s.camera, 0.1f, 10);
    CameraProjMode(s.camera, 1);
    RenderWorld();
    Flip();
    CameraRange(s.camera, 0.1f, 5000);
}

// A demo shows the result table for two seconds, the match standing still.
void showDemoResult() {
    Game& s = g();
    for (int frame = 0; frame < 90; ++frame) {
        WaitTimer(s.frametimer);
        advanceEffects();
        drawFrame();
    }
}

void frame() {
    Game& s = g();
    FrameProfile& profile = frameProfile();
    s.frametime = MilliSecs();
    WaitTimer(s.frametimer);
    profile.begin(FramePhase::Step);
    if (s.wframe) Cls();
    pausemusic();
    if (s.haswater && s.wtext) {
        s.wrot += 0.05f;
        RotateTexture(s.wtext, s.wrot);
    }
    if (s.nomoreballs == 1) {
        s.terminoujogada = 1;
        if (s.gameended == 0) {
            for (int i = 1; i <= kMaxPlayers; ++i) s.isai[static_cast<std::size_t>(i)] = slot(i).ai;
            // Input held over from the last shot goes; flushing on every frame of
            // the result table would also swallow its F12 and Escape.
            FlushMouse();
            FlushKeys();
        }
        for (int i = 1; i <= kMaxPlayers; ++i) slot(i).ai = 1;
        s.gameended = 1;
    } else {
        // A synchronisation brought target marbles back (this machine saw the
        // field cleared, the host did not): the players are who they were.
        if (s.gameended)
            for (int i = 1; i <= kMaxPlayers; ++i) slot(i).ai = s.isai[static_cast<std::size_t>(i)];
        s.gameended = 0;
    }
    skipDeparted();
    tplayerball& cur = current();
    if (s.gametype == HostedGame && !cur.disconnected) answerrejoins();
    if ((cur.disconnected == 0 && cur.state == TurnIdle) || cur.state == TurnOff) {
        if (cur.state == TurnOff) enterField(cur);
        cur.state = TurnAiming;
        showPlayer(cur);
        ShowEntity(cur.aim);
        s.firstrotation = 1;
        s.lastrotation = -1000;
    }
    for (int i = 1; i <= s.maxplayers; ++i) doplayer(slot(i), 1);
    updatecirclephysics();
    if (s.nomoreballs == 0) rendercircles();
    advanceEffects();
    drawFrame();
    debugFrame();
    s.frametime = MilliSecs() - s.frametime;
    profile.begin(FramePhase::UpdateWorld);
    UpdateWorld(static_cast<float>(s.frametime) * 0.035f);
    profile.endFrame();
    refreshlisting();
    pausemusic();
    if (!unattended()) {
        const bool lostFocus = s.config.windowed == 1 && activeWindow() != static_cast<std::uintptr_t>(s.hwnd);
        if (lostFocus || KeyHit(1) || KeyHit(197) || MouseDown(2) || JoyDown(2)) {
            if (gamepaused() == 1) {
                s.gameover = 1;
                loadconfig();
            }
        }
    }
    // A demo ends once the shot that cleared the field is over, so that its points are in the record.
    if (unattended() && s.gameended && !shotRolling()) {
        showDemoResult();
        s.gameover = 1;
    }
    if (options.maxFrames && s.frames >= options.maxFrames) s.gameover = 1;
}

// The result table was clicked: the next scene, same players, same order.
void nextScene() {
    Game& s = g();
    fadeout(s.camera, 2.0f, 0, 0, 0, 10.0f, 1);
    FlushKeys();
    FlushMouse();
    while (MouseDown(1)) UpdateWorld(0);
    for (int i = 1; i <= kMaxPlayers; ++i) slot(i).score = 0;
    s.tecos = 0;
    if (s.gamemode == VariantRings) releasecircles();
    releaselevel();
    s.showfirst = 0;
    s.nomoreballs = 0;
    s.curstage = s.curstage % std::max(1, s.config.scenecount) + 1;
    HideEntity(s.arrowspr);
    if (s.powerbar) HideEntity(s.powerbar);
    showLoading(networkgame());
    initlevel();
    loadconfig();
    const bool network = networkgame();
    // Every machine has its scene before the marbles come.
    if (network) waitplayersready();
    setupotherballs(false);
    randomizeballs();
    if (network && s.gametype == HostedGame) encodeballdata();
    else if (network) decodeballdata();
    scanWater();
    resetPlayers(kMaxPlayers);
    showtargets();
    const tscene& scene = currentScene();
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball& p = slot(i);
        if (i != s.curplayer) hidePlayer(p);
        PositionEntity(p.pivot, scene.startpos.x, EntityY(p.pivot), scene.startpos.z);
    }
    if (s.gamemode != VariantPush && s.marca_no_chao2) HideEntity(s.marca_no_chao2);
    if (s.gamemode == VariantRings) createcircles();
    for (int i = 1; i <= kMaxPlayers; ++i) slot(i).ai = s.isai[static_cast<std::size_t>(i)];
    s.gameended = 0;
    s.nomoreballs = 0;
    s.showfirst = 0;
    s.showtecos = 1;
    s.choicefails = 0;
    s.plannedshot = 0;
    if (network) waitplayersready();
    freegui();
    reportmatch();
}

void matchEnd() {
    Game& s = g();
    fadeout(s.camera, 2.0f, 0, 0, 0, 10.0f, 1);
    if (s.gamemode == VariantRings) releasecircles();
    releaselevel();
    s.showfirst = 0;
    s.nomoreballs = 0;
    Cls();
    RenderWorld();
    if (networkgame()) leavenetgame();
}

void startup() {
    Game& s = g();
    setGuiFrameCare(pausemusic);
    logoTextureData().restore();
    loadGameLibraries();
    s.appdir = CurrentDir();
    s.inipath = userFolders.settings.empty() ? s.appdir : userFolders.settings;
    s.shotsdir = userFolders.shots.empty() ? s.appdir + "shots\\" : userFolders.shots;
    readSettings();
    initcrc();
    checklogo();
    openGraphics(2);
    if (options.scene > s.config.scenecount)
        RuntimeError("There is no scene " + std::to_string(options.scene) + ": the game has " + std::to_string(s.config.scenecount));
    if (options.scene >= 1) s.curstage = options.scene;
    setAnimationFrame(worldFrame);
    setFadeGameStep(fadeStep);
    setConsoleSendHook(sendchat);
}

// The autopilot's choices go where the screens would have put them.
void takeautopilot() {
    Game& s = g();
    const AutopilotPlan& plan = options.autopilot;
    setautopilot(plan);
    s.autopilot = 1;
    if (!plan.name.empty()) {
        overridesetting("Player", "Name", plan.name);
        s.config.name1 = plan.name;
    }
    s.gamepass = plan.password;
    if (plan.unlisted) s.listed = 0;
    if (!plan.join.empty()) s.serverip = plan.join;
}

void programEnd() {
    Game& s = g();
    fadeout(s.camera, 2.0f, 0, 0, 0, 10.0f, 0);
    FlushKeys();
    FlushMouse();
    freeDisplayObjects();
    cleanup();
}

}  // namespace

void controlmess() {
    Game& s = g();
    for (int a = s.maxplayers; a >= 1; --a)
        for (int b = 1; b <= s.maxplayers; ++b) {
            if (a == b) continue;
            tplayerball& pa = slot(a);
            tplayerball& pb = slot(b);
            const bool onField = pa.state > TurnAiming || (a == s.curplayer && pa.state == TurnOff);
            if (!onField || pb.state < TurnAiming) continue;
            auto apart = [&] { return finddistance(EntityX(pa.pivot), EntityZ(pa.pivot), EntityX(pb.pivot), EntityZ(pb.pivot)); };
            if (apart() > 41) continue;
            float step = 10;
            for (int guard = 0; guard < 1000 && apart() <= 50; ++guard) {
                MoveEntity(pb.pivot, -step, 0, -step);
                UpdateWorld(0);
                step *= 0.9f;
                if (step < 0.01f) step *= 2;
            }
        }
}

void turnplayer(int playerIndex) {
    tplayerball& p = slot(playerIndex);
    const int origin = CreatePivot();
    const float old = EntityYaw(p.aim, 1);
    float goal = VectorYaw(-EntityX(p.aim, 1), 0, -EntityZ(p.aim, 1));
    if (goal > 180) goal -= 360;
    if (goal < -180) goal += 360;
    RotateEntity(p.aim, 0, old, 0, 1);
    for (int guard = 0; guard < 2000; ++guard) {
        const float difference = goal - EntityYaw(p.aim, 1);
        if (std::fabs(static_cast<float>(static_cast<int>(difference))) <= 0.2f) break;
        const float step = difference / 20 != 0 ? difference / 20 : 0.1f;
        TurnEntity(p.aim, 0, step, 0);
        TurnEntity(p.mesh, 0, step, 0);
        UpdateWorld(1);
    }
    FreeEntity(origin);
}

void cleanup() { ClearWorld(1, 1, 1); }

int gameexitcode() { return autopilotgaveup() ? 1 : 0; }

void setGameFolders(const GameFolders& folders) { userFolders = folders; }
void noteProgramStart() { frameProfile().programStarted(); }

void setMatchOptions(const MatchOptions& given) { options = given; }
const MatchOptions& matchOptions() { return options; }
void seedRandom() { SeedRnd(options.seed >= 0 ? options.seed : MilliSecs()); }

void gamemain() {
    setframeoptions(options);
    // What the command line chose holds for this run and is never saved; a
    // demo plays on the player's settings without writing them.
    if (options.variant) overridesetting("General", "gameMode", std::to_string(options.variant));
    keepsettingsfile(options.demo);
    frameProfile().enable(options.profile);
    setstatereport(options.report);
    startup();
    Game& s = g();
    if (options.autopilot.on) takeautopilot();
    while (!s.exitgame) {
        RotateEntity(s.camera, 0, 0, 0);
        PositionEntity(s.camera, 0, 0, 0);
        s.gameover = 0;
        HideEntity(s.arrowspr);
        if (s.powerbar) HideEntity(s.powerbar);
        // A demo goes straight to its match, and ends with it.
        if (!options.demo) {
            gametitle();
            if (s.exitgame) break;
            if (s.resetgame) {
                restartvideo();
                continue;
            }
            CameraProjMode(s.camera, 1);
        }
        matchSetup();
        while (!s.gameover) {
            frame();
            if (!unattended() && s.gameended && MouseDown(1)) nextScene();
        }
        if (unattended()) reportDemo(options.seed);
        matchEnd();
        if (unattended()) break;
    }
    frameProfile().print(stderr);
    programEnd();
}

}  // namespace kamiro
