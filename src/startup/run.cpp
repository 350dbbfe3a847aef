#include "startup/run.hpp"

#include <malloc.h>

#include <cfenv>
#include <exception>
#include <new>
#include <string>

#include "core/module_boundary.hpp"
#include "core/runtime_error.hpp"
#include "platform/app_runtime.hpp"
#include "platform/fault_translator.hpp"
#include "startup/default_debug_host.hpp"
#include "startup/run_context.hpp"

namespace trelm {

namespace {

// A frame's large temporary buffers (the GL driver's transformed vertices, a
// few megabytes a draw) would otherwise go back to the kernel when freed and
// fault in again, page by page, the next frame: some 3,000 faults a frame
// of the standard scene. Freed memory is kept for reuse instead, up to 64 MiB.
void keepFreedMemory() {
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 16 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)once;
}

// Float work in a run: round to nearest, every exception masked (the default
// environment). On x86-64 float arithmetic is already single precision (SSE),
// so no precision control is needed; the caller's environment is restored.
class FloatEnvironmentScope {
public:
    FloatEnvironmentScope() {
        std::fegetenv(&saved_);
        std::fesetenv(FE_DFL_ENV);
    }
    ~FloatEnvironmentScope() { std::fesetenv(&saved_); }

private:
    std::fenv_t saved_;
};

// Creates the libraries in order, calls the entry, and reports how it ended.
// `created` counts the libraries that must be destroyed, whatever happens.
const char* createAndRun(std::span<const CommandLibrary* const> libraries, AppRuntime& app, void (*entry)(),
                         std::size_t& created) {
    for (; created < libraries.size(); ++created) {
        const CommandLibrary* lib = libraries[created];
        if (lib->create && !lib->create()) {
            std::string text = std::string("Startup Error: ") + (lib->word ? lib->word : "") + "_create failed";
            app.reportInfo(text.c_str());
            return "Unable to start program";
        }
    }
    if (!app.idle()) return nullptr;
    try {
        const char* message = nullptr;
        bool report = false;
        if (callEntryGuarded(entry, message, report)) {
            app.reportInfo("Program has ended");
            return nullptr;
        }
        if (report && message) app.reportError(message);
        return message;
    } catch (const kxEx& e) {
        return e.message;
    } catch (const std::bad_alloc&) {
        // A C++ entry's command ran out of memory: the run ends with the error
        // a module's would.
        app.reportError("Out of memory");
        return "Out of memory";
    }
}

}  // namespace

const char* runLibrarySequence(std::span<const CommandLibrary* const> libraries, AppRuntime& app, bool debug,
                               void (*entry)()) {
    RunContext context(app, debug);
    std::size_t created = 0;
    const char* result = nullptr;
    std::exception_ptr failure;
    try {
        result = createAndRun(libraries, app, entry, created);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every created library is destroyed, the last first, even when one of
    // them fails; the first failure goes on to the caller afterwards.
    while (created > 0) {
        const CommandLibrary* lib = libraries[--created];
        if (!lib->destroy) continue;
        try {
            lib->destroy();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    return result;
}

void runModule(void (*entry)(), const char* commandLine, DebugHost* host) {
    const bool debug = host != nullptr;
    DebugHost* effectiveHost = debug ? host : &defaultDebugHost();

    keepFreedMemory();
    FaultTranslatorScope faults;
    FloatEnvironmentScope floats;

    std::unique_ptr<AppRuntime> app = AppRuntime::create(commandLine ? commandLine : "", effectiveHost);
    if (!app) return;
    runLibrarySequence(commandLibraries(), *app, debug, entry);
}

}  // namespace trelm
