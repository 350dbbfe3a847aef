#include "menu_screen.hpp"

#include "game.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "screens.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

constexpr int kKeyEscape = 1;

const char* shown = "";

}  // namespace

ScreenName::ScreenName(const char* name) : before_(shown) { shown = name; }
ScreenName::~ScreenName() { shown = before_; }
const char* currentscreen() { return shown; }

void menuclicksound() {
    if (game().menuclick) trelm::PlaySound(game().menuclick);
}

void menubacksound() {
    if (game().menuback) trelm::PlaySound(game().menuback);
}

MenuScreen::~MenuScreen() {
    for (int id : texts_) free3dtext(id);
    for (int id : images_) free3dimage(id);
}

void MenuScreen::title(const std::string& text) {
    image(0, 0.1f, 1.3f, 0.13f, "menubar.png");
    this->text(0.15f, 0.13f, text, 0.06f);
}

int MenuScreen::text(float x, float y, const std::string& text, float size) {
    texts_.push_back(create3dtext(x, y, size, size, text, menufonttexture(), 1));
    return texts_.back();
}

int MenuScreen::image(float x, float y, float w, float h, const std::string& file, int flags) {
    images_.push_back(create3dimage(x, y, w, h, file, flags, 1));
    return images_.back();
}

void MenuScreen::relabel(int id, const std::string& text) { change3dtext(id, text); }

int MenuScreen::frame() {
    menuframe();
    clicked_ = false;
    if (trelm::KeyHit(kKeyEscape)) {
        menubacksound();
        return kEscape;
    }
    clicked_ = trelm::MouseHit(1) != 0;
    if (!clicked_) return 0;
    for (const ttext& t : gui().texts)
        if (t.enabled && t.hovered) return t.id;
    return 0;
}

bool MenuScreen::clickedImage(int id) const {
    if (!clicked_) return false;
    const Gui& g = gui();
    const timage& im = image3d(id);
    const float w = im.width * g.screenwidth, h = im.height * 2 * g.screentop;
    return g.guimouse.x >= im.x && g.guimouse.x <= im.x + w && g.guimouse.y >= im.y && g.guimouse.y <= im.y + h;
}

}  // namespace kamiro
