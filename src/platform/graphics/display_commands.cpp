// Drivers and modes, opening and closing displays, buffers, frame
// presentation, gamma and video memory.
#include <SDL.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "core/run_clock.hpp"
#include "core/run_state.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "platform/graphics/presenter.hpp"
#include "platform/graphics/scene_hooks.hpp"

namespace trelm {

namespace {

// Drivers are the displays the video system reports, the first the primary.
// Full screen stretches the picture over the desktop, so a driver's modes are
// each size it reports and the classic sizes that fit its desktop, at 16, 24
// and 32 bits (a canvas holds any of the three whatever the monitor's own
// depth). Full screen opens exactly these modes, the ones GfxModeExists knows.
constexpr std::pair<int, int> kClassicSizes[] = {{320, 240},  {400, 300},  {512, 384},   {640, 480},
                                                 {800, 600},  {1024, 768}, {1152, 864},  {1280, 720},
                                                 {1280, 960}, {1280, 1024}, {1600, 1200}, {1920, 1080}};

// Holds one screen's name and its mode list, built by enumerateDrivers.
struct Driver {
    std::string name;
    std::vector<GfxMode> modes;
};

std::vector<Driver>& drivers() {
    // This one function-local list is shared by every display; enumerateDrivers clears and refills
    // it.
    static std::vector<Driver> list;
    return list;
}

void enumerateDrivers() {
    GraphicsState& g = graphicsState();
    if (g.driversEnumerated) return;
    // The flag is set before the video system starts, so a failed start leaves an empty list and
    // is not retried while the flag stays set.
    g.driversEnumerated = true;
    drivers().clear();
    AppRuntime* app = currentApp();
    if (!app || !app->initVideo()) return;
    // One 3D flag, asked once, is stamped on every mode of every driver.
    const bool threeD = openGl33Available();
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        Driver d;
        const char* name = SDL_GetDisplayName(i);
        d.name = name ? name : "";
        // The set drops duplicates and sorts by width, then height, so a reported 1920x1080 and
        // the classic 1920x1080 give one size. Modes differing only in rate or format collapse
        // too.
        std::set<std::pair<int, int>> sizes;
        for (int m = 0; m < SDL_GetNumDisplayModes(i); ++m) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(i, m, &mode) == 0) sizes.insert({mode.w, mode.h});
        }
        SDL_DisplayMode desktop{};
        // When the desktop mode cannot be read, only the reported sizes remain.
        if (SDL_GetDesktopDisplayMode(i, &desktop) == 0)
            for (auto [w, h] : kClassicSizes)
                if (w <= desktop.w && h <= desktop.h) sizes.insert({w, h});
        // Each size yields three modes at 16, 24 and 32 bits in that order, so 5 sizes give 15
        // modes.
        for (auto [w, h] : sizes)
            for (int depth : {16, 24, 32}) d.modes.push_back({w, h, depth, threeD});
        drivers().push_back(std::move(d));
    }
}

const Driver* selectedDriver() {
    enumerateDrivers();
    const auto& list = drivers();
    const int index = graphicsState().driver;
    // Null when the selected index has no driver, for example with no displays.
    return index >= 0 && index < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(index)] : nullptr;
}

int checkedDriver(std::int32_t driver) {
    enumerateDrivers();
    // Turns the 1-based user index into a 0-based one (1 becomes 0) and raises outside 1..count.
    if (driver < 1 || driver > static_cast<int>(drivers().size())) raiseRuntimeError("Illegal graphics driver index");
    return driver - 1;
}

const GfxMode& checkedMode(std::int32_t mode) {
    // Indexes the list made by the last CountGfxModes; SetGfxDriver empties it, so until then
    // every index raises.
    const auto& modes = graphicsState().modes;
    if (mode < 1 || mode > static_cast<int>(modes.size())) raiseRuntimeError("Illegal graphics mode index");
    return modes[static_cast<std::size_t>(mode - 1)];
}

std::int32_t fillModes(bool onlyThreeD) {
    GraphicsState& g = graphicsState();
    // Rebuilt on each count from the selected driver; onlyThreeD keeps only 3D modes.
    g.modes.clear();
    if (const Driver* d = selectedDriver())
        for (const GfxMode& m : d->modes)
            if (!onlyThreeD || m.threeD) g.modes.push_back(m);
    return static_cast<std::int32_t>(g.modes.size());
}

