/*
 * Drives the frame of every menu screen and keeps the title logo that spins in its corner. The
 * logo's mesh, texture and angle live in one function-local static. loadmenulogo fills it after
 * freeing whatever it held, and freemenulogo empties it. A loaded mesh is also registered with
 * addmenumodel, so the screen knows where the logo reaches. menuframe runs the optional test hook,
 * waits on the game's frame timer, updates the items, places the logo and the pointer, reports the
 * screen, renders, draws the console when asked, and flips. clickedtext is read after a frame: it
 * takes the mouse hit, refreshes the pointer and returns the hovered enabled text's id.
 */
#include "menu_loop.hpp"

#include "display/console.hpp"
#include "frame_profile.hpp"
#include "game.hpp"
#include "gui.hpp"
#include "logo_texture_data.hpp"
#include "raw_textures.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

constexpr float kLogoX = 1.75f, kLogoY = 1.3f;
constexpr float kLogoTurn = 2;  // degrees a frame

struct MenuLogo {
    int mesh = 0;
    int texture = 0;
    float yaw = 0;
};

MenuLogo& logo() {
    static MenuLogo state;
    return state;
}

MenuFrameHook frameHook = nullptr;

}  // namespace

int novulogo() { return logo().mesh; }

void setmenuframehook(MenuFrameHook hook) { frameHook = hook; }

int createmenubackground() {
    const bool first = pmsgtext(114) == "titlebkg.bmp";
    return create3dimage2(0, 0, 1, 1, loadtextureraw(first ? "titlebkg.dat" : "titlebkg2.dat", 640, 480, 1), 1);
}

void loadmenulogo() {
    freemenulogo();
    MenuLogo& l = logo();
    // From the table's start every time: the title screen comes back after each match.
    logoTextureData().restore();
    l.texture = loadtexturebb(kLogoTextureSize, kLogoTextureSize, 1);
    l.mesh = trelm::LoadMesh("logo.t3d");
    if (!l.mesh) return;
    trelm::ScaleEntity(l.mesh, 0.003f, 0.003f, 0.0035f);
    if (l.texture) trelm::EntityTexture(l.mesh, l.texture);
    addmenumodel(l.mesh, "logo.t3d");
}

void freemenulogo() {
    MenuLogo& l = logo();
    forgetmenumodel(l.mesh);
    trelm::FreeEntity(l.mesh);
    trelm::FreeTexture(l.texture);
    // Resetting to zeros leaves mesh 0, so novulogo and menuframe both see no logo until the next
    // load.
    l = MenuLogo{};
}

void startmenu() {
    trelm::FlushKeys();
    trelm::FlushMouse();
}

void menuframe() {
    if (frameHook) frameHook();
    Game& g = game();
    g.frametime = trelm::MilliSecs();
    trelm::WaitTimer(g.frametimer);
    frameProfile().menuFrameBegins();
    updategui();
    MenuLogo& l = logo();
    if (l.mesh) {
        put3dsprite(l.mesh, kLogoX, kLogoY);
        l.yaw += kLogoTurn;
        if (l.yaw >= 360) l.yaw -= 360;
        trelm::TurnEntity(l.mesh, 0, l.yaw, 0);
    }
    const tmouse& m = gui().guimouse;
    if (m.sprite) put3dsprite(m.sprite, m.x, m.y);
    // Everything placed: the logo's place is this frame's.
    reportscreen();
    trelm::CameraProjMode(g.camera, 1);
    trelm::UpdateWorld();
    trelm::LockBuffer(trelm::BackBuffer());
    trelm::UnlockBuffer(trelm::BackBuffer());
    trelm::RenderWorld();
    if (g.menuconsole) {
        consoledraw(kConsoleAt, kConsoleAt, trelm::GraphicsWidth() - kConsoleAt);
        consoleinput();
    }
    trelm::Flip();
    frameProfile().menuFrameShown();
}

int hoveredtext() {
    for (const ttext& t : gui().texts)
        if (t.enabled && t.hovered) return t.id;
    return 0;
}

int clickedtext() {
    // With no hit since the last check, the pointer is not refreshed and 0 comes back at once.
    if (!trelm::MouseHit(1)) return 0;
    updatepointer();
    return hoveredtext();
}

}  // namespace kamiro
