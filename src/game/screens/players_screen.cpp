/*
 * Builds the players screen. It shows one framed slot per player with a caption, the player's
 * name, the slot's kind and a spinning marble, plus arrows that change the marble's texture.
 * SlotSettings holds references into the config, so every change writes straight to the settings,
 * and saveconfig runs however the screen is left. The confirm item appears only when fromlocal is
 * nonzero, and it is accepted only while at least one slot plays. The function returns 1 for
 * confirm and 0 for going back. Before returning, it forgets the marble models it registered and
 * frees their holders.
 */
#include <array>

#include "game.hpp"
#include "menu_screen.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "screens.hpp"
#include "settings.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// The longest name that edit() accepts.
constexpr int kNameLength = 10;
// A frame is 0.44 wide; its rim and rounded corners take 0.035 on each side.
// The longest slot kind (11 letters) and a caption fit between them. A text's
// letters start half a letter's width (its size) left of its position.
constexpr float kLetter = 0.02f, kCaption = 0.024f;
constexpr float kInset = 0.04f;
constexpr float kMarbleSize = 0.07f;
constexpr int kMarbleSegments = 16;

// A slot's settings, as references into the settings record.
struct SlotSettings {
    // These are references, so assigning to them changes the config itself.
    std::string& name;
    int& texture;
    int& ai;
    int& plays;
};

// Slots 1 to 3 map to their own fields; any other slot number maps to slot 4's fields.
SlotSettings slotSettings(tconfig& c, int slot) {
    switch (slot) {
    case 1: return {c.name1, c.balltexture1, c.ai1, c.play1};
    case 2: return {c.name2, c.balltexture2, c.ai2, c.play2};
    case 3: return {c.name3, c.balltexture3, c.ai3, c.play3};
    default: return {c.name4, c.balltexture4, c.ai4, c.play4};
    }
}

// Human, computer, not playing.
int slotType(const SlotSettings& s) { return !s.plays ? 145 : s.ai ? 25 : 26; }

// The next texture index up or down, skipping the other slots' marbles.
int nextTexture(tconfig& c, int slot, int step) {
    // A texture count of 0 is treated as 1, so the modulo below never divides by zero.
    const int count = std::max(1, c.numtextures);
    int t = slotSettings(c, slot).texture;
    for (int tries = 0; tries < count; ++tries) {
        // Steps within 1..count and wraps at both ends; adding `count` keeps the value
        // non-negative. Example with 8 textures: 8 going up gives (7 + 1 + 8) % 8 + 1 = 1, and 1
        // going down gives (0 - 1 + 8) % 8 + 1 = 8.
        t = (t - 1 + step + count) % count + 1;
        bool taken = false;
        for (int other = 1; other <= kMaxPlayers; ++other)
            if (other != slot && slotSettings(c, other).texture == t) taken = true;
        if (!taken) return t;
    }
    // If every other texture is taken, the slot keeps its current one.
    return slotSettings(c, slot).texture;
}

struct SlotItems {
    int frame = 0, down = 0, up = 0;
    int name = 0, type = 0;
    int holder = 0, marble = 0;  // the marble turns inside its holder
    float x = 0;
};

}  // namespace

