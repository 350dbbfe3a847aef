#include "message_box.hpp"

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
    for (;;) {
        menuframe();
        if (trelm::KeyHit(kKeyEscape)) break;
        if (clickedtext() == confirm) {
            if (game().menuclick) trelm::PlaySound(game().menuclick);
            break;
        }
    }
    free3dtext(confirm);
    free3dtext(info);
    free3dimage(bar);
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
