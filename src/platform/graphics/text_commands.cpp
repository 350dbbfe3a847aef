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

namespace trelm {

namespace {

TextFont& fontOf(Canvas& canvas) {
    TextFont* f = canvas.font() ? canvas.font() : display().defaultFont();
    if (!f) raiseRuntimeError("Font does not exist");
    return *f;
}

TextFont& current() {
    TextFont* f = currentFont();
    if (!f) raiseRuntimeError("Font does not exist");
    return *f;
}

std::int32_t checkedFont(std::int32_t font) {
    if (!display().font(font)) raiseRuntimeError("Font does not exist");
    return font;
}

void useFont(std::int32_t font) {
    GraphicsState& g = graphicsState();
    g.font = font;
    currentBuffer().setFont(font ? display().font(font) : nullptr);
}

// Write and Print: the text at the console cursor of the front buffer,
// scrolling it up when the line would pass its bottom.
void consoleText(const std::string& text, bool newLine) {
    GraphicsState& g = graphicsState();
    GraphicsDisplay& d = display();
    Canvas& front = d.front();
    const bool isCurrent = g.buffer == d.frontHandle();
    const Point origin = front.origin(), handle = front.handle();
    const IntRect view = front.viewport();
    front.setOrigin(0, 0);
    front.setHandle(0, 0);
    front.setViewport(0, 0, front.width(), front.height());
    if (!isCurrent) {
        front.setFont(g.font ? d.font(g.font) : nullptr);
        front.setColor(g.color);
    }
    TextFont& font = fontOf(front);
    const int over = g.cursor.y + font.height() - front.height();
    if (over > 0) {
        g.cursor.y = front.height() - font.height();
        front.blit(0, 0, front, 0, over, front.width(), front.height() - over, true);
        const std::uint32_t colour = front.color();
        front.setColor(front.clsColor());
        front.rect(0, front.height() - over, front.width(), over, true);
        front.setColor(colour);
    }
    font.draw(front, g.cursor.x, g.cursor.y, text);
    if (newLine) {
        g.cursor.x = 0;
        g.cursor.y += font.height();
    } else {
        g.cursor.x += font.stringWidth(text);
    }
    front.setViewport(view.x0, view.y0, view.width(), view.height());
    front.setHandle(handle.x, handle.y);
    front.setOrigin(origin.x, origin.y);
    if (isCurrent) front.setColor(g.color);
    AppRuntime* app = currentApp();
    if (app && !app->idle()) endRunQuietly();
}

}  // namespace

extern "C" {

std::int32_t cmd_LoadFont(RuntimeString* fontname, std::int32_t height, std::int32_t bold, std::int32_t italic,
                          std::int32_t underline) {
    const std::string name = takeString(fontname);
    const int style = (bold ? kFontBold : 0) | (italic ? kFontItalic : 0) | (underline ? kFontUnderline : 0);
    return display().loadFont(name, height, style);
}

void cmd_FreeFont(std::int32_t font) {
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

std::int32_t cmd_StringHeight(RuntimeString* string) {
    releaseString(string);
    return current().height();
}

void cmd_Text(std::int32_t x, std::int32_t y, RuntimeString* text, std::int32_t centre_x, std::int32_t centre_y) {
    const std::string t = takeString(text);
    Canvas& c = currentBuffer();
    TextFont& font = fontOf(c);
    if (centre_x) x -= font.stringWidth(t) / 2;
    if (centre_y) y -= font.height() / 2;
    font.draw(c, x, y, t);
}

void cmd_Write(RuntimeString* string) { consoleText(takeString(string), false); }
void cmd_Print(RuntimeString* string) { consoleText(takeString(string), true); }

void cmd_Locate(std::int32_t x, std::int32_t y) {
    Canvas& front = display().front();
    graphicsState().cursor = {std::clamp(x, 0, front.width()), std::clamp(y, 0, front.height())};
}

}  // extern "C"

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
}

}  // namespace trelm
