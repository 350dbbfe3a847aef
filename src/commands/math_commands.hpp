// The math commands: trigonometry in degrees, the elementary functions and the
// random generator, whose sequence is the same on every machine for a seed.
#pragma once

#include <cstdint>

#include "core/command_library.hpp"

namespace trelm {

// Created second; creation seeds the random generator with its fixed start.
extern const CommandLibrary mathLibrary;

extern "C" {
float cmd_Sin(float degrees);
float cmd_Cos(float degrees);
float cmd_Tan(float degrees);
float cmd_ASin(float value);
float cmd_ACos(float value);
float cmd_ATan(float value);
float cmd_ATan2(float floata, float floatb);
float cmd_Sqr(float value);
float cmd_Floor(float value);
float cmd_Ceil(float value);
float cmd_Exp(float value);
float cmd_Log(float value);
float cmd_Log10(float value);
float cmd_Rnd(float from, float to);
std::int32_t cmd_Rand(std::int32_t from, std::int32_t to);
void cmd_SeedRnd(std::int32_t seed);
std::int32_t cmd_RndSeed();
}

}  // namespace trelm
