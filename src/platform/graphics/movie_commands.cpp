// The movie commands. A movie belongs to the display it was opened on and
// dies with it. No error is named for movies, so an unknown movie handle is
// not one: the queries and DrawMovie give 0, CloseMovie ignores it.
#include <string>

#include "core/run_state.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "platform/paths.hpp"

namespace trelm {

extern "C" {

std::int32_t cmd_OpenMovie(RuntimeString* file) {
    const std::string name = takeString(file);
    return display().openMovie(resolvePath(name));
}

// Stretched straight onto the buffer's pixels: no origin, no viewport.
std::int32_t cmd_DrawMovie(std::int32_t movie, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    std::int32_t playing = 0;
    if (MovieClip* m = display().movie(movie)) {
        m->advance();
        if (m->playing()) {
            Canvas& picture = m->picture();
            Canvas::stretchCopy(currentBuffer(), x, y, w < 0 ? picture.width() : w, h < 0 ? picture.height() : h,
                                picture, 0, 0, picture.width(), picture.height());
            playing = 1;
        }
    }
    AppRuntime* app = currentApp();
    if (app && !app->idle()) endRunQuietly();
    return playing;
}

std::int32_t cmd_MovieWidth(std::int32_t movie) {
    MovieClip* m = display().movie(movie);
    return m ? m->width() : 0;
}

std::int32_t cmd_MovieHeight(std::int32_t movie) {
    MovieClip* m = display().movie(movie);
    return m ? m->height() : 0;
}

std::int32_t cmd_MoviePlaying(std::int32_t movie) {
    MovieClip* m = display().movie(movie);
    return m && m->playing() ? 1 : 0;
}

void cmd_CloseMovie(std::int32_t movie) { display().closeMovie(movie); }

}  // extern "C"

void linkMovieCommands(Registrar& r) {
    TRELM_COMMAND(r, "%OpenMovie$file", cmd_OpenMovie);
    TRELM_COMMAND(r, "%DrawMovie%movie%x=0%y=0%w=-1%h=-1", cmd_DrawMovie);
    TRELM_COMMAND(r, "%MovieWidth%movie", cmd_MovieWidth);
    TRELM_COMMAND(r, "%MovieHeight%movie", cmd_MovieHeight);
    TRELM_COMMAND(r, "%MoviePlaying%movie", cmd_MoviePlaying);
    TRELM_COMMAND(r, "CloseMovie%movie", cmd_CloseMovie);
}

}  // namespace trelm
