/*
 * Gives every menu screen one way to build its items and poll its frames. The constructor starts a
 * menu, and text(), image(), title() and labels() record each id they create so the destructor
 * frees them when the screen ends. frame() runs one menu frame and returns the autopilot's choice
 * while autopiloting, otherwise kEscape for the Escape key, otherwise the id of the text under a
 * left click (or 0). edit() calls frame() in its own loop, so a click on another text ends an
 * edit. clickedImage() and goesBack() read the result of the last frame() call.
 */
#include "menu_screen.hpp"

#include <algorithm>

#include "autopilot.hpp"
#include "game.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "menus/text_entry.hpp"
#include "screens.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// Key code given to trelm::KeyHit; not to be confused with kEscape, which is the value frame()
// returns.
constexpr int kKeyEscape = 1;

}  // namespace

void menuclicksound() {
    if (game().menuclick) trelm::PlaySound(game().menuclick);
}

void menubacksound() {
    if (game().menuback) trelm::PlaySound(game().menuback);
}

MenuScreen::MenuScreen() { startmenu(); }

// Frees only items created through this class's methods, because only those ids were recorded.
MenuScreen::~MenuScreen() {
    for (int id : texts_) free3dtext(id);
    for (int id : images_) free3dimage(id);
}

void MenuScreen::title(const std::string& text, float y) {
    image(0, y, 1.3f, 0.13f, "menubar.png");
    // The parameter `text` hides the method, so `this->` is needed. The caption starts 0.15 in
    // from the left and 0.03 below the bar's top.
    this->text(0.15f, y + 0.03f, text, 0.06f);
}

int MenuScreen::text(float x, float y, const std::string& text, float size) {
    texts_.push_back(create3dtext(x, y, size, size, text, menufonttexture(), 1));
    return texts_.back();
}

float MenuScreen::labels(float x, float y, float step, const std::vector<std::string>& texts, float size,
                         std::vector<int>* ids) {
    constexpr float kGap = 0.1f;
    float right = x;
    for (const std::string& label : texts) {
        const int id = text(x, y, label, size);
        if (ids) ids->push_back(id);
        const ttext& t = text3d(id);
        // Letters start half a letter (the size) left of a text's position.
        right = std::max(right, t.x - size + textadvance(t));
        y += step;
    }
    // Adding `size` offsets the half-letter lead-in of the value column. Example: labels at x 0.2
    // with size 0.05 and a widest advance of 0.5 end at 0.65, and the return value is 0.8, so the
    // values' letters begin at 0.75, one gap after the labels.
    return right + kGap + size;
}

float MenuScreen::columnEndingAt(float right, const std::vector<std::string>& texts, float size) {
    float longest = 0;
    // Example: right 1.0, longest advance 0.3, size 0.05 gives 0.75, so the letters span 0.7 to
    // 1.0.
    for (const std::string& t : texts) longest = std::max(longest, textadvance(t, size));
    // Letters start half a letter (the size) left of a text's position.
    return right - longest + size;
}

int MenuScreen::image(float x, float y, float w, float h, const std::string& file, int flags) {
    images_.push_back(create3dimage(x, y, w, h, file, flags, 1));
    return images_.back();
}

void MenuScreen::relabel(int id, const std::string& text) { change3dtext(id, text); }

bool MenuScreen::edit(int id, std::string& value, int maxlen) {
    constexpr int kKeyEnter = 28, kKeyPadEnter = 156;
    // Kept so that Escape can restore the value and so the result can report whether the value
    // changed.
    const std::string before = value;
    editclick_ = 0;
    // The autopilot fills in the value at once, and no frames are run.
    if (autopilottypes(value)) {
        relabel(id, value);
        return value != before;
    }
    // Clears key hits from before the edit, so an earlier Enter neither ends the edit nor gets
    // typed.
    trelm::FlushKeys();
    for (;;) {
        relabel(id, value + textcursor());
        const int clicked = frame();
        if (clicked == kEscape) {
            value = before;
            break;
        }
        // A click on any text keeps the typed value and ends the edit. editclick_ remembers which
        // text it was, so the caller can act on it.
        if (trelm::KeyHit(kKeyEnter) || trelm::KeyHit(kKeyPadEnter) || clicked > 0) {
            editclick_ = std::max(clicked, 0);
            break;
        }
        value = inputtext(value, maxlen);
    }
    // Shows the final value without the cursor.
    relabel(id, value);
    return value != before;
}

int MenuScreen::frame() {
    menuframe();
    // Reset every frame, so clickedImage() only sees this frame's click. Under autopilot it stays
    // false.
    clicked_ = false;
    if (autopiloting()) {
        const int chosen = autopilotchoice(texts_);
        if (chosen == kEscape) menubacksound();
        return chosen;
    }
    if (trelm::KeyHit(kKeyEscape)) {
        menubacksound();
        return kEscape;
    }
    clicked_ = trelm::MouseHit(1) != 0;
    if (!clicked_) return 0;
    // Moves the pointer to the click before asking which text is under it.
    updatepointer();
    return hoveredtext();
}

bool MenuScreen::goesBack(int clicked, int back) {
    if (clicked == back) menubacksound();
    // Escape counts as going back too, but frame() has already played its sound, so only the back
    // item sounds here.
    return clicked == back || clicked == kEscape;
}

bool MenuScreen::clickedImage(int id) const {
    if (!clicked_) return false;
    const tmouse& m = gui().guimouse;
    const MenuBox b = imagebox(image3d(id));
    // Bounds are inclusive, so a click on the box's edge counts.
    return m.x >= b.left && m.x <= b.right && m.y >= b.top && m.y <= b.bottom;
}

}  // namespace kamiro