// Depth 0 is any depth: full screen then chooses one.
bool modeExists(int width, int height, int depth, bool onlyThreeD) {
    const Driver* d = selectedDriver();
    if (!d) return false;
    return std::any_of(d->modes.begin(), d->modes.end(), [&](const GfxMode& m) {
        return m.width == width && m.height == height && (depth == 0 || m.depth == depth) &&
               (!onlyThreeD || m.threeD);
    });
}

void goOnOrEnd() {
    AppRuntime* app = currentApp();
    // Without an app nothing happens; when the app is not idle the run ends quietly.
    if (app && !app->idle()) endRunQuietly();
}

// Everything of the old display goes, then the new one opens; the context
// starts again on its front (2D) or back (3D) buffer.
void openDisplay(const DisplaySettings& settings) {
    GraphicsState& g = graphicsState();
    destroyScene();
    freeAllImages();
    // The old display is destroyed before the new one opens, so on failure no display is left.
    g.display.reset();
    // Windowed kinds are not checked; full screen must match a listed mode, with depth 0 matching
    // any depth and 3D required when asked.
    const bool listed = settings.kind != DisplayKind::FullScreen ||
                        modeExists(settings.width, settings.height, settings.depth, settings.threeD);
    if (listed) g.display = GraphicsDisplay::open(currentApp(), settings);
    // This runs before the failure check, so a run that ends here never raises.
    goOnOrEnd();
    if (!g.display) raiseRuntimeError("Unable to set graphics mode");
    // Drawing state starts over: clear colour 0, opaque white, font 0 and input canvas 0.
    g.clsColor = 0;
    g.color = 0xFFFFFFFF;
    g.font = 0;
    g.inputCanvas = 0;
    // 3D draws on the back buffer, 2D on the front.
    selectBuffer(settings.threeD ? g.display->backHandle() : g.display->frontHandle());
    // The device is made first, then the scene; either failing raises.
    if (settings.threeD && (!g.display->createDevice() || !createScene())) raiseRuntimeError("Unable to create 3D Scene");
}

void openMode(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t mode, bool threeD) {
    DisplaySettings s;
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.threeD = threeD;
    switch (mode) {
        case 0: {
            AppRuntime* app = currentApp();
            // Mode 0 opens a window only in debug mode, and for 3D only when OpenGL 3.3 is
            // available; otherwise it goes full screen.
            const bool window = debugMode() && (!threeD || (app && app->initVideo() && openGl33Available()));
            s.kind = window ? DisplayKind::Window : DisplayKind::FullScreen;
            break;
        }
        case 1: s.kind = DisplayKind::FullScreen; break;
        case 2: s.kind = DisplayKind::Window; break;
        case 3: s.kind = DisplayKind::ScaledWindow; break;
        case 6:
            s.kind = DisplayKind::Window;
            s.autoSuspend = true;
            break;
        case 7:
            s.kind = DisplayKind::ScaledWindow;
            s.autoSuspend = true;
            break;
        // Modes 4, 5 and any other value raise here.
        default: raiseRuntimeError(threeD ? "Illegal Graphics3D mode" : "Illegal Graphics mode");
    }
    openDisplay(s);
}

}  // namespace

