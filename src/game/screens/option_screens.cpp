/*
 * Builds the option menus: scene and variant choice, music and sound volume, game rules and
 * language, video mode, and the options hub that opens them. Each screen builds a MenuScreen and
 * then loops on frame(). A click on a value text steps its config field to the next value and
 * relabels that text in place. saveconfig runs on confirm or on leaving, except on the video
 * screen, which saves only when something changed. The hub's screen is destroyed before a
 * sub-screen opens and is built again when the sub-screen returns.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "game.hpp"
#include "menu_screen.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "menus/message_box.hpp"
#include "scene_setup.hpp"
#include "screens.hpp"
#include "settings.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// "070%": ten times the volume, three digits.
std::string volumeText(float volume) {
    char text[16];
    // Adding 0.5 before truncating rounds to the nearest step, so a volume of 6.9999 shows as 070%
    // and not 069%.
    std::snprintf(text, sizeof text, "%03d%%", static_cast<int>(volume * 10 + 0.5f));
    return text;
}

// The letters of the option forms' rows.
constexpr float kRowLetter = 0.045f;

std::string sceneName(int scene) { return pmsgtext(60 + scene); }
// Variants 2 and 3 have their own names; any other value shows the first variant's name.
std::string variantName(int variant) { return pmsgtext(variant == 2 ? 39 : variant == 3 ? 118 : 38); }
// Languages from 1 upward have one message each. Any value below 1, such as the automatic -1,
// shares a single message.
std::string languageName(int language) { return pmsgtext(language >= 1 ? 146 + language : 146); }
std::string onOff(int on) { return pmsgtext(on ? 82 : 83); }

}  // namespace

int selectlevel() {
    ScreenName on("level");
    Game& g = game();
    // Out-of-range values are reset, so the preview file name and the displayed names always refer
    // to a real scene and variant.
    if (g.curstage < 1 || g.curstage > g.config.scenecount) g.curstage = 1;
    if (g.gamemode < VariantKnock || g.gamemode > VariantPush) g.gamemode = VariantKnock;
    // Rebuilt on each call because curstage changes while the screen is open.
    auto preview = [&] { return "scene" + std::to_string(g.curstage) + ".bmp"; };
    MenuScreen s;
    s.title(pmsgtext(35));
    const int picture = s.image(0.1f, 0.61f, 0.5f, 0.34f, preview(), 1);
    constexpr float kLetter = 0.05f;
    const float x = s.labels(0.2f, 0.35f, 0.12f, {pmsgtext(36), pmsgtext(37)}, kLetter);
    const int scene = s.text(x, 0.35f, sceneName(g.curstage), kLetter);
    const int variant = s.text(x, 0.47f, variantName(g.gamemode), kLetter);
    const float right = MenuScreen::columnEndingAt(kClearOfLogo, {pmsgtext(48), pmsgtext(10)}, kLetter);
    // Below the preview, left of the logo.
    const int confirm = s.text(right, 1.16f, pmsgtext(48), kLetter);
    const int back = s.text(right, 1.3f, pmsgtext(10), kLetter);
    for (;;) {
        const int c = s.frame();
        // Images are not texts, so a click on the preview returns 0 from frame() and is found with
        // clickedImage().
        if (c == scene || (c == 0 && s.clickedImage(picture))) {
            menuclicksound();
            // Wraps around: with 3 scenes, 3 gives 3 % 3 + 1 = 1. The std::max keeps a scene count
            // of 0 from causing a modulo by zero.
            g.curstage = g.curstage % std::max(1, g.config.scenecount) + 1;
            s.relabel(scene, sceneName(g.curstage));
            change3dimage(picture, preview(), 1);
        } else if (c == variant) {
            menuclicksound();
            // Steps 1, 2, 3, then back to 1.
            g.gamemode = g.gamemode % 3 + 1;
            s.relabel(variant, variantName(g.gamemode));
        } else if (c == confirm) {
            menuclicksound();
            // Only the confirm item calls saveconfig here; going back returns 0 without saving.
            saveconfig();
            return 1;
        } else if (MenuScreen::goesBack(c, back)) {
            return 0;
        }
    }
}

void setupaudio() {
    ScreenName on("sound");
    Game& g = game();
    tconfig& c = g.config;
    MenuScreen s;
    s.title(pmsgtext(32));
    const float x = s.labels(0.2f, 0.5f, 0.2f, {pmsgtext(33), pmsgtext(34)}, kRowLetter);
    // "< 070% >": a blank between the arrows and the volume; the " >" brings its own.
    const float volumeX = x + textadvance("< ", kRowLetter);
    // Placed after "100%", the widest volume text, so the up arrow stays in the same place
    // whatever the volume.
    const float upX = volumeX + textadvance(volumeText(10), kRowLetter);
    const int musicDown = s.text(x, 0.5f, "<", kRowLetter);
    const int music = s.text(volumeX, 0.5f, volumeText(c.musicvol), kRowLetter);
    const int musicUp = s.text(upX, 0.5f, " >", kRowLetter);
    const int soundDown = s.text(x, 0.7f, "<", kRowLetter);
    const int sound = s.text(volumeX, 0.7f, volumeText(c.soundvol), kRowLetter);
    const int soundUp = s.text(upX, 0.7f, " >", kRowLetter);
    const int back = s.text(0.2f, 1.1f, pmsgtext(10));
    for (;;) {
        const int k = s.frame();
        if (k == musicDown || k == musicUp) {
            menuclicksound();
            // One step per click, kept between 0 and 10. If a music channel is playing, it gets
            // the new volume at once, scaled to 0..1.
            c.musicvol = std::clamp(c.musicvol + (k == musicUp ? 1.0f : -1.0f), 0.0f, 10.0f);
            s.relabel(music, volumeText(c.musicvol));
            if (g.chan) trelm::ChannelVolume(g.chan, c.musicvol / 10);
        } else if (k == soundDown || k == soundUp) {
            menuclicksound();
            c.soundvol = std::clamp(c.soundvol + (k == soundUp ? 1.0f : -1.0f), 0.0f, 10.0f);
            s.relabel(sound, volumeText(c.soundvol));
            // Applies the new sound-effect volume.
            setsoundvol();
        } else if (MenuScreen::goesBack(k, back)) {
            // Settings are saved when the screen is left, by the back item or Escape.
            saveconfig();
            return;
        }
    }
}

namespace {

// One showing of the game options; true when the language changed and the
// screen must be built again in it.
bool gamesettings() {
    Game& g = game();
    tconfig& c = g.config;
    MenuScreen s;
    s.title(pmsgtext(27));
    // Smaller letters than the other forms: the longest label and value share a row.
    constexpr float kLetter = 0.04f;
    const float x = s.labels(0.2f, 0.45f, 0.15f, {pmsgtext(28), pmsgtext(29), pmsgtext(109), pmsgtext(144)}, kLetter);
    const int contest = s.text(x, 0.45f, pmsgtext(c.gamestart ? 31 : 30), kLetter);
    const int marbles = s.text(x, 0.6f, std::to_string(c.randomballs), kLetter);
    const int lang = s.text(x, 0.75f, languageName(c.language), kLetter);
    const int tutor = s.text(x, 0.9f, onOff(c.tutorial), kLetter);
    const int back = s.text(0.2f, 1.15f, pmsgtext(10));
    for (;;) {
        const int k = s.frame();
        // Any item except back sounds here. goesBack() plays the back item's own sound.
        if (k > 0 && k != back) menuclicksound();
        if (k == contest) {
            c.gamestart = c.gamestart ? 0 : 1;
            s.relabel(contest, pmsgtext(c.gamestart ? 31 : 30));
        } else if (k == marbles) {
            // Cycles 15, 25, 35, 50 and back to 15. Any other value also goes to 15.
            c.randomballs = c.randomballs == 15 ? 25 : c.randomballs == 25 ? 35 : c.randomballs == 35 ? 50 : 15;
            s.relabel(marbles, std::to_string(c.randomballs));
        } else if (k == lang) {
            // 1 .. LangCount, then automatic (-1).
            c.language = c.language >= 1 && c.language < c.langcount ? c.language + 1 : c.language >= c.langcount ? -1 : 1;
            // Saved and loaded before returning, so the screen built next shows the new language.
            // The old screen's items are freed when `s` is destroyed.
            saveconfig();
            getlanguage();
            return true;
        } else if (k == tutor) {
            c.tutorial = c.tutorial ? 0 : 1;
            s.relabel(tutor, onOff(c.tutorial));
        } else if (MenuScreen::goesBack(k, back)) {
            saveconfig();
            return false;
        }
    }
}

}  // namespace

void setupgame() {
    ScreenName on("game");
    // Each pass builds the screen anew until it is left without a language change.
    while (gamesettings()) {
    }
}

namespace {

struct Mode {
    int width, height;
};

// The 4:3 and 5:4 sizes the 3D driver offers, each once, smallest first.
std::vector<Mode> videomodes() {
    std::vector<Mode> modes;
    // Mode indices start at 1.
    for (int i = 1; i <= trelm::CountGfxModes3D(); ++i) {
        const int w = trelm::GfxModeWidth(i), h = trelm::GfxModeHeight(i);
        // Modes with a zero height are skipped, so the division below never divides by zero.
        if (h <= 0) continue;
        char ratio[32];
        // The ratio is compared by the start of its printed form. For example, 800x600 prints
        // "1.333333" and 1280x1024 prints "1.250000", so both are kept, while a 16:9 mode
        // ("1.777778") is dropped.
        std::snprintf(ratio, sizeof ratio, "%f", static_cast<double>(w) / h);
        const std::string r = ratio;
        if (r.rfind("1.33", 0) != 0 && r.rfind("1.25", 0) != 0) continue;
        // The driver lists the same size once per depth, so duplicates are left out.
        if (std::none_of(modes.begin(), modes.end(), [&](const Mode& m) { return m.width == w && m.height == h; }))
            modes.push_back({w, h});
    }
    // Ordered by pixel count.
    std::sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) { return a.width * a.height < b.width * b.height; });
    return modes;
}

// Every distinct depth in the driver's list, in ascending order, with no filtering by ratio.
std::vector<int> videodepths() {
    std::vector<int> depths;
    for (int i = 1; i <= trelm::CountGfxModes3D(); ++i) {
        const int d = trelm::GfxModeDepth(i);
        if (std::find(depths.begin(), depths.end(), d) == depths.end()) depths.push_back(d);
    }
    std::sort(depths.begin(), depths.end());
    return depths;
}

}  // namespace

bool setupvideo() {
    ScreenName on("video");
    tconfig& c = game().config;
    // A copy of the settings, used to tell at the end whether anything changed.
    const tconfig before = c;
    std::vector<Mode> modes = videomodes();
    // Falls back to the current mode (and, below, the current depth), so stepping always has a
    // value to land on.
    if (modes.empty()) modes.push_back({c.width, c.height});
    std::vector<int> depths = videodepths();
    if (depths.empty()) depths.push_back(c.depth);
    auto modeText = [&] { return std::to_string(c.width) + "x" + std::to_string(c.height); };
    MenuScreen s;
    s.title(pmsgtext(11));
    const float x = s.labels(0.2f, 0.45f, 0.15f, {pmsgtext(12), pmsgtext(13), pmsgtext(14), pmsgtext(15)}, kRowLetter);
    const int mode = s.text(x, 0.45f, modeText(), kRowLetter);
    const int depth = s.text(x, 0.6f, std::to_string(c.depth) + " bpp", kRowLetter);
    const int detail = s.text(x, 0.75f, pmsgtext(16 + std::clamp(c.detaillevel, 0, 2)), kRowLetter);
    const int window = s.text(x, 0.9f, pmsgtext(c.windowed == 1 ? 19 : 20), kRowLetter);
    const int back = s.text(0.2f, 1.15f, pmsgtext(10));
    for (;;) {
        const int k = s.frame();
        if (k == mode) {
            auto at = std::find_if(modes.begin(), modes.end(), [&](const Mode& m) { return m.width == c.width && m.height == c.height; });
            // Moves to the next mode, wrapping from the last to the first. A current size that is
            // not in the list jumps to the smallest mode.
            const Mode next = at == modes.end() || at + 1 == modes.end() ? modes.front() : *(at + 1);
            c.width = next.width;
            c.height = next.height;
            s.relabel(mode, modeText());
        } else if (k == depth) {
            auto at = std::find(depths.begin(), depths.end(), c.depth);
            c.depth = at == depths.end() || at + 1 == depths.end() ? depths.front() : *(at + 1);
            s.relabel(depth, std::to_string(c.depth) + " bpp");
        } else if (k == detail) {
            // Out-of-range values are clamped before stepping. For example, 5 becomes 2, then (2 +
            // 1) % 3 = 0.
            c.detaillevel = (std::clamp(c.detaillevel, 0, 2) + 1) % 3;
            s.relabel(detail, pmsgtext(16 + c.detaillevel));
        } else if (k == window) {
            c.windowed = c.windowed == 1 ? 0 : 1;
            s.relabel(window, pmsgtext(c.windowed == 1 ? 19 : 20));
        } else if (MenuScreen::goesBack(k, back)) {
            break;
        }
        // The back item and Escape have already left the loop, so only the value items reach this
        // sound.
        if (k > 0 && k != back) menuclicksound();
    }
    // Only the video fields are compared, and the config is saved only when one of them changed.
    const bool changed = c.width != before.width || c.height != before.height || c.depth != before.depth ||
                         c.detaillevel != before.detaillevel || c.windowed != before.windowed;
    if (changed) saveconfig();
    return changed;
}

void gameoptions() {
    ScreenName on("options");
    for (;;) {
        int choice = 0;
        {
            MenuScreen s;
            s.title(pmsgtext(3));
            const int video = s.text(0.3f, 0.45f, pmsgtext(6));
            const int sound = s.text(0.3f, 0.6f, pmsgtext(7));
            const int players = s.text(0.3f, 0.75f, pmsgtext(8));
            const int gameItem = s.text(0.3f, 0.9f, pmsgtext(9));
            const int back = s.text(0.3f, 1.15f, pmsgtext(10));
            while (choice == 0) {
                const int k = s.frame();
                if (k == video) choice = 1;
                else if (k == sound) choice = 2;
                else if (k == players) choice = 3;
                else if (k == gameItem) choice = 4;
                else if (MenuScreen::goesBack(k, back)) return;
            }
            // One click sound, played for whichever sub-screen was chosen.
            menuclicksound();
        }
        if (choice == 1) {
            // A new mode restarts the graphics, and the title with them.
            if (setupvideo()) {
                game().resetgame = 1;
                return;
            }
        } else if (choice == 2) setupaudio();
        else if (choice == 3) setupplayers(0);
        else setupgame();
    }
}

}  // namespace kamiro
