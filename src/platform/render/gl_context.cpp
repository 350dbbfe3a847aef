/*
 * Creates and owns a window's SDL OpenGL 3.3 core context and builds shader programs. create
 * checks the window, reuses or frees a spare context and requires GL 3.3; on failure it returns
 * null and the destructor deletes any context made. life_ points at the object itself and is held
 * weakly elsewhere; liveContext turns such a reference into a current context or null.
 */
#include "platform/render/gl_context.hpp"

#include <SDL.h>

namespace trelm {

namespace {

unsigned compileShader(GLenum kind, const char* source) {
    const unsigned shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

unsigned buildProgram(const char* vertexSource, const char* fragmentSource) {
    const unsigned vs = compileShader(GL_VERTEX_SHADER, vertexSource);
    const unsigned fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const unsigned program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL only flags attached shaders for deletion; they go with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void requestCoreContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

std::unique_ptr<GlContext> GlContext::create(SDL_Window* window, void* spare) {
    const bool openGl = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL);
    // The spare is kept only if the window takes OpenGL and the spare can be made current on it.
    if (spare && !(openGl && SDL_GL_MakeCurrent(window, spare) == 0)) {
        SDL_GL_DeleteContext(spare);
        spare = nullptr;
    }
    if (!openGl) return nullptr;
    std::unique_ptr<GlContext> c(new GlContext());
    c->window_ = window;
    // These attributes apply to SDL_GL_CreateContext below.
    requestCoreContext();
    c->context_ = spare ? spare : SDL_GL_CreateContext(window);
    if (!c->context_) return nullptr;
    c->makeCurrent();
    // libepoxy reports major * 10 + minor, so 33 means 3.3.
    if (epoxy_gl_version() < 33) return nullptr;
    // Flat shading takes the first vertex's colour, as the fixed pipeline did.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    c->life_ = std::make_shared<GlContext*>(c.get());
    return c;
}

GlContext::~GlContext() {
    // Weak references expire before the GL context is deleted.
    life_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
}

void GlContext::makeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

GlContext* liveContext(const std::weak_ptr<GlContext*>& life) {
    const std::shared_ptr<GlContext*> p = life.lock();
    if (!p) return nullptr;
    (*p)->makeCurrent();
    return *p;
}

}  // namespace trelm
