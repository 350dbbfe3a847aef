/*
 * Keeps one shared Gui state that initgui fills and freegui empties. Each item is a flat quad from
 * create3dsprite. On every frame, updategui stores the camera's pose and places each visible image
 * and then each enabled text in front of it. Each item is pushed slightly nearer than the last and
 * given a falling entity order. Images live in a list under running ids, and looking up an unknown
 * id ends the program with a runtime error.
 */
#include "gui.hpp"

#include <cstdlib>
#include <string>

#include "display/screenshot.hpp"
#include "gui_errors.hpp"
#include "game.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// Null until setGuiFrameCare; updategui calls it, when set, before reading the camera.
GuiFrameCare frameCare = nullptr;

// Each put3dsprite call moves its item this much nearer the camera than the one before.
constexpr float kDepthStep = 0.0001f;
// The first placed item's entity order; each later item takes one less, down to 1.
constexpr int kFirstItemOrder = 100000;

}  // namespace

Gui& gui() {
    static Gui state;
    return state;
}

// image3d depends on this never returning, since it must hand back a reference.
[[noreturn]] void nomenuitem(const char* kind, int id) {
    trelm::RuntimeError(std::string("There is no menu ") + kind + " " + std::to_string(id));
    std::abort();  // RuntimeError does not return
}

void initgui(float size) {
    Gui& s = gui();
    s.resx = trelm::GraphicsWidth();
    s.resy = trelm::GraphicsHeight();
    // The bottom edge in menu units. For example, at 1920x1080, screentop is 0.5625 and
    // screenheight is -1.125; a zero width leaves both 0.
    s.screentop = s.resx > 0 ? static_cast<float>(s.resy) / static_cast<float>(s.resx) : 0;
    s.screenleft = -1;
    s.screenwidth = 2;
    s.screenheight = -2 * s.screentop;
    // The earlier pointer sprite is freed, so a repeated initgui replaces it.
    trelm::FreeEntity(s.guimouse.sprite);
    s.guimouse.size = size;
    s.guimouse.sprite = create3dsprite(size, size);
    trelm::EntityOrder(s.guimouse.sprite, -1);
}

void setguimousetexture(const std::string& file, int flags) {
    tmouse& m = gui().guimouse;
    trelm::FreeTexture(m.texture);
    m.texture = trelm::LoadTexture(file, flags);
    if (m.texture && m.sprite) trelm::EntityTexture(m.sprite, m.texture);
}

int create3dsprite(float w, float h) {
    const Gui& s = gui();
    // The quad's top-left corner is its origin. For example, w 0.5 gives right = 1.0 (half of 2),
    // and the negative screenheight builds it downward.
    const float right = w * s.screenwidth;
    const float bottom = h * s.screenheight;
    const int mesh = trelm::CreateMesh();
    const int surface = trelm::CreateSurface(mesh);
    trelm::AddVertex(surface, 0, 0, 0, 0, 0);
    trelm::AddVertex(surface, right, 0, 0, 1, 0);
    trelm::AddVertex(surface, 0, bottom, 0, 0, 1);
    trelm::AddVertex(surface, right, bottom, 0, 1, 1);
    trelm::AddTriangle(surface, 0, 1, 2);
    trelm::AddTriangle(surface, 2, 3, 1);
    trelm::EntityFX(mesh, kMenuItemFx);
    return mesh;
}

void put3dsprite(int entity, float x, float y) {
    const Gui& s = gui();
    float& zoffset = game().zoffset;
    // zoffset is reset to 0 in updategui, so each frame's stacking starts again at depth 1.
    zoffset -= kDepthStep;
    trelm::PositionEntity(entity, s.camx, s.camy, s.camz, 1);
    trelm::RotateEntity(entity, s.campitch, s.camyaw, s.camroll, 1);
    // The item is moved in the camera's own axes: x is measured from the left edge -1, y downward
    // from screentop, and z is one unit ahead.
    trelm::MoveEntity(entity, s.screenleft + x, s.screentop - y, 1 + zoffset);
}

int create3dimage(float x, float y, float w, float h, const std::string& file, int flags, int visible) {
    const int id = create3dimage2(x, y, w, h, trelm::LoadTexture(file, flags), visible);
    image3d(id).file = file;
    return id;
}

int create3dimage2(float x, float y, float w, float h, int texture, int visible) {
    Gui& s = gui();
    // A std::list keeps each record's address fixed as others are added or removed.
    timage& image = s.images.emplace_back();
    // Ids start at 1 and are not reused within one Gui state.
    image.id = ++s.imagecount;
    image.x = x;
    image.y = y;
    image.width = w;
    image.height = h;
    image.sprite = create3dsprite(w, h);
    image.texture = texture;
    image.visible = visible;
    if (texture) trelm::EntityTexture(image.sprite, texture);
    return image.id;
}

