#include "video.hpp"

#include <memory>

#include "display/bitmap_font.hpp"
#include "display/console.hpp"
#include "display/screenshot.hpp"
#include "effects/camera_effects.hpp"
#include "effects/explosions.hpp"
#include "effects/mesh_explode.hpp"
#include "effects/particles.hpp"
#include "effects/texture_filter.hpp"
#include "game.hpp"
#include "match.hpp"
#include "profile.hpp"
#include "scene_setup.hpp"
#include "settings.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

// Settings, scenes, texts and the screenshot number, from the files.
void readSettings() {
    loadconfig();
    loadscenes();
    getlanguage();
    getlastshot();
}

// Everything that lives on the display, made at start-up and again after the
// video options changed (a new display frees all of it).
void openGraphics(int flareFlags) {
    Game& s = game();
    const std::string title = (pmsgtext(112).empty() ? std::string("Kamiro Vesta") : pmsgtext(112)) + " - NOVU Games";
    initvideo(s.config.width, s.config.height, s.config.depth, s.config.windowed, title);
    s.frametimer = CreateTimer(45);
    setconfig();
    ScaleEntity(s.camera, 2, 2, 2);
    seedRandom();
    consoleinit();
    const float conscale = static_cast<float>(GraphicsWidth()) / 640;
    s.gamefont = loadbmpfont("txtGame", 0, conscale);
    s.gamefont2 = loadbmpfont("txtGame2", 0, conscale);
    loadballtextures();
    loadsounds();
    setsoundvol();
    loadcommonmeshes();
    s.flare1 = LoadAnimTexture("flare1.bmp", flareFlags, 64, 64, 0, 1);
    s.flare2 = LoadAnimTexture("flare2.bmp", flareFlags, 64, 64, 0, 1);
    setup_mesh_explode();
    s.maxplayers = kMaxPlayers;
    s.curplayer = 1;
    s.playerRecords.clear();
    for (int i = 1; i <= kMaxPlayers; ++i) {
        s.playerRecords.push_back(std::make_unique<tplayerball>());
        s.players[static_cast<std::size_t>(i)] = s.playerRecords.back().get();
        setupplayer(*s.players[static_cast<std::size_t>(i)], i);
    }
    for (int i = 1; i <= kMaxPlayers; ++i) {
        s.playerRecords.push_back(std::make_unique<tplayerball>());
        s.netplayers[static_cast<std::size_t>(i)] = s.playerRecords.back().get();
    }
    Collisions(kTypePlayer, kTypeScene, 2, 1);
    // Every match makes its own target marbles; the title shows none, so only
    // their records (and the random numbers they draw) are made here.
    setupotherballs(false);
    CameraClsMode(s.camera, 0, 1);
    SetBuffer(BackBuffer());
    reportgraphics(GraphicsWidth(), GraphicsHeight());
}

// The game's own records of what a display change destroys: freed while the
// handles are good, or forgotten.
void freeDisplayObjects() {
    Game& s = game();
    releasesounds();
    eps_killallemitter();
    releaseexplosions();
    freeOtherBallEntities();
    s.circles.clear();
    deleteareas();
    if (s.tpivot) FreeEntity(s.tpivot);
    s.tpivot = 0;
    s.tpivot_created = 0;
    if (s.wtext) FreeTexture(s.wtext);
    s.wtext = 0;
    s.haswater = 0;
    for (int* font : {&s.msgfont, &s.gamefont, &s.gamefont2}) {
        if (*font) freebmpfont(*font);
        *font = 0;
    }
    for (std::size_t i = 1; i < s.balltexs.size(); ++i)
        if (s.balltexs[i] > 0) FreeTexture(s.balltexs[i]);
    s.balltexs.clear();
}

// The video options changed: the whole graphics start again in the new mode,
// and so does the title.
void restartvideo() {
    Game& s = game();
    saveconfig();
    fadeout(s.camera, 2.0f, 0, 0, 0, 10.0f, 0);
    freeDisplayObjects();
    FreeTimer(s.frametimer);
    cleanup();
    readSettings();
    openGraphics(514);
    s.gameover = 1;
    s.resetgame = 0;
}

void initvideo(int width, int height, int depth, int windowed, const std::string& title) {
    Game& s = game();
    AppTitle(title, "");
    s.hwnd = textToInt(SystemProperty("AppHWND"));
    HidePointer();
    s.fullscreen = windowed;
    if (Windowed3D() && windowed == 1) {
        // A window never larger than the desktop; the clamped size is kept.
        const int desktopW = desktopWidth(), desktopH = desktopHeight();
        if (desktopW > 0 && width > desktopW) width = desktopW;
        if (desktopH > 0 && height > desktopH) height = desktopH;
        s.config.width = width;
        s.config.height = height;
        saveconfig();
        Graphics3D(width, height, depth, 2);
    } else {
        showWindow(static_cast<std::uintptr_t>(s.hwnd), 10);
        Graphics3D(width, height, depth, 1);
    }
    s.hwnd = textToInt(SystemProperty("AppHWND"));
    const auto window = static_cast<std::uintptr_t>(s.hwnd);
    setWindowIcon(window, "mirk.ico");
    showWindow(window, 1);
    focusWindow(window);
    SetBuffer(BackBuffer());
    ClsColor(0, 0, 0);
    Cls();
    Flip();
    seedRandom();
    if (s.config.anisotropic) enableanistropic(-1.0f);
    s.camera = CreateCamera();
    CameraRange(s.camera, 0.1f, 5000);
    CameraClsMode(s.camera, 1, 1);
}

}  // namespace kamiro
