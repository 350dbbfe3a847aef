/*
 * The title screen and the menu chain behind it: local or network play, joining or hosting, and
 * the forms for each. Each screen builds a MenuScreen, calls s.frame() once a pass to get the id
 * of the clicked item, and returns a small code that its caller branches on. MenuScreen::goesBack
 * handles the back item. gametitle loads the background, logo, light and music once, then keeps
 * returning to the title until a match starts, the program is to end, or the graphics are to
 * restart. Form fields edit Game fields directly (serverip, gamepass, servername), so typed text
 * stays even when the player backs out.
 */
#include "game.hpp"
#include "menu_screen.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "menus/raw_textures.hpp"
#include "network/net_play.hpp"
#include "screens.hpp"
#include "settings.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// The forms' letters: the longest label and a full field share a row.
constexpr float kFormLetter = 0.035f;

}  // namespace


int selgametype() {
    ScreenName on("gametype");
    MenuScreen s;
    s.title(pmsgtext(40));
    const int local = s.text(0.3f, 0.5f, pmsgtext(41));
    const int network = s.text(0.3f, 0.7f, pmsgtext(42));
    const int back = s.text(0.3f, 1.1f, pmsgtext(10));
    for (;;) {
        const int c = s.frame();
        if (c == local || c == network) {
            menuclicksound();
            // Only these two items and back end the loop; any other click just draws the next
            // frame.
            return c == local ? 1 : 2;
        }
        if (MenuScreen::goesBack(c, back)) {
            return 0;
        }
    }
}

int joinremotegame() {
    ScreenName on("join");
    Game& g = game();
    MenuScreen s;
    s.title(pmsgtext(43));
    std::vector<int> labels;
    // labels places the labels and returns the x where the fields start, right of the longest
    // label. labels[0] is the address label and labels[1] the password label, and clicking a label
    // edits its field the same way as clicking the field.
    const float x = s.labels(0.2f, 0.5f, 0.15f, {"IP", pmsgtext(47)}, kFormLetter, &labels);
    const int address = s.text(x, 0.5f, g.serverip, kFormLetter);
    const int password = s.text(x, 0.65f, g.gamepass, kFormLetter);
    const int join = s.text(0.2f, 0.9f, pmsgtext(45));
    const int back = s.text(0.2f, 1.1f, pmsgtext(10));
    for (;;) {
        const int c = s.frame();
        if (c == address || c == labels[0]) {
            s.edit(address, g.serverip, 15);
        } else if (c == password || c == labels[1]) {
            s.edit(password, g.gamepass, 10);
        } else if (c == join) {
            menuclicksound();
            // Returns 1 with whatever serverip and gamepass hold at this point; the caller moves
            // on to the lobby.
            return 1;
        } else if (MenuScreen::goesBack(c, back)) {
            return 0;
        }
    }
}

int setupserver() {
    ScreenName on("host");
    Game& g = game();
    MenuScreen s;
    s.title(pmsgtext(80));
    std::vector<int> labels;
    const float x = s.labels(0.2f, 0.45f, 0.15f, {pmsgtext(79), pmsgtext(47), pmsgtext(81)}, kFormLetter, &labels);
    const int name = s.text(x, 0.45f, g.servername, kFormLetter);
    const int password = s.text(x, 0.6f, g.gamepass, kFormLetter);
    // Text 82 shows when g.listed is set, 83 when it is not, matching the toggle below.
    const int listed = s.text(x, 0.75f, pmsgtext(g.listed ? 82 : 83), kFormLetter);
    const int go = s.text(0.2f, 0.95f, pmsgtext(77));
    const int back = s.text(0.2f, 1.1f, pmsgtext(10));
    for (;;) {
        const int c = s.frame();
        if (c == name || c == labels[0]) {
            s.edit(name, g.servername, 15);
        } else if (c == password || c == labels[1]) {
            s.edit(password, g.gamepass, 10);
        } else if (c == listed || c == labels[2]) {
            menuclicksound();
            // Any nonzero value becomes 0, so the flag is always 0 or 1 after the first click.
            g.listed = g.listed ? 0 : 1;
            s.relabel(listed, pmsgtext(g.listed ? 82 : 83));
        } else if (c == go) {
            menuclicksound();
            return 1;
        } else if (MenuScreen::goesBack(c, back)) {
            return 0;
        }
    }
}