timage& image3d(int id) {
    for (timage& image : gui().images)
        if (image.id == id) return image;
    nomenuitem("image", id);
}

void change3dimage(int id, const std::string& file, int flags) {
    timage& image = image3d(id);
    trelm::FreeTexture(image.texture);
    image.texture = 0;
    image.file = file;
    if (file.empty()) return;
    image.texture = trelm::LoadTexture(file, flags);
    if (image.texture) trelm::EntityTexture(image.sprite, image.texture);
}

void free3dimage(int id) {
    // The lookup runs first so that an unknown id stops the program instead of removing nothing.
    image3d(id);
    gui().images.remove_if([&](timage& image) {
        if (image.id != id) return false;
        trelm::FreeEntity(image.sprite);
        trelm::FreeTexture(image.texture);
        return true;
    });
}

MenuBox imagebox(const timage& image) {
    const Gui& s = gui();
    // Height is a fraction of the screen's height, so it is scaled by 2 x screentop. For example,
    // 0.5 at 16:9 reaches 0.5625 down.
    return {image.x, image.y, image.x + image.width * s.screenwidth, image.y + image.height * 2 * s.screentop};
}

void loadmenufont(int flags) {
    Gui& s = gui();
    trelm::FreeTexture(s.menufont);
    s.menufont = trelm::LoadTexture("menufont.png", flags);
}

int menufonttexture() {
    // The atlas is loaded on first use with flags 50, and later calls reuse it.
    if (!gui().menufont) loadmenufont(50);
    return gui().menufont;
}

void setGuiFrameCare(GuiFrameCare care) { frameCare = care; }

void updategui() {
    Gui& s = gui();
    Game& g = game();
    if (frameCare) frameCare();
    s.camx = trelm::EntityX(g.camera, 1);
    s.camy = trelm::EntityY(g.camera, 1);
    s.camz = trelm::EntityZ(g.camera, 1);
    s.campitch = trelm::EntityPitch(g.camera, 1);
    s.camyaw = trelm::EntityYaw(g.camera, 1);
    s.camroll = trelm::EntityRoll(g.camera, 1);
    trelm::CameraProjMode(g.camera, 2);
    // Restarts the depth stacking for this frame's placements.
    g.zoffset = 0;
    updatepointer();

    // Items are drawn in the order they are placed, without depth: blended
    // quads sorted by distance would put a frame over its own caption in a
    // corner of the screen. 3D meshes on a menu are drawn after them, the
    // pointer last.
    int order = kFirstItemOrder;
    auto place = [&](int entity, float x, float y) {
        put3dsprite(entity, x, y);
        // The order stops at 1 rather than reaching 0. Images take higher orders than texts.
        trelm::EntityOrder(entity, order > 1 ? order-- : 1);
    };
    for (const timage& image : s.images)
        if (image.visible) place(image.sprite, image.x, image.y);
    for (const ttext& t : s.texts)
        if (t.enabled) place(t.mesh, t.x, t.y);
    screenshotkey();
}

void updatepointer() {
    Gui& s = gui();
    // This gives menu units per pixel, the same for both axes. For example, at 1920 wide, pixel y
    // 1080 maps to 1.125.
    const float unit = s.resx > 0 ? s.screenwidth / static_cast<float>(s.resx) : 0;
    tmouse& m = s.guimouse;
    m.x = static_cast<float>(trelm::MouseX()) * unit;
    m.y = static_cast<float>(trelm::MouseY()) * unit;
    for (ttext& t : s.texts) {
        const MenuBox b = textclickbox(t);
        // Only enabled texts hover. The box's right edge is exclusive and its bottom edge
        // inclusive.
        t.hovered = t.enabled && m.x >= b.left && m.x < b.right && m.y >= b.top && m.y <= b.bottom;
    }
}

void freegui() {
    Gui& s = gui();
    for (const ttext& t : s.texts) trelm::FreeEntity(t.mesh);
    for (const timage& image : s.images) {
        trelm::FreeEntity(image.sprite);
        trelm::FreeTexture(image.texture);
    }
    s.texts.clear();
    s.images.clear();
    // Models are only forgotten here; their entities stay with the caller, which frees them.
    s.models.clear();
    trelm::FreeEntity(s.guimouse.sprite);
    trelm::FreeTexture(s.guimouse.texture);
    s.guimouse = tmouse{};
    trelm::FreeTexture(s.menufont);
    s.menufont = 0;
    // These ids named items freed above, so they are cleared.
    s.msgbkg = s.msginfo = 0;
}

}  // namespace kamiro
