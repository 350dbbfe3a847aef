// Joining through the internet list: the choice between typing an address and
// the list, and the list of open games with its password prompt.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game.hpp"
#include "menu_screen.hpp"
#include "menus/gui.hpp"
#include "menus/message_box.hpp"
#include "network/server_list.hpp"
#include "screens.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

constexpr int kRows = 9;
constexpr float kTitlesY = 0.3f;
constexpr float kRowTop = 0.35f, kRowStep = 0.06f;  // row r (1..9) at kRowTop + kRowStep x r
constexpr float kLetter = 0.03f;  // texts twice as high
constexpr float kSelBarHeight = 0.08f;
constexpr float kFormLetter = 0.035f;
// Name, address, password; the first two are cut where the next column starts.
constexpr std::array<float, 3> kColumns = {0.1f, 0.85f, 1.55f};
constexpr std::size_t kCellLetters = 15;
constexpr float kArrowX = 1.88f;
// Join and refresh side by side, back under join: a text takes clicks over
// a whole letter per character, so three in a row would overlap in Portuguese.
constexpr float kButtonsY = 1.0f, kBackY = 1.15f;
constexpr int kMaxPassword = 10;

float rowy(int row) { return kRowTop + kRowStep * static_cast<float>(row); }

// An image's height is a fraction of the screen's; menu units run down to 2 x height / width.
float imageheight(float units) { return units / (2 * gui().screentop); }

void showimage(int id, bool on) {
    timage& im = image3d(id);
    im.visible = on ? 1 : 0;
    if (on) trelm::ShowEntity(im.sprite);
    else trelm::HideEntity(im.sprite);
}

void showtext(int id, bool on) {
    if (on) show3dtext(id);
    else hide3dtext(id);
}

// Says what a download came to: that the service could not be reached (over
// the games that did come), or that no game is open. False when none came.
bool saydownload(ListDownload download) {
    if (download == ListDownload::Unreachable) msgbox(pmsgtext(kListUnreachableText));
    else if (game().servercount < 1) msgbox(pmsgtext(86));
    return game().servercount > 0;
}

class ServerListScreen {
public:
    ServerListScreen() {
        bar_ = s_.image(0, kTitlesY - 0.03f, 1.0f, imageheight(rowy(kRows + 1) - kTitlesY + 0.08f), "menubar.png");
        selbar_ = s_.image(kColumns[0] - 0.05f, 0, 0.93f, imageheight(kSelBarHeight), "selbar.png");
        // The pictures point the way they scroll: arrow2 up, arrow1 down.
        up_ = s_.image(kArrowX, rowy(1), 0.03f, 0.04f, "arrow2.png");
        down_ = s_.image(kArrowX, rowy(kRows) - 0.02f, 0.03f, 0.04f, "arrow1.png");
        const std::array<int, 3> titles = {87, 88, 47};
        for (std::size_t c = 0; c < titles.size(); ++c) titles_[c] = s_.text(kColumns[c], kTitlesY, pmsgtext(titles[c]), kLetter);
        for (int r = 1; r <= kRows; ++r)
            for (std::size_t c = 0; c < kColumns.size(); ++c) cells_[r][c] = s_.text(kColumns[c], rowy(r), "", kLetter);
        join_ = s_.text(0.2f, kButtonsY, pmsgtext(45));
        refresh_ = s_.text(0.8f, kButtonsY, pmsgtext(91));
        back_ = s_.text(0.2f, kBackY, pmsgtext(10));
        fill();
    }

    int run() {
        Game& g = game();
        trelm::MouseZSpeed();  // wheel turns from before the screen do not scroll it
        for (;;) {
            const int c = s_.frame();
            const int wheel = trelm::MouseZSpeed();
            if (MenuScreen::goesBack(c, back_)) return 0;
            const bool up = wheel > 0 || s_.clickedImage(up_);
            if (up || wheel < 0 || s_.clickedImage(down_)) {
                if (wheel == 0) menuclicksound();
                move(up ? -1 : 1);
            } else if (const int row = clickedrow(c)) {
                menuclicksound();
                selected_ = top_ + row - 1;
                fill();
            } else if (c == join_) {
                menuclicksound();
                const tserver& chosen = g.serverlist[static_cast<std::size_t>(selected_)];
                g.serverip = chosen.address;
                if (!chosen.haspass) return 1;
                return password();
            } else if (c == refresh_) {
                menuclicksound();
                if (!refresh()) return 0;
            }
        }
    }

private:
    // Rows from `top_`, the selection bar on the selected one.
    void fill() {
        const Game& g = game();
        for (int r = 1; r <= kRows; ++r) {
            const int entry = top_ + r - 1;
            const bool used = entry <= g.servercount;
            for (std::size_t c = 0; c < kColumns.size(); ++c) {
                if (used) {
                    const tserver& server = g.serverlist[static_cast<std::size_t>(entry)];
                    const std::string text = c == 0   ? server.name.substr(0, kCellLetters)
                                             : c == 1 ? server.address.substr(0, kCellLetters)
                                                      : pmsgtext(server.haspass ? 89 : 90);
                    s_.relabel(cells_[r][c], text);
                }
                showtext(cells_[r][c], used);
            }
        }
        // The bar's glow centred on the row's letters.
        image3d(selbar_).y = rowy(selected_ - top_ + 1) + kLetter - kSelBarHeight / 2;
        showimage(selbar_, g.servercount > 0);
    }

