#include "platform/audio/fluidsynth_api.hpp"

#include "platform/library_sonames.hpp"

namespace trelm {

namespace {

FluidSynthApi table;

bool bindFluidSynth(LazyLibrary& library) {
    if (!(TRELM_FLUIDSYNTH_FUNCTIONS(TRELM_LAZY_BIND) true)) return false;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        table.fluid_set_log_function(level, nullptr, nullptr);
    return true;
}

}  // namespace

const FluidSynthApi* fluidSynth() {
    // Never destroyed: the library stays loaded for as long as the process runs.
    static LazyLibrary& library = *new LazyLibrary("MIDI songs cannot be played", {kFluidSynthSoname});
    return library.load(bindFluidSynth) ? &table : nullptr;
}

}  // namespace trelm
