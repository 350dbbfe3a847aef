/*
 * Implements GraphicsDisplay. open checks the size and picks a pixel depth, and the constructor
 * builds front and back canvases, registers them and reports the graphics kind to the runtime. The
 * window and its OpenGL context are set up later by setUpWindow, which open, glContext or present
 * call. flip either exchanges the full-screen buffers or counts back-buffer drawing as a change of
 * the front. present then hands the front canvas, or a newer GPU picture from the 3D device, to
 * the Presenter and records what was shown, so flip and refresh can skip unchanged frames.
 * verticalBlank and scanLine treat the refresh as a clock that ticks at the screen's rate from the
 * moment the display was created.
 */
#include "platform/graphics/display.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/graphics/presenter.hpp"
#include "platform/graphics/text_font.hpp"
#include "platform/render/device_mesh.hpp"
#include "platform/render/gl_context.hpp"
#include "platform/render/render_device.hpp"
#include "platform/render/render_target.hpp"

namespace trelm {

namespace {

// Gives the refresh rate in Hz of the window's screen, or of screen 0 when there is no window or
// its index lookup fails. Gives 60 when the query fails or SDL reports a rate of 0, so the result
// is always positive and callers can divide by it.
int refreshRate(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

// The client area centred on the window's screen, its top never above the screen's.
void centreWindow(SDL_Window* window) {
    // A failed index lookup (negative) falls back to screen 0.
    const int index = std::max(SDL_GetWindowDisplayIndex(window), 0);
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(index, &screen) != 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // Only the vertical offset is clamped; a window wider than the screen gets a negative x.
    // Example: on a 1920x1080 screen at 0,0, an 800x600 window goes to (560, 240), and a 1200-high
    // window gets y 0.
    SDL_SetWindowPosition(window, screen.x + (screen.w - w) / 2, screen.y + std::max((screen.h - h) / 2, 0));
}

}  // namespace

std::unique_ptr<GraphicsDisplay> GraphicsDisplay::open(AppRuntime* app, const DisplaySettings& settings) {
    // A zero or negative size is refused before any canvas is made.
    if (settings.width <= 0 || settings.height <= 0) return nullptr;
    // A window always has the desktop's format; full screen takes the depth
    // asked for, or chooses: 32 bits for 3D, and for 2D the first of 16, 24
    // and 32 whose blits, colour fills, colour keys and wide surfaces all work,
    // which every depth here does.
    int depth = 32;
    if (settings.kind == DisplayKind::FullScreen) {
        // An explicit depth other than 16, 24 or 32 (for example 8) makes open return null rather
        // than fall back.
        if (settings.depth == 16 || settings.depth == 24 || settings.depth == 32) depth = settings.depth;
        else if (settings.depth != 0) return nullptr;
        else depth = settings.threeD ? 32 : 16;
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<GraphicsDisplay> d(new GraphicsDisplay(app, settings, PixelFormat::forDepth(depth)));
    // A failed set-up aborts only full screen; a window display still opens with canvases only. A
    // deferred display, or one without an app, skips set-up here and present or glContext does it
    // later.
    if (!settings.deferWindow && app && !d->setUpWindow() && settings.kind == DisplayKind::FullScreen) return nullptr;
    return d;
}

GraphicsDisplay::GraphicsDisplay(AppRuntime* app, const DisplaySettings& settings, const PixelFormat& format)
    : app_(app),
      settings_(settings),
      format_(format),
      textureFormats_(chooseTextureFormats(format.depth(), format, textureFormatCandidates())) {
    // Full screen gets a second canvas of the same size, while a window's back buffer is built on
    // the front's pixels with SharePixels.
    auto front = std::make_unique<Canvas>(settings.width, settings.height, format_);
    std::unique_ptr<Canvas> back = settings.kind == DisplayKind::FullScreen
                                       ? std::make_unique<Canvas>(settings.width, settings.height, format_)
                                       : std::make_unique<Canvas>(*front, Canvas::SharePixels{});
    // The raw pointers are taken before ownership moves into the registry; freeCanvas refuses
    // these two handles, so the pointers stay valid for the display's life.
    front_ = front.get();
    back_ = back.get();
    front_->cls();
    back_->cls();
    frontHandle_ = canvases_.add(std::move(front));
    backHandle_ = canvases_.add(std::move(back));
    // These are identity ramps: i * 257 maps 0..255 onto 0..65535 (255 * 257 = 65535), so gamma()
    // returns i for an untouched entry.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ramps_[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i * 257);
    if (app_) {
        app_->setGraphicsKind(settings.kind == DisplayKind::ScaledWindow ? GraphicsKind::ScaledWindow
                              : settings.kind == DisplayKind::Window     ? GraphicsKind::Window
                                                                         : GraphicsKind::FullScreen);
        app_->setGraphicsSize(settings.width, settings.height);
        // Full screen always auto-suspends, whatever the settings ask.
        app_->setAutoSuspend(settings.autoSuspend || settings.kind == DisplayKind::FullScreen);
        // The runtime calls paint and refresh through this registration; the destructor removes it
        // first thing.
        app_->setWindowPainter(this);
        if (settings.kind == DisplayKind::FullScreen && app_->inputSink()) app_->inputSink()->resetDevices();
    }
}

GraphicsDisplay::~GraphicsDisplay() {
    // The device and its meshes go first, while context_ still exists.
    freeDevice();
    if (app_) {
        app_->setWindowPainter(nullptr);
        // Hiding the window takes its focus away: that must not suspend a
        // program that has no display to come back to yet.
        app_->setAutoSuspend(false);
        SDL_Window* window = app_->window();
        // Only full screen leaves full-screen mode and hides the window; a window display leaves
        // its window as it is.
        if (window && settings_.kind == DisplayKind::FullScreen) {
            SDL_SetWindowFullscreen(window, 0);
            SDL_HideWindow(window);
        }
        app_->setGraphicsKind(GraphicsKind::NoGraphics);
        if (app_->inputSink()) app_->inputSink()->resetDevices();
    }
    // Presenter, movies, fonts and canvases are released explicitly in this order; context_, being
    // declared before them, is destroyed after them anyway.
    presenter_.reset();
    movies_.clear();
    fonts_.clear();
    defaultFont_.reset();
    canvases_.clear();
}

TextFont* GraphicsDisplay::defaultFont() {
    // The flag makes the load happen at most once; after a failed load every later call returns
    // null without retrying.
    if (!defaultFontTried_) {
        defaultFontTried_ = true;
        defaultFont_ = TextFont::load("courier", 12, 0, settings_.width, format_);
    }
    return defaultFont_.get();
}

std::int32_t GraphicsDisplay::loadFont(std::string_view name, int height, int style) {
    std::unique_ptr<TextFont> f = TextFont::load(name, height, style, settings_.width, format_);
    // A font that cannot be loaded gives 0 and nothing is registered.
    return f ? fonts_.add(std::move(f)) : 0;
}

bool GraphicsDisplay::setUpWindow() {
    // windowReady_ is set as soon as the window exists, so later calls return true without
    // repeating the steps below.
    if (windowReady_) return true;
    SDL_Window* window = app_ ? app_->openWindow() : nullptr;
    if (!window) return false;
    windowReady_ = true;
    switch (settings_.kind) {
        case DisplayKind::FullScreen:
            // Full screen is shown at its own size first, then switched to desktop full screen; a
            // failed switch fails set-up.
            SDL_SetWindowResizable(window, SDL_FALSE);
            SDL_SetWindowSize(window, settings_.width, settings_.height);
            SDL_ShowWindow(window);
            if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
            break;
        case DisplayKind::ScaledWindow:
            // The scaled window keeps the size it has once it exists.
            SDL_SetWindowResizable(window, SDL_TRUE);
            if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) SDL_SetWindowSize(window, settings_.width, settings_.height);
            centreWindow(window);
            SDL_ShowWindow(window);
            break;
        case DisplayKind::Window:
            SDL_SetWindowResizable(window, SDL_FALSE);
            SDL_SetWindowSize(window, settings_.width, settings_.height);
            // A plain window is sized and centred but not shown here.
            centreWindow(window);
            break;
    }
    if (settings_.kind == DisplayKind::FullScreen) {
        // The device ramps replace the identity ramps only when SDL can read them; only then does
        // gammaControl_ let updateGamma write them back.
        std::array<std::array<std::uint16_t, 256>, 3> device{};
        if (SDL_GetWindowGammaRamp(window, device[0].data(), device[1].data(), device[2].data()) == 0) {
            ramps_ = device;
            gammaControl_ = true;
        }
    }
    // Made once the window has its size: a context made on the window before
    // that keeps drawing at the old size on some drivers.
    context_ = GlContext::create(window, app_->takeSpareGlContext());
    // True even if context creation failed; glContext and present check context_ themselves.
    return true;
}

bool GraphicsDisplay::windowShown() const {
    SDL_Window* window = app_ ? app_->window() : nullptr;
    // Shown but minimised counts as not shown.
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) && !(SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED);
}

PixelFormat GraphicsDisplay::formatFor(int flags) const {
    // Flags are tested in order: system-memory ARGB wins over texture, and texture wins over
    // colour, alpha and masked.
    if (flags & kCanvasArgbSystemMemory) return PixelFormat::argb8888();
    if (flags & kCanvasTexture) return textureFormatFor(textureFormats_, flags, format_);
    if (flags & (kCanvasColour | kCanvasAlpha | kCanvasMasked)) {
        // Texture formats: colour and alpha keep their alpha channel.
        return (flags & (kCanvasAlpha | kCanvasMasked)) ? PixelFormat::argb8888() : format_;
    }
    return format_;
}

void GraphicsDisplay::adaptTextureSize(int& width, int& height) const {
    // Without a device the limit passed is 0.
    trelm::adaptTextureSize(width, height, device_ ? device_->maxTextureSize() : 0);
}

std::int32_t GraphicsDisplay::createCanvas(int width, int height, int flags) {
    if (width <= 0 || height <= 0) return 0;
    // The size asked may change here, before allocation.
    if (flags & kCanvasTexture) adaptTextureSize(width, height);
    try {
        auto canvas = std::make_unique<Canvas>(width, height, formatFor(flags), flags);
        canvas->cls();
        return canvases_.add(std::move(canvas));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

std::int32_t GraphicsDisplay::adoptCanvas(std::unique_ptr<Canvas> canvas) { return canvases_.add(std::move(canvas)); }

void GraphicsDisplay::freeCanvas(std::int32_t handle) {
    // Freeing the front or back buffer is ignored, so front_ and back_ never dangle.
    if (handle == frontHandle_ || handle == backHandle_) return;
    canvases_.remove(handle);
}

// ---- the 3D device --------------------------------------------------------------

GlContext* GraphicsDisplay::glContext() {
    // Without an app there is no window, so this stays null.
    if (!context_ && app_) setUpWindow();
    return context_.get();
}

RenderDevice* GraphicsDisplay::createDevice() {
    // At most one device; later calls return the existing one.
    if (device_) return device_.get();
    GlContext* context = glContext();
    if (!context) return nullptr;
    // In a window the back shares the front's pixels, so the device is also given the front; in
    // full screen it gets null.
    device_ = RenderDevice::create(*context, *back_, back_->sharesPixelsWith(*front_) ? front_ : nullptr);
    return device_.get();
}

void GraphicsDisplay::freeDevice() {
    if (!device_) return;
    meshes_.clear();
    device_.reset();
}

DeviceMesh* GraphicsDisplay::createMesh(int maxVertices, int maxTriangles) {
    // Refused when there is no device, when a count is negative, or above 65536 vertices or 2^24
    // triangles.
    if (!device_ || maxVertices < 0 || maxTriangles < 0 || maxVertices > 65536 || maxTriangles > (1 << 24))
        return nullptr;
    auto mesh = std::make_unique<DeviceMesh>(device_->context(), maxVertices, maxTriangles);
    DeviceMesh* p = mesh.get();
    // The set owns the mesh; the returned pointer is valid until freeMesh or freeDevice.
    meshes_.insert(std::move(mesh));
    return p;
}

void GraphicsDisplay::freeMesh(DeviceMesh* mesh) {
    // The search is linear because the set is keyed by unique_ptr; a pointer that is not in it is
    // ignored.
    for (auto it = meshes_.begin(); it != meshes_.end(); ++it)
        if (it->get() == mesh) {
            meshes_.erase(it);
            return;
        }
}

// ---- presentation -------------------------------------------------------------

void GraphicsDisplay::present(bool vwait) {
    if (!app_) return;
    // A deferred display returns before setUpWindow, so no window is made until something else
    // shows it.
    if (settings_.deferWindow && !windowShown()) return;  // nobody can see it
    if (!setUpWindow() || !windowShown() || !context_) return;
    // The presenter is made lazily on the first present that reaches here, from the window's
    // context.
    if (!presenter_) presenter_ = Presenter::create(*context_);
    if (!presenter_) return;
    // A 3D frame newer than the canvas is shown from the GPU as it is.
    const bool gpu = device_ && device_->target().gpuNewer() && back_->sharesPixelsWith(*front_);
    const GpuPicture picture = gpu ? device_->target().picture() : GpuPicture{};
    // The third argument is true for a scaled window and full screen, false for a plain window.
    presenter_->present(*front_, gpu ? &picture : nullptr, settings_.kind != DisplayKind::Window, vwait);
    // The count and pixel address are recorded so flip and refresh can tell whether the front
    // changed; a full-screen exchange moves the pixels even at an equal count.
    shownCount_ = front_->modificationCount();
    shownPixels_ = front_->pixels();
    lastRefresh_ = std::chrono::steady_clock::now();
}

void GraphicsDisplay::flip(bool vwait) {
    if (settings_.kind == DisplayKind::FullScreen) {
        // The 3D frame comes over to the CPU before the buffers trade pixels.
        back_->syncPixels();
        Canvas::exchangePixels(*front_, *back_);
        // The device's target is told that its pixels were replaced from the CPU side.
        if (device_) device_->target().cpuReplaced();
        // The exchange counts as a change of the front.
        front_->countModification();
        present(vwait);
        return;
    }
    // A window: the back buffer is the front buffer's pixels, so drawing on it
    // since the last Flip is a change of the front. The front's own count
    // only ever grows: drawing on the front shows by it too.
    if (back_->modificationCount() != flippedBackCount_) {
        flippedBackCount_ = back_->modificationCount();
        front_->countModification();
    }
    // A hidden window returns early from present, so the wait happens here instead.
    if (vwait && !windowShown()) verticalBlank();
    // Presents when the front changed, its pixels moved, or there is no presenter yet; otherwise
    // Flip 1 still paces on the vertical blank. Example: nothing drawn since the last flip, with a
    // presenter, gives only a wait.
    if (front_->modificationCount() != shownCount_ || front_->pixels() != shownPixels_ || !presenter_) present(vwait);
    else if (vwait) verticalBlank();
}

void GraphicsDisplay::paint() { present(false); }

// Drawing on the front buffer shows without a Flip: in a window within the
// repaint period, in full screen (where the front buffer is the screen) at
// the next pump.
void GraphicsDisplay::refresh() {
    if (front_->modificationCount() == shownCount_ && front_->pixels() == shownPixels_) return;
    if (!windowShown()) return;
    // A window presents at most once per 100 ms after any present, since present sets
    // lastRefresh_. Example: 40 ms after a Flip this returns, and a later call presents.
    if (settings_.kind != DisplayKind::FullScreen &&
        std::chrono::steady_clock::now() - lastRefresh_ < std::chrono::milliseconds(100))
        return;
    present(false);
}

// Ticks fall every 1e9 / rate ns from created_, and this sleeps to the next one. Example at 60 Hz:
// period 16,666,666 ns; 40 ms in, since % period = 6,666,668, so it sleeps 9,999,998 ns. Exactly
// on a tick it sleeps a whole period.
void GraphicsDisplay::verticalBlank() {
    const int rate = refreshRate(app_ ? app_->window() : nullptr);
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / rate);
    const auto since = std::chrono::steady_clock::now() - created_;
    const auto wait = period - since % period;
    std::this_thread::sleep_for(wait);
}

// The position within the current tick, scaled to the front's height, gives 0..height-1. Example:
// a 300-line front at phase 0.4 gives 120.
int GraphicsDisplay::scanLine() const {
    const int rate = refreshRate(app_ ? app_->window() : nullptr);
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / rate);
    const auto since = std::chrono::steady_clock::now() - created_;
    const double phase = static_cast<double>((since % period).count()) / static_cast<double>(period.count());
    return static_cast<int>(phase * front_->height());
}

// Both figures are 0 until the first present creates the presenter.
std::int64_t GraphicsDisplay::totalVideoMemory() { return presenter_ ? presenter_->totalVideoMemory() : 0; }

std::int64_t GraphicsDisplay::availableVideoMemory() { return presenter_ ? presenter_->availableVideoMemory() : 0; }

bool GraphicsDisplay::readWindow(std::vector<std::uint32_t>& argb, int& width, int& height) {
    // Before the first present there is no presenter, so nothing can be read.
    if (!presenter_) return false;
    const bool gpu = device_ && device_->target().gpuNewer() && back_->sharesPixelsWith(*front_);
    const GpuPicture picture = gpu ? device_->target().picture() : GpuPicture{};
    return presenter_->readWindow(*front_, gpu ? &picture : nullptr, settings_.kind != DisplayKind::Window, argb,
                                  width, height);
}

// ---- gamma ----------------------------------------------------------------------

void GraphicsDisplay::setGamma(int red, int green, int blue, float destRed, float destGreen, float destBlue) {
    // An entry is v * 257 clamped to 0..65535; negatives and NaN fail the > 0 test and give 0.
    // Example: 128.0 gives 32896, and 300.0 gives 65535.
    auto entry = [](float v) {
        const float scaled = v * 257.0f;
        if (!(scaled > 0.0f)) return std::uint16_t{0};
        return static_cast<std::uint16_t>(std::min(scaled, 65535.0f));
    };
    // Indices wrap with & 255: 256 sets entry 0 and -1 sets entry 255. Only the memory ramps
    // change; updateGamma sends them.
    ramps_[0][static_cast<std::size_t>(red & 255)] = entry(destRed);
    ramps_[1][static_cast<std::size_t>(green & 255)] = entry(destGreen);
    ramps_[2][static_cast<std::size_t>(blue & 255)] = entry(destBlue);
}

// The calibrate argument is ignored.
void GraphicsDisplay::updateGamma(bool) {
    if (!gammaControl_ || !app_ || !app_->window()) return;
    SDL_SetWindowGammaRamp(app_->window(), ramps_[0].data(), ramps_[1].data(), ramps_[2].data());
}

float GraphicsDisplay::gamma(int channel, int index) const {
    // Only the index is masked; channel must be 0, 1 or 2. The result is the entry divided by 257,
    // so an identity ramp returns the index.
    return static_cast<float>(ramps_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(index & 255)]) / 257.0f;
}

}  // namespace trelm
