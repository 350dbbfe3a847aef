#include "test_process.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() { return TRELM_LSAN_SUPPRESSIONS; }

// The leak check must not follow dynamically loaded libraries' thread-local
// blocks through __tls_get_addr: this sanitizer then looks for a header that
// older C libraries put before such a block, and when a block lands 16 bytes
// past a page boundary it takes what lies there for the block's bounds and
// crashes ("Tracer caught signal 11"). The blocks are still scanned, reached
// from each thread's own storage. A suite may replace these options with its
// own (tests/platform/leak_suppressions.cpp).
extern "C" __attribute__((weak)) const char* trelmSuiteSanitizerOptions();
extern "C" const char* __asan_default_options() {
    return trelmSuiteSanitizerOptions ? trelmSuiteSanitizerOptions() : "intercept_tls_get_addr=0";
}

namespace trelm::test {

void prepareTestProcess() {
    setenv("TRELM_DIALOGS", "stderr", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The software GL driver draws on the calling thread. With threads of its
    // own, a wait for a fence can return, and the fence be freed, a moment
    // before the driver's thread that signalled it lets go of its lock; the
    // heap is then damaged ("free(): corrupted unsorted chunks" later on).
    // Reading a frame back (every 2D drawing over 3D) waits for one.
    setenv("LP_NUM_THREADS", "0", 0);
    // For the runtime processes the tests start.
    setenv("LSAN_OPTIONS", "suppressions=" TRELM_LSAN_SUPPRESSIONS_FILE, 0);
    // The GL driver keeps a few allocations for the life of the process but is
    // unloaded before the leak check, which then cannot name it; pinned, its
    // allocations match the suppressions by name. The same holds for the
    // Wayland client libraries SDL tries when it cannot reach the X server, and
    // the EGL driver behind them.
    for (const char* library : {"libGLX_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                "libwayland-client.so.0", "libwayland-cursor.so.0", "libwayland-egl.so.1",
                                "libxkbcommon.so.0", "libdecor-0.so.0", "libEGL_mesa.so.0", "libgbm.so.1"})
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
}

}  // namespace trelm::test
