/*
 * Opens a separate SDL window for a dialog and turns its SDL events into DialogEvents.
 * openDialogWindow starts video through the runtime when one is running, or owns SDL video itself;
 * DialogWindow copies its canvas to the window surface on present and on expose. Events for other
 * windows, or of unhandled types, are held in deferred_ and pushed back onto the SDL queue when
 * the dialog is destroyed.
 */
#include "platform/dialog_window.hpp"

#include <SDL.h>

#include <vector>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "platform/dialogs.hpp"
#include "platform/windows_1252.hpp"

namespace trelm {

namespace {

// Only keys the dialog controls act on get their own value; keypad Enter counts as Enter, and
// every other key is Other, which translate drops.
DialogEvent::Key keyOf(SDL_Keycode key) {
    using K = DialogEvent::Key;
    switch (key) {
    case SDLK_TAB: return K::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return K::Enter;
    case SDLK_ESCAPE: return K::Escape;
    case SDLK_BACKSPACE: return K::Backspace;
    case SDLK_DELETE: return K::Delete;
    case SDLK_LEFT: return K::Left;
    case SDLK_RIGHT: return K::Right;
    case SDLK_UP: return K::Up;
    case SDLK_DOWN: return K::Down;
    case SDLK_HOME: return K::Home;
    case SDLK_END: return K::End;
    default: return K::Other;
    }
}

class DialogWindow final : public DialogSurface {
public:
    DialogWindow(SDL_Window* window, bool ownsVideo, int width, int height)
        : window_(window), id_(SDL_GetWindowID(window)), ownsVideo_(ownsVideo),
          canvas_(width, height, PixelFormat::xrgb8888()) {}
    ~DialogWindow() override {
        SDL_DestroyWindow(window_);
        // What belonged to the runtime's own window is its again.
        for (SDL_Event& e : deferred_) SDL_PushEvent(&e);
        // Video is shut down only when openDialogWindow had to start it itself.
        if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Canvas& canvas() override { return canvas_; }

    void present() override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        // Only the overlap of canvas and surface is copied, so a surface of another size is never
        // overrun; the canvas pixels are converted to whatever format the surface has.
        const int w = std::min(canvas_.width(), surface->w), h = std::min(canvas_.height(), surface->h);
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, canvas_.pixels(), canvas_.pitch(), surface->format->format,
                          surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(window_);
    }

    bool waitEvent(DialogEvent& out, int ms) override {
        // The deadline is fixed once, so events that translate drops or defers shorten the wait
        // instead of restarting it: with ms 500 and a dropped event at 200 ms, the next wait is
        // 300 ms. A negative ms waits 0; false means no dialog event came in time or the wait
        // failed.
        const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(std::max(ms, 0));
        for (;;) {
            const Uint64 now = SDL_GetTicks64();
            const int left = now >= end ? 0 : static_cast<int>(end - now);
            SDL_Event e;
            if (!SDL_WaitEventTimeout(&e, left)) return false;
            if (translate(e, out)) return true;
        }
    }

private:
    bool mine(Uint32 windowId) const { return windowId == id_; }

    bool translate(const SDL_Event& e, DialogEvent& out) {
        // Cleared first so that fields of an earlier event do not carry over.
        out = DialogEvent{};
        switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!mine(e.button.windowID)) break;
            // Other buttons of this window are swallowed, not deferred.
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? DialogEvent::Kind::MouseDown : DialogEvent::Kind::MouseUp;
            out.x = e.button.x;
            out.y = e.button.y;
            out.clicks = e.button.clicks;
            return true;
        case SDL_MOUSEMOTION:
            if (!mine(e.motion.windowID)) break;
            out.kind = DialogEvent::Kind::MouseMove;
            out.x = e.motion.x;
            out.y = e.motion.y;
            return true;
        case SDL_KEYDOWN:
            if (!mine(e.key.windowID)) break;
            out.kind = DialogEvent::Kind::Key;
            out.key = keyOf(e.key.keysym.sym);
            out.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            return out.key != DialogEvent::Key::Other;
        // Key releases are swallowed for every window, without the window check.
        case SDL_KEYUP:
            return false;
        case SDL_TEXTINPUT:
            if (!mine(e.text.windowID)) break;
            out.kind = DialogEvent::Kind::Text;
            out.text = utf8ToWindows1252(e.text.text);
            return !out.text.empty();
        case SDL_WINDOWEVENT:
            if (!mine(e.window.windowID)) break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.kind = DialogEvent::Kind::Close;
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present();
            return false;
        default:
            break;
        }
        // Events of other windows and of every other type, such as quit, are kept for the
        // destructor to hand back.
        deferred_.push_back(e);
        return false;
    }

    SDL_Window* window_;
    Uint32 id_;
    bool ownsVideo_;
    Canvas canvas_;
    std::vector<SDL_Event> deferred_;
};

}  // namespace

std::unique_ptr<DialogSurface> openDialogWindow(std::string_view title, int width, int height) {
    // With a runtime running, its video setup is used and left to it; otherwise the dialog starts
    // SDL video and owns it.
    bool ownsVideo = false;
    if (AppRuntime* app = currentApp()) {
        if (!app->initVideo()) return nullptr;
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
        ownsVideo = true;
    }
    SDL_Window* window = SDL_CreateWindow(toDisplayText(title).c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!window) {
        if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_RaiseWindow(window);
    // Without it SDL sends no text input events, and translate makes no Text events.
    SDL_StartTextInput();
    return std::make_unique<DialogWindow>(window, ownsVideo, width, height);
}

}  // namespace trelm