extern "C" {

std::int32_t cmd_CountGfxDrivers() {
    enumerateDrivers();
    return static_cast<std::int32_t>(drivers().size());
}

RuntimeString* cmd_GfxDriverName(std::int32_t driver) {
    // checkedDriver raises before the list is indexed.
    return newString(drivers()[static_cast<std::size_t>(checkedDriver(driver))].name);
}

void cmd_SetGfxDriver(std::int32_t driver) {
    graphicsState().driver = checkedDriver(driver);
    // Clearing the modes means CountGfxModes must run again before any GfxMode query.
    graphicsState().modes.clear();
}

std::int32_t cmd_GfxDriver3D(std::int32_t driver) {
    checkedDriver(driver);  // starts the video system
    // The driver is only validated; every driver gets the same answer.
    return openGl33Available() ? 1 : 0;
}

std::int32_t cmd_CountGfxModes() { return fillModes(false); }
std::int32_t cmd_CountGfxModes3D() { return fillModes(true); }
std::int32_t cmd_GfxModeWidth(std::int32_t mode) { return checkedMode(mode).width; }
std::int32_t cmd_GfxModeHeight(std::int32_t mode) { return checkedMode(mode).height; }
std::int32_t cmd_GfxModeDepth(std::int32_t mode) { return checkedMode(mode).depth; }
std::int32_t cmd_GfxMode3D(std::int32_t mode) { return checkedMode(mode).threeD ? 1 : 0; }

std::int32_t cmd_GfxModeExists(std::int32_t width, std::int32_t height, std::int32_t depth) {
    // Unlike modeExists, depth 0 gives 0 here.
    return depth != 0 && modeExists(width, height, depth, false) ? 1 : 0;
}

std::int32_t cmd_GfxMode3DExists(std::int32_t width, std::int32_t height, std::int32_t depth) {
    return depth != 0 && modeExists(width, height, depth, true) ? 1 : 0;
}

std::int32_t cmd_Windowed3D() {
    AppRuntime* app = currentApp();
    return app && app->initVideo() && openGl33Available() ? 1 : 0;
}

std::int32_t cmd_TotalVidMem() {
    // Clamped to INT32_MAX; 0 until the display has presented.
    return static_cast<std::int32_t>(std::min<std::int64_t>(display().totalVideoMemory(), INT32_MAX));
}

std::int32_t cmd_AvailVidMem() {
    return static_cast<std::int32_t>(std::min<std::int64_t>(display().availableVideoMemory(), INT32_MAX));
}

void cmd_Graphics(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t mode) {
    openMode(width, height, depth, mode, false);
}

void cmd_Graphics3D(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t mode) {
    openMode(width, height, depth, mode, true);
}

// Opens the default settings, a 400x300 2D window; deferWindow is false, so the window is set up
// at once.
void cmd_EndGraphics() { openDisplay(DisplaySettings{}); }

// Always 0.
std::int32_t cmd_GraphicsLost() { return 0; }
std::int32_t cmd_GraphicsWidth() { return display().front().width(); }
std::int32_t cmd_GraphicsHeight() { return display().front().height(); }
std::int32_t cmd_GraphicsDepth() { return display().front().depth(); }
std::int32_t cmd_FrontBuffer() { return display().frontHandle(); }
std::int32_t cmd_BackBuffer() { return display().backHandle(); }
void cmd_SetBuffer(std::int32_t buffer) { selectBuffer(buffer); }
std::int32_t cmd_GraphicsBuffer() { return graphicsState().buffer; }

void cmd_Flip(std::int32_t vwait) {
    // A clock that skips real waiting skips the vertical blank too (the frame timer keeps the time).
    const RunClock* clock = currentClock();
    // The wait is kept when there is no clock or the clock waits.
    display().flip(vwait != 0 && !(clock && !clock->waits()));
    goOnOrEnd();
}

void cmd_VWait(std::int32_t frames) {
    // A fixed-step clock counts the display's frames as sixtieths of a second.
    if (RunClock* clock = currentClock(); clock && clock->fixedStep()) {
        // Advances 17 per frame, at least one frame: VWait 0 gives 17 and VWait 3 gives 51.
        clock->advance(17 * std::max(frames, 1));
        if (!clock->waits()) {
            goOnOrEnd();
            return;
        }
    }
    // This waits for one vertical blank, however many frames are asked.
    display().verticalBlank();
    goOnOrEnd();
}

std::int32_t cmd_ScanLine() { return display().scanLine(); }

void cmd_SetGamma(std::int32_t src_red, std::int32_t src_green, std::int32_t src_blue, float dest_red,
                  float dest_green, float dest_blue) {
    // No range checks here; the display masks the indices.
    display().setGamma(src_red, src_green, src_blue, dest_red, dest_green, dest_blue);
}

void cmd_UpdateGamma(std::int32_t calibrate) { display().updateGamma(calibrate != 0); }
// The channels 0, 1 and 2 fixed here meet gamma's precondition on channel.
float cmd_GammaRed(std::int32_t red) { return display().gamma(0, red); }
float cmd_GammaGreen(std::int32_t green) { return display().gamma(1, green); }
float cmd_GammaBlue(std::int32_t blue) { return display().gamma(2, blue); }

void cmd_ShowPointer() {
    // Without an app the call does nothing.
    if (AppRuntime* app = currentApp()) app->setPointerVisible(true);
}

void cmd_HidePointer() {
    if (AppRuntime* app = currentApp()) app->setPointerVisible(false);
}

}  // extern "C"

