/*
 * Puts a message over the current menu screen, either modally until the user confirms it or as a
 * bar that stays. When the autopilot runs, msgbox hands it the text. Otherwise msgbox builds a
 * bar, the message and a confirm item, and hides the texts and models the bar overlaps. It then
 * loops on menuframe until Escape or a click on the confirm item, restores what it hid, frees its
 * three items and flushes input. showmsg and hidemsg share the msgbkg and msginfo ids in the gui
 * state; showmsg clears any earlier bar and draws one frame.
 */
#include "message_box.hpp"

#include <vector>

#include "autopilot.hpp"
#include "game.hpp"
#include "gui.hpp"
#include "menu_loop.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

constexpr int kBarFlags = 50;
constexpr int kConfirmMessage = 48;
constexpr float kLetter = 0.03f;
constexpr float kItemLetter = 0.05f;
constexpr int kKeyEscape = 1;

}  // namespace

void msgbox(const std::string& text) {
    if (autopiloting()) {
        autopilotmessage(text);
        return;
    }
    startmenu();
    const int bar = create3dimage(0, 0.58f, 1.0f, 0.2f, "menubar.png", kBarFlags, 1);
    const int info = create3dtext(0.2f, 0.6f, kLetter, kLetter, text, menufonttexture(), 1);
    const int confirm = create3dtext(0.9f, 0.725f, kItemLetter, kItemLetter, pmsgtext(kConfirmMessage), menufonttexture(), 1);
    // What the screen shows under the box goes while it shows: its texts
    // would read through the bar, its 3D models (drawn after every item, like
    // the waiting room's marbles) would cover the message.
    const MenuBox box = imagebox(image3d(bar));
    auto under = [&](const MenuBox& b) {
        return !b.empty() && b.right > box.left && b.left < box.right && b.bottom > box.top && b.top < box.bottom;
    };
    std::vector<int> hiddenTexts;
    for (const ttext& t : gui().texts)
        if (t.enabled && t.id != info && t.id != confirm && under(textdrawnbox(t))) hiddenTexts.push_back(t.id);
    for (const int id : hiddenTexts) hide3dtext(id);
    std::vector<tmodel> hidden;
    for (const tmodel& m : gui().models)
        if (under(modelbox(m))) hidden.push_back(m);
    for (const tmodel& m : hidden) {
        trelm::HideEntity(m.entity);
        // Taken out of gui().models while hidden and pushed back afterwards, so they return at the
        // list's end.
        forgetmenumodel(m.entity);
    }
    for (;;) {
        menuframe();
        if (trelm::KeyHit(kKeyEscape)) break;
        if (clickedtext() == confirm) {
            if (game().menuclick) trelm::PlaySound(game().menuclick);
            break;
        }
    }
    for (const tmodel& m : hidden) {
        trelm::ShowEntity(m.entity);
        gui().models.push_back(m);
    }
    for (const int id : hiddenTexts) show3dtext(id);
    free3dtext(confirm);
    free3dtext(info);
    free3dimage(bar);
    // Flushed so the key or click that closed the box does not also act on the screen below.
    trelm::FlushKeys();
    trelm::FlushMouse();
}

void showmsg(const std::string& text) {
    hidemsg();
    Gui& s = gui();
    s.msgbkg = create3dimage(0, 0.58f, 1.0f, 0.1f, "menubar.png", kBarFlags, 1);
    s.msginfo = create3dtext(0.2f, 0.62f, kLetter, kLetter, text, menufonttexture(), 1);
    menuframe();
}

void hidemsg() {
    Gui& s = gui();
    if (s.msginfo) free3dtext(s.msginfo);
    if (s.msgbkg) free3dimage(s.msgbkg);
    s.msginfo = s.msgbkg = 0;
}

}  // namespace kamiro
