// The FluidSynth functions MIDI songs use, from the library opened on the
// first MIDI song a run plays (platform/lazy_library.hpp).
#pragma once

#include <fluidsynth.h>

#include "platform/lazy_library.hpp"

#define TRELM_FLUIDSYNTH_FUNCTIONS(F)          \
    F(0, fluid_set_log_function)               \
    F(0, fluid_is_soundfont)                   \
    F(0, new_fluid_settings)                   \
    F(0, delete_fluid_settings)                \
    F(0, fluid_settings_setnum)                \
    F(0, fluid_settings_setstr)                \
    F(0, new_fluid_synth)                      \
    F(0, delete_fluid_synth)                   \
    F(0, fluid_synth_sfload)                   \
    F(0, fluid_synth_write_s16)                \
    F(0, fluid_synth_system_reset)             \
    F(0, fluid_synth_get_active_voice_count)   \
    F(0, new_fluid_player)                     \
    F(0, delete_fluid_player)                  \
    F(0, fluid_player_add_mem)                 \
    F(0, fluid_player_play)                    \
    F(0, fluid_player_get_status)              \
    F(0, fluid_player_get_total_ticks)         \
    F(0, fluid_player_get_current_tick)

namespace trelm {

struct FluidSynthApi {
    TRELM_FLUIDSYNTH_FUNCTIONS(TRELM_LAZY_MEMBER)
};

// Null when the library cannot be used. The synthesiser logs nothing: a song
// that does not play is a result, not a message.
const FluidSynthApi* fluidSynth();

}  // namespace trelm