    // One entry up (-1) or down (1), the window following the selection.
    void move(int step) {
        selected_ = std::clamp(selected_ + step, 1, std::max(1, game().servercount));
        if (selected_ < top_) top_ = selected_;
        if (selected_ > top_ + kRows - 1) top_ = selected_ - kRows + 1;
        fill();
    }

    // The row (1..9) whose text was clicked, else 0.
    int clickedrow(int clicked) const {
        if (clicked <= 0) return 0;
        for (int r = 1; r <= kRows; ++r)
            for (const int id : cells_[r])
                if (id == clicked) return r;
        return 0;
    }

    // False when the list came back empty (after saying so).
    bool refresh() {
        Game& g = game();
        g.servercount = 0;
        selected_ = top_ = 1;
        fill();
        const ListDownload download = listservers(g.gamename);
        fill();
        return saydownload(download);
    }

    // The selected game asks for a password: the list gives way to a field;
    // its join item becomes "Ok". 1 with `gamepass` set, 0 back.
    int password() {
        ScreenName on("password");
        Game& g = game();
        for (const int id : {bar_, selbar_, up_, down_}) showimage(id, false);
        for (const int id : titles_) showtext(id, false);
        for (int r = 1; r <= kRows; ++r)
            for (const int id : cells_[r]) showtext(id, false);
        showtext(refresh_, false);
        s_.title(pmsgtext(110));
        std::vector<int> label;
        const float x = s_.labels(0.2f, 0.5f, 0.15f, {pmsgtext(47)}, kFormLetter, &label);
        const int field = s_.text(x, 0.5f, "", kFormLetter);
        s_.relabel(join_, "Ok");
        std::string typed;
        int c = field;
        for (;;) {
            if (c == field || c == label[0]) {
                s_.edit(field, typed, kMaxPassword);
                g.gamepass = typed;
                c = s_.editclick();
                continue;
            }
            if (c == join_ && !typed.empty()) {
                menuclicksound();
                g.gamepass = typed;
                return 1;
            }
            if (MenuScreen::goesBack(c, back_)) return 0;
            c = s_.frame();
        }
    }

    MenuScreen s_;
    int bar_ = 0, selbar_ = 0, up_ = 0, down_ = 0;
    std::array<int, 3> titles_{};
    std::array<std::array<int, 3>, kRows + 1> cells_{};  // rows 1..9
    int join_ = 0, refresh_ = 0, back_ = 0;
    int selected_ = 1, top_ = 1;
};

}  // namespace

int joindirectorlist() {
    ScreenName on("joinmethod");
    MenuScreen s;
    s.title(pmsgtext(43));
    const int address = s.text(0.3f, 0.5f, pmsgtext(84));
    const int list = s.text(0.3f, 0.7f, pmsgtext(85));
    const int back = s.text(0.3f, 1.1f, pmsgtext(10));
    for (;;) {
        const int c = s.frame();
        if (c == address || c == list) {
            menuclicksound();
            return c == address ? 1 : 2;
        }
        if (MenuScreen::goesBack(c, back)) return 0;
    }
}

int getserverlist() {
    ScreenName on("servers");
    Game& g = game();
    g.servercount = std::max(0, std::min(g.servercount, static_cast<int>(g.serverlist.size()) - 1));
    const ListDownload download = g.servercount == 0 ? listservers(g.gamename) : ListDownload::Complete;
    // No list shows under a box that says none came.
    if (g.servercount < 1) {
        saydownload(download);
        return 0;
    }
    ServerListScreen screen;
    saydownload(download);
    return screen.run();
}

}  // namespace kamiro
