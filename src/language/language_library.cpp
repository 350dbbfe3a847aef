#include "language/language_library.hpp"

#include <string>

#include "language/arrays.hpp"
#include "language/intrinsics.hpp"
#include "language/object_stats.hpp"
#include "language/objects.hpp"
#include "language/runtime_string.hpp"
#include "language/string_routines.hpp"
#include "language/tracked_memory.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"

namespace trelm {

ObjectStats& objectStats() {
    static ObjectStats stats;
    return stats;
}

extern "C" void cmd_RuntimeStats() {
    logText(("Active strings :" + intToText(liveStringCount())).c_str());
    logText(("Active objects :" + intToText(objectStats().active)).c_str());
    logText(("Unreleased objs:" + intToText(objectStats().unreleased)).c_str());
}

namespace {

void link(Registrar& r) {
    linkStringRoutines(r);
    linkArrayRoutines(r);
    linkObjectRoutines(r);
    linkIntrinsics(r);
    TRELM_COMMAND(r, "RuntimeStats", cmd_RuntimeStats);
}

void forgetEverything() {
    resetObjects();
    resetArrays();
    freeAllTracked();
}

bool create() {
    resetStringPool();
    forgetEverything();
    return true;
}

// Strings held by variables, fields and elements go first; then the object
// pools, the arrays and every vector, whose strings are gone already.
void destroy() {
    releaseAllStrings();
    forgetEverything();
}

}  // namespace

const CommandLibrary languageSupportLibrary = {"basic", link, create, destroy};

}  // namespace trelm