int setupplayers(int fromlocal) {
    ScreenName on("players");
    Game& g = game();
    tconfig& c = g.config;
    MenuScreen s;
    // The array is indexed by slot number from 1, so element 0 is never used.
    std::array<SlotItems, kMaxPlayers + 1> slots{};
    for (int i = 1; i <= kMaxPlayers; ++i) {
        SlotItems& it = slots[static_cast<std::size_t>(i)];
        SlotSettings set = slotSettings(c, i);
        it.x = 0.04f + static_cast<float>(i - 1) * 0.49f;
        it.frame = s.image(it.x, 0.3f, 0.22f, 0.46f, "frame.png");
        s.text(it.x + kInset + kCaption, 0.37f, pmsgtext(20 + i), kCaption);
        it.down = s.image(it.x + 0.05f, 0.72f, 0.03f, 0.04f, "arrow1.png");
        it.up = s.image(it.x + 0.33f, 0.72f, 0.03f, 0.04f, "arrow2.png");
        it.name = s.text(it.x + kInset + kLetter, 0.8f, set.name, kLetter);
        it.type = s.text(it.x + kInset + kLetter, 0.865f, pmsgtext(slotType(set)), kLetter);
        // Returns the holder's id; the marble entity comes back through it.marble.
        it.holder = createmenumarble(it.x + 0.22f, 0.6f, kMarbleSegments, kMarbleSize, it.marble);
        trelm::EntityFX(it.marble, 1);
    }
    auto texture = [&](int i) {
        SlotItems& it = slots[static_cast<std::size_t>(i)];
        const int t = slotSettings(c, i).texture;
        // The texture is applied only when balltexture() gives a nonzero value, but the model is
        // registered under its texture number either way.
        if (const int texture = balltexture(t)) trelm::EntityTexture(it.marble, texture);
        addmenumodel(it.marble, "marble " + std::to_string(t));
    };
    for (int i = 1; i <= kMaxPlayers; ++i) texture(i);
    const float right = MenuScreen::columnEndingAt(kClearOfLogo, {pmsgtext(48), pmsgtext(10)}, 0.05f);
    const int confirm = fromlocal ? s.text(right, 1.15f, pmsgtext(48)) : 0;
    const int back = s.text(fromlocal ? right : 0.2f, 1.28f, pmsgtext(10));
    int result = -1;
    float spin = 0;
    while (result < 0) {
        const int k = s.frame();
        for (int i = 1; i <= kMaxPlayers; ++i) {
            SlotItems& it = slots[static_cast<std::size_t>(i)];
            SlotSettings set = slotSettings(c, i);
            if (k == it.name) {
                menuclicksound();
                s.edit(it.name, set.name, kNameLength);
            } else if (k == it.type) {
                menuclicksound();
                // Cycles from not playing to human, then to computer, then back to not playing.
                if (!set.plays) {
                    set.plays = 1;
                    set.ai = 0;
                } else if (!set.ai) {
                    set.ai = 1;
                } else {
                    set.plays = 0;
                }
                s.relabel(it.type, pmsgtext(slotType(set)));
            } else if (k == 0 && (s.clickedImage(it.down) || s.clickedImage(it.up))) {
                menuclicksound();
                set.texture = nextTexture(c, i, s.clickedImage(it.up) ? 1 : -1);
                texture(i);
            }
        }
        bool anyone = false;
        for (int i = 1; i <= kMaxPlayers; ++i) anyone = anyone || slotSettings(c, i).plays;
        // Without the `confirm` check, a frame with no text clicked (k == 0) would match a confirm
        // item that was never created.
        if (k == confirm && confirm && anyone) {
            menuclicksound();
            result = 1;
        } else if (MenuScreen::goesBack(k, back)) {
            result = 0;
        }
        // The marbles turn in their frames (placed for the next frame, with the camera's pose of this one).
        spin += 2;
        for (int i = 1; i <= kMaxPlayers; ++i) {
            SlotItems& it = slots[static_cast<std::size_t>(i)];
            put3dsprite(it.holder, it.x + 0.22f, 0.6f);
            trelm::RotateEntity(it.marble, 0, spin, 0);
        }
    }
    for (int i = 1; i <= kMaxPlayers; ++i) {
        const SlotItems& it = slots[static_cast<std::size_t>(i)];
        // Each marble registered with addmenumodel is forgotten, and its holder is freed.
        forgetmenumodel(it.marble);
        trelm::FreeEntity(it.holder);
    }
    // Saved on both confirm and back, because every edit has already been written into the config.
    saveconfig();
    return result;
}

}  // namespace kamiro
