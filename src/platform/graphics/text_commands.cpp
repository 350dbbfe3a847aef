// Fonts, text on the current buffer, and the text console, which always
// writes to the front buffer with a cursor of its own.
#include <algorithm>
#include <string>

#include "core/run_state.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "platform/graphics/text_font.hpp"
#include "platform/input/input_library.hpp"

#include <SDL.h>

namespace trelm {

namespace {

// Uses the canvas's own font, and falls back to the display's default font when the canvas has
// none. It raises a runtime error only when neither exists, so callers always get a usable
// reference.
TextFont& fontOf(Canvas& canvas) {
    TextFont* f = canvas.font() ? canvas.font() : display().defaultFont();
    if (!f) raiseRuntimeError("Font does not exist");
    return *f;
}

// Same check as fontOf, but for the font the graphics state reports as current rather than a given
// canvas's.
TextFont& current() {
    TextFont* f = currentFont();
    if (!f) raiseRuntimeError("Font does not exist");
    return *f;
}

// Returns the handle unchanged once the display confirms it exists, so the result can feed
// straight into useFont.
std::int32_t checkedFont(std::int32_t font) {
    if (!display().font(font)) raiseRuntimeError("Font does not exist");
    return font;
}

// Records the handle in the graphics state and applies it only to the current buffer. Handle 0
// clears the buffer's font, after which fontOf falls back to the display default.
void useFont(std::int32_t font) {
    GraphicsState& g = graphicsState();
    g.font = font;
    currentBuffer().setFont(font ? display().font(font) : nullptr);
}

// The front buffer set up for the console and put back afterwards.
class ConsoleScope {
public:
    // Saves the front buffer's origin, handle and viewport, then resets them so console text lands
    // in raw front-buffer pixels anywhere on it. When the front is not the current buffer, it has
    // never received the state's font and colour, so they are copied onto it here.
    ConsoleScope() : g_(graphicsState()), d_(display()), front_(d_.front()) {
        isCurrent_ = g_.buffer == d_.frontHandle();
        origin_ = front_.origin();
        handle_ = front_.handle();
        view_ = front_.viewport();
        front_.setOrigin(0, 0);
        front_.setHandle(0, 0);
        front_.setViewport(0, 0, front_.width(), front_.height());
        if (!isCurrent_) {
            front_.setFont(g_.font ? d_.font(g_.font) : nullptr);
            front_.setColor(g_.color);
        }
    }
    // Puts viewport, handle and origin back. A font or colour copied onto a non-current front is
    // left as it is.
    ~ConsoleScope() {
        front_.setViewport(view_.x0, view_.y0, view_.width(), view_.height());
        front_.setHandle(handle_.x, handle_.y);
        front_.setOrigin(origin_.x, origin_.y);
        if (isCurrent_) front_.setColor(g_.color);
    }
    Canvas& front() { return front_; }

private:
    GraphicsState& g_;
    GraphicsDisplay& d_;
    Canvas& front_;
    bool isCurrent_;
    Point origin_, handle_;
    IntRect view_;
};

// Gives the app a chance to run. When idle() reports false, the program run is ended quietly.
void pumpOrEnd() {
    AppRuntime* app = currentApp();
    if (app && !app->idle()) endRunQuietly();
}

// Scrolls the front buffer up when a line at the cursor would pass its
// bottom, clearing the freed rows with the clear colour.
void makeRoomForLine(Canvas& front, const TextFont& font) {
    GraphicsState& g = graphicsState();
    // Rows by which the next line would overflow. With height 480, font height 12 and cursor.y
    // 472, over is 4: the cursor moves to 468, content shifts up 4 rows, and the bottom 4 rows are
    // refilled.
    const int over = g.cursor.y + font.height() - front.height();
    if (over <= 0) return;
    g.cursor.y = front.height() - font.height();
    // Copies the front onto itself from row `over` to row 0, moving the existing content up.
    front.blit(0, 0, front, 0, over, front.width(), front.height() - over, true);
    // rect fills with the canvas colour, so the clear colour is swapped in and the text colour put
    // back afterwards.
    const std::uint32_t colour = front.color();
    front.setColor(front.clsColor());
    front.rect(0, front.height() - over, front.width(), over, true);
    front.setColor(colour);
}

// Write and Print: the text at the console cursor of the front buffer.
void consoleText(const std::string& text, bool newLine) {
    GraphicsState& g = graphicsState();
    {
        // The inner block destroys the scope before pumpOrEnd, so the front's origin and viewport
        // are restored before the app runs.
        ConsoleScope console;
        Canvas& front = console.front();
        TextFont& font = fontOf(front);
        // Scrolls first, so the whole line is drawn inside the buffer.
        makeRoomForLine(front, font);
        font.draw(front, g.cursor.x, g.cursor.y, text);
        // Print returns the cursor to column 0 of the next line. Write only advances x by the text
        // width, with no wrapping, so x can pass the buffer's width.
        if (newLine) {
            g.cursor.x = 0;
            g.cursor.y += font.height();
        } else {
            g.cursor.x += font.stringWidth(text);
        }
    }
    pumpOrEnd();
}

// One line of console input over the background it was typed on.
class LineEditor {
public:
    // (x, y) is where the typed text starts on the front buffer. The background holds a copy of
    // the whole row strip starting at x = 0.
    LineEditor(Canvas& front, Canvas& background, TextFont& font, int x, int y)
        : front_(front), background_(background), font_(font), x_(x), y_(y) {}