int joinhostgame() {
    Game& g = game();
    for (;;) {
        int choice = 0;
        {
            ScreenName on("network");
            MenuScreen s;
            s.title(pmsgtext(42));
            const int join = s.text(0.3f, 0.5f, pmsgtext(43));
            const int host = s.text(0.3f, 0.7f, pmsgtext(44));
            const int back = s.text(0.3f, 1.1f, pmsgtext(10));
            while (choice == 0) {
                const int c = s.frame();
                if (c == join || c == host) {
                    menuclicksound();
                    choice = c == join ? 1 : 2;
                } else if (MenuScreen::goesBack(c, back)) {
                    // Backing out of the network menu always leaves gametype as LocalGame.
                    g.gametype = LocalGame;
                    return 0;
                }
            }
        }
        // Leaving the waiting room comes back to the screen before it.
        if (choice == 1) {
            // way 1 means typing an address and 2 means the internet list. A 0 from
            // joindirectorlist ends the loop and falls through to the network menu again.
            for (int way = joindirectorlist(); way != 0; way = joindirectorlist()) {
                // A back from the form or the list reopens the join method choice; gametype is set
                // to JoinedGame only once a server has been picked.
                if ((way == 1 ? joinremotegame() : getserverlist()) != 1) continue;
                g.gametype = JoinedGame;
                // Any lobby result other than 1 returns to the method choice.
                if (gamelobby() == 1) return 1;
            }
        } else {
            while (setupserver() == 1) {
                // A back from the level screen reopens the server form instead of the network
                // menu.
                if (selectlevel() != 1) continue;
                g.gametype = HostedGame;
                if (gamelobby() == 1) return 1;
            }
        }
        // Reached after the join or host path was backed out of; the network menu is shown again.
        g.gametype = LocalGame;
    }
}

namespace {

// The title's own items: 1 play, 2 options, 3 exit (or Escape).
int titlechoice() {
    ScreenName on("title");
    MenuScreen s;
    const int play = s.text(0.15f, 0.5f, pmsgtext(2));
    const int options = s.text(0.6f, 0.7f, pmsgtext(3));
    const int leave = s.text(1.0f, 0.9f, pmsgtext(4));
    for (;;) {
        const int c = s.frame();
        if (c == play || c == options) {
            menuclicksound();
            return c == play ? 1 : 2;
        }
        // Escape quits the same way the exit item does.
        if (c == leave || c == MenuScreen::kEscape) return 3;
    }
}

}  // namespace

void gametitle() {
    Game& g = game();
    // Cleared so the menu loop below starts; resetgame is not cleared here.
    g.exitgame = 0;
    // The background, logo, light and music stay behind every menu until a match or the end.
    initgui(0.05f);
    setguimousetexture("mouse.tga", 50);
    loadmenufont(51);
    createmenubackground();
    loadmenulogo();
    const int light = trelm::CreateLight();
    trelm::PositionEntity(light, 1000, 1000, -1000);
    const int music = trelm::LoadSound("music\\title.mp3");
    int channel = 0;
    if (music) {
        trelm::LoopSound(music);
        channel = trelm::PlaySound(music);
        // config.musicvol holds a tenth of the stored setting.
        trelm::ChannelVolume(channel, g.config.musicvol / 10);
    }
    // g.chan keeps the title music's channel, or 0 when the music did not load; it is cleared
    // again after the loop.
    g.chan = channel;
    bool start = false;
    // resetgame is set by gameoptions when the video mode changed, which ends the menus without
    // starting a match.
    while (!start && !g.exitgame && !g.resetgame) {
        const int choice = titlechoice();
        if (choice == 3) {
            g.exitgame = 1;
        } else if (choice == 2) {
            gameoptions();
        } else {
            // Back from the first screen of either way returns to the game type.
            for (int type = selgametype(); type != 0 && !start; type = start ? 0 : selgametype()) {
                if (type == 1) {
                    g.gametype = LocalGame;
                    while (!start && setupplayers(1) == 1) start = selectlevel() == 1;
                } else {
                    start = joinhostgame() == 1;
                }
            }
        }
    }
    // Frees in reverse order of creation: music, light, logo, then the GUI.
    if (channel) trelm::StopChannel(channel);
    g.chan = 0;
    if (music) trelm::FreeSound(music);
    trelm::FreeEntity(light);
    freemenulogo();
    freegui();
}

}  // namespace kamiro
