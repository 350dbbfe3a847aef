// The display's OpenGL 3.3 core context, made with its window and shared by
// the presenter and the 3D device. GL objects that may outlive it (texture
// copies owned by canvases) hold a weak reference and delete their names only
// while the context still exists.
#pragma once

#include <memory>

#include "platform/render/gl_state.hpp"

struct SDL_Window;

namespace trelm {

class GlContext {
public:
    // Null when the window cannot take an OpenGL 3.3 core context. A `spare`
    // context (made for a window of the same attributes) is used when the
    // window takes it, and freed when not.
    static std::unique_ptr<GlContext> create(SDL_Window* window, void* spare = nullptr);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    void makeCurrent();
    SDL_Window* window() const { return window_; }
    GlState& state() { return state_; }
    std::weak_ptr<GlContext*> life() const { return life_; }

private:
    GlContext() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GlState state_;
    std::shared_ptr<GlContext*> life_;
};

// Makes the context current and gives it, when `life` still refers to one.
GlContext* liveContext(const std::weak_ptr<GlContext*>& life);

// A linked program of the two shader sources, or 0 when either does not
// compile or they do not link.
unsigned buildProgram(const char* vertexSource, const char* fragmentSource);

// Asks SDL for a 3.3 core, double-buffered context for windows made next.
void requestCoreContext();

}  // namespace trelm