    // Repaints the full-width strip from the background, erasing the previous text, then draws the
    // text. The cursor is a block in the inverted clear colour, with the character under it
    // redrawn in the clear colour. With a black clear colour the block is 0xFFFFFF, and the
    // character is drawn black, which draw shows as 0x000010.
    void redraw(bool cursorVisible) {
        front_.blit(0, y_, background_, 0, 0, front_.width(), font_.height(), true);
        font_.draw(front_, x_, y_, text_);
        if (!cursorVisible) return;
        const int cx = x_ + font_.stringWidth(std::string_view(text_).substr(0, pos_));
        // Past the end of the text the block takes the width of a space.
        const unsigned char under = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : ' ';
        const std::uint32_t colour = front_.color();
        // XOR flips only the RGB bits and keeps the top byte.
        front_.setColor(front_.clsColor() ^ 0xFFFFFFu);
        front_.rect(cx, y_, font_.cellWidth(under), font_.height(), true);
        front_.setColor(front_.clsColor());
        font_.draw(front_, cx, y_, std::string(1, static_cast<char>(under)));
        front_.setColor(colour);
    }

    // Applies one character; true on Enter.
    bool apply(int c) {
        // Edits by control code: 1 moves to the start, 2 to the end, 4 deletes at the cursor, 8
        // deletes before it, 27 empties the line, 30 and 31 step right and left, and 13 finishes
        // without editing.
        switch (c) {
            case 1: pos_ = 0; break;
            case 2: pos_ = text_.size(); break;
            case 4:
                if (pos_ < text_.size()) text_.erase(pos_, 1);
                break;
            case 8:
                if (pos_ > 0) text_.erase(--pos_, 1);
                break;
            case 27:
                text_.clear();
                pos_ = 0;
                break;
            case 30:
                if (pos_ < text_.size()) ++pos_;
                break;
            case 31:
                if (pos_ > 0) --pos_;
                break;
            case 13: return true;
            default:
                // Only codes from 32 up to 255 are inserted; any other unlisted code is ignored.
                if (c >= font_.firstChar() && c < font_.lastChar()) text_.insert(pos_++, 1, static_cast<char>(c));
                break;
        }
        return false;
    }