// As the bound functions' signatures show, a leading %, $ or # in a name gives an int, string or
// float result, each parameter's prefix gives its type, and =n gives a default.
void linkDisplayCommands(Registrar& r) {
    TRELM_COMMAND(r, "%CountGfxDrivers", cmd_CountGfxDrivers);
    TRELM_COMMAND(r, "$GfxDriverName%driver", cmd_GfxDriverName);
    TRELM_COMMAND(r, "SetGfxDriver%driver", cmd_SetGfxDriver);
    TRELM_COMMAND(r, "%GfxDriver3D%driver", cmd_GfxDriver3D);
    TRELM_COMMAND(r, "%CountGfxModes", cmd_CountGfxModes);
    TRELM_COMMAND(r, "%CountGfxModes3D", cmd_CountGfxModes3D);
    TRELM_COMMAND(r, "%GfxModeWidth%mode", cmd_GfxModeWidth);
    TRELM_COMMAND(r, "%GfxModeHeight%mode", cmd_GfxModeHeight);
    TRELM_COMMAND(r, "%GfxModeDepth%mode", cmd_GfxModeDepth);
    TRELM_COMMAND(r, "%GfxMode3D%mode", cmd_GfxMode3D);
    TRELM_COMMAND(r, "%GfxModeExists%width%height%depth", cmd_GfxModeExists);
    TRELM_COMMAND(r, "%GfxMode3DExists%width%height%depth", cmd_GfxMode3DExists);
    TRELM_COMMAND(r, "%Windowed3D", cmd_Windowed3D);
    TRELM_COMMAND(r, "%TotalVidMem", cmd_TotalVidMem);
    TRELM_COMMAND(r, "%AvailVidMem", cmd_AvailVidMem);
    TRELM_COMMAND(r, "Graphics%width%height%depth=0%mode=0", cmd_Graphics);
    TRELM_COMMAND(r, "Graphics3D%width%height%depth=0%mode=0", cmd_Graphics3D);
    TRELM_COMMAND(r, "EndGraphics", cmd_EndGraphics);
    TRELM_COMMAND(r, "%GraphicsLost", cmd_GraphicsLost);
    TRELM_COMMAND(r, "%GraphicsWidth", cmd_GraphicsWidth);
    TRELM_COMMAND(r, "%GraphicsHeight", cmd_GraphicsHeight);
    TRELM_COMMAND(r, "%GraphicsDepth", cmd_GraphicsDepth);
    TRELM_COMMAND(r, "%FrontBuffer", cmd_FrontBuffer);
    TRELM_COMMAND(r, "%BackBuffer", cmd_BackBuffer);
    TRELM_COMMAND(r, "SetBuffer%buffer", cmd_SetBuffer);
    TRELM_COMMAND(r, "%GraphicsBuffer", cmd_GraphicsBuffer);
    TRELM_COMMAND(r, "Flip%vwait=1", cmd_Flip);
    TRELM_COMMAND(r, "VWait%frames=1", cmd_VWait);
    TRELM_COMMAND(r, "%ScanLine", cmd_ScanLine);
    TRELM_COMMAND(r, "SetGamma%src_red%src_green%src_blue#dest_red#dest_green#dest_blue", cmd_SetGamma);
    TRELM_COMMAND(r, "UpdateGamma%calibrate=0", cmd_UpdateGamma);
    TRELM_COMMAND(r, "#GammaRed%red", cmd_GammaRed);
    TRELM_COMMAND(r, "#GammaGreen%green", cmd_GammaGreen);
    TRELM_COMMAND(r, "#GammaBlue%blue", cmd_GammaBlue);
    TRELM_COMMAND(r, "ShowPointer", cmd_ShowPointer);
    TRELM_COMMAND(r, "HidePointer", cmd_HidePointer);
}

}  // namespace trelm
