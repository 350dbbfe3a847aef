/*
 * Keeps one process-wide GraphicsState and gives the commands checked access to its display,
 * current buffer and font; a missing display or unknown buffer raises a runtime error instead of
 * returning null. create resets the state, opens the display with its window deferred and selects
 * the front buffer, so the context's colours reach a canvas before any command runs. destroy
 * releases the scene and every image before the display, then resets the state again.
 */
#include "platform/graphics/graphics_library.hpp"

#include "core/run_state.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "platform/graphics/scene_hooks.hpp"

namespace trelm {

GraphicsState& graphicsState() {
    static GraphicsState state;
    return state;
}

GraphicsDisplay& display() {
    GraphicsState& g = graphicsState();
    if (!g.display) raiseRuntimeError("Graphics not initialised");
    return *g.display;
}

Canvas& bufferFor(std::int32_t handle) {
    GraphicsDisplay& d = display();
    // Handle 0 stands for the current buffer, so callers can pass 0 instead of reading the state
    // themselves.
    if (handle == 0) handle = graphicsState().buffer;
    Canvas* c = d.canvas(handle);
    if (!c) raiseRuntimeError("Buffer does not exist");
    return *c;
}

Canvas& currentBuffer() { return bufferFor(0); }

void selectBuffer(std::int32_t handle) {
    GraphicsState& g = graphicsState();
    Canvas* c = display().canvas(handle);
    if (!c) raiseRuntimeError("Buffer does not exist");
    g.buffer = handle;
    g.cursor = {};
    c->setOrigin(0, 0);
    c->setViewport(0, 0, c->width(), c->height());
    c->setColor(g.color);
    c->setClsColor(g.clsColor);
    c->setFont(g.font ? g.display->font(g.font) : nullptr);
}

TextFont* currentFont() {
    GraphicsState& g = graphicsState();
    if (g.font)
        if (TextFont* f = display().font(g.font)) return f;
    return display().defaultFont();
}

namespace {

void link(Registrar& r) {
    linkDisplayCommands(r);
    linkDrawingCommands(r);
    linkImageCommands(r);
    linkTextCommands(r);
}

// The library opens the default display at once; its window waits until
// something shows it, so a run that never draws never connects to a display.
bool create() {
    GraphicsState& g = graphicsState();
    g = GraphicsState{};
    DisplaySettings settings;
    settings.deferWindow = true;
    g.display = GraphicsDisplay::open(currentApp(), settings);
    if (!g.display) return false;
    selectBuffer(g.display->frontHandle());
    return true;
}

void destroy() {
    GraphicsState& g = graphicsState();
    // Scene and images go first, while the display still exists, because image frames are canvases
    // the display owns and freeAllImages frees them through it.
    destroyScene();
    freeAllImages();
    g.display.reset();
    g = GraphicsState{};
}

}  // namespace

const CommandLibrary graphicsLibrary = {"graphics", link, create, destroy};

}  // namespace trelm