    const std::string& text() const { return text_; }

private:
    Canvas& front_;
    Canvas& background_;
    TextFont& font_;
    int x_, y_;
    std::string text_;
    // Insertion index into text_, kept between 0 and text_.size().
    std::size_t pos_ = 0;
};

// The console scope stays open for the whole edit. The background canvas is kept in the graphics
// state across calls and remade only when it is missing or smaller than the front's width by two
// font heights.
std::string inputLine(const std::string& prompt) {
    GraphicsState& g = graphicsState();
    GraphicsDisplay& d = display();
    ConsoleScope console;
    Canvas& front = console.front();
    TextFont& font = fontOf(front);
    Canvas* background = g.inputCanvas ? d.canvas(g.inputCanvas) : nullptr;
    if (!background || background->width() < front.width() || background->height() < 2 * font.height()) {
        if (g.inputCanvas) d.freeCanvas(g.inputCanvas);
        g.inputCanvas = d.createCanvas(front.width(), 2 * font.height(), 0);
        background = g.inputCanvas ? d.canvas(g.inputCanvas) : nullptr;
    }
    // Without a background canvas, the prompt is not shown and an empty line is returned.
    if (!background) {
        pumpOrEnd();
        return {};
    }
    // The prompt is drawn before the strip is captured, so it becomes part of the background and
    // survives every redraw.
    makeRoomForLine(front, font);
    font.draw(front, g.cursor.x, g.cursor.y, prompt);
    g.cursor.x += font.stringWidth(prompt);
    // Resets origin, handle and viewport so the capture below uses raw coordinates from (0, 0).
    background->setFont(front.font());
    background->setColor(front.color());
    background->setOrigin(0, 0);
    background->setHandle(0, 0);
    background->setViewport(0, 0, background->width(), background->height());
    background->blit(0, 0, front, 0, g.cursor.y, front.width(), font.height(), true);

    LineEditor line(front, *background, font, g.cursor.x, g.cursor.y);
    InputSystem& input = inputSystem();
    InputDevice& keyboard = input.keyboard();
    AppRuntime* app = currentApp();
    // Start time for the cursor blink.
    const Uint64 started = SDL_GetTicks64();
    int heldKey = 0;
    Uint64 nextRepeat = 0;
    bool shown = false;
    for (;;) {
        // Each pass waits about 20 ms. A failed delay ends the run.
        if (app && !app->delay(20)) endRunQuietly();
        const Uint64 now = SDL_GetTicks64();
        bool finished = false, changed = false;
        // Drains the queue until Enter; keys queued after Enter stay queued.
        for (int key; !finished && (key = keyboard.nextQueued()) != 0;) {
            heldKey = key;
            // Each new key becomes the held key and restarts the repeat delay, even when it gives
            // no character.
            nextRepeat = now + 280;
            if (const int c = input.typedCharacter(key)) finished = line.apply(c), changed = true;
        }
        // A key that stays down repeats after 280 ms, then every 40 ms.
        if (!finished && heldKey && keyboard.downNoPoll(heldKey) && now >= nextRepeat) {
            nextRepeat = now + 40;
            if (const int c = input.typedCharacter(heldKey)) finished = line.apply(c), changed = true;
        } else if (heldKey && !keyboard.downNoPoll(heldKey)) {
            heldKey = 0;
        }
        if (finished) break;
        // The cursor shows for 320 ms, then hides for 320 ms. At 700 ms elapsed, 700 / 320 = 2 is
        // even, so it is visible.
        const bool visible = ((now - started) / 320) % 2 == 0;
        if (changed || visible != shown) line.redraw(visible);
        shown = visible;
    }
    // The cursor block is erased before leaving. Moving to the next line does not scroll here; the
    // next console output's makeRoomForLine does.
    line.redraw(false);
    g.cursor.x = 0;
    g.cursor.y += font.height();
    return line.text();
}

}  // namespace

extern "C" {

RuntimeString* cmd_Input(RuntimeString* prompt) { return newString(inputLine(takeString(prompt))); }

// Bold, italic and underline become FontStyle bits, and the handle comes from the display.
std::int32_t cmd_LoadFont(RuntimeString* fontname, std::int32_t height, std::int32_t bold, std::int32_t italic,
                          std::int32_t underline) {
    const std::string name = takeString(fontname);
    const int style = (bold ? kFontBold : 0) | (italic ? kFontItalic : 0) | (underline ? kFontUnderline : 0);
    return display().loadFont(name, height, style);
}

void cmd_FreeFont(std::int32_t font) {
    // A freed current font is first replaced by none, so the state and the current buffer never
    // keep the freed handle.
    checkedFont(font);
    if (graphicsState().font == font) useFont(0);
    display().freeFont(font);
}

void cmd_SetFont(std::int32_t font) { useFont(checkedFont(font)); }

std::int32_t cmd_FontWidth() { return current().maxWidth(); }
std::int32_t cmd_FontHeight() { return current().height(); }

std::int32_t cmd_StringWidth(RuntimeString* string) {
    const std::string text = takeString(string);
    return current().stringWidth(text);
}

// The string is released unread: the height is the font's line height whatever the text is.
std::int32_t cmd_StringHeight(RuntimeString* string) {
    releaseString(string);
    return current().height();
}

// Centring is computed in 64 bits before farClamped brings it back. For x = 100 and a text 40
// wide, x becomes 80.
void cmd_Text(std::int32_t x, std::int32_t y, RuntimeString* text, std::int32_t centre_x, std::int32_t centre_y) {
    const std::string t = takeString(text);
    Canvas& c = currentBuffer();
    TextFont& font = fontOf(c);
    if (centre_x) x = farClamped(std::int64_t{x} - font.stringWidth(t) / 2);
    if (centre_y) y = farClamped(std::int64_t{y} - font.height() / 2);
    font.draw(c, x, y, t);
}

void cmd_Write(RuntimeString* string) { consoleText(takeString(string), false); }
void cmd_Print(RuntimeString* string) { consoleText(takeString(string), true); }

// Clamps each coordinate to 0 through the width or height inclusive, so the cursor may sit just
// past the last pixel. x = -5 becomes 0.
void cmd_Locate(std::int32_t x, std::int32_t y) {
    Canvas& front = display().front();
    graphicsState().cursor = {std::clamp(x, 0, front.width()), std::clamp(y, 0, front.height())};
}

}  // extern "C"

// In these signatures the leading sign matches the function's return type (% int, $ string, no
// sign void), each parameter is marked the same way, and "=value" gives a default.
void linkTextCommands(Registrar& r) {
    TRELM_COMMAND(r, "%LoadFont$fontname%height=12%bold=0%italic=0%underline=0", cmd_LoadFont);
    TRELM_COMMAND(r, "FreeFont%font", cmd_FreeFont);
    TRELM_COMMAND(r, "SetFont%font", cmd_SetFont);
    TRELM_COMMAND(r, "%FontWidth", cmd_FontWidth);
    TRELM_COMMAND(r, "%FontHeight", cmd_FontHeight);
    TRELM_COMMAND(r, "%StringWidth$string", cmd_StringWidth);
    TRELM_COMMAND(r, "%StringHeight$string", cmd_StringHeight);
    TRELM_COMMAND(r, "Text%x%y$text%centre_x=0%centre_y=0", cmd_Text);
    TRELM_COMMAND(r, "Write$string", cmd_Write);
    TRELM_COMMAND(r, "Print$string=\"\"", cmd_Print);
    TRELM_COMMAND(r, "Locate%x%y", cmd_Locate);
    TRELM_COMMAND(r, "$Input$prompt=\"\"", cmd_Input);
}

}  // namespace trelm
