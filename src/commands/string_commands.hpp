// The string commands. They keep no state; every string argument is released
// before the command returns (also when it raises an error), and every string
// result is new. Positions count from 1; texts are bytes, and only ASCII
// letters change case.
#pragma once

#include <cstdint>

#include "core/command_library.hpp"

namespace trelm {

struct RuntimeString;

// Created third.
extern const CommandLibrary stringLibrary;

extern "C" {
RuntimeString* cmd_String(RuntimeString* string, std::int32_t repeat);
RuntimeString* cmd_Left(RuntimeString* string, std::int32_t count);
RuntimeString* cmd_Right(RuntimeString* string, std::int32_t count);
RuntimeString* cmd_Replace(RuntimeString* string, RuntimeString* from, RuntimeString* to);
std::int32_t cmd_Instr(RuntimeString* string, RuntimeString* find, std::int32_t from);
RuntimeString* cmd_Mid(RuntimeString* string, std::int32_t start, std::int32_t count);
RuntimeString* cmd_Upper(RuntimeString* string);
RuntimeString* cmd_Lower(RuntimeString* string);
RuntimeString* cmd_Trim(RuntimeString* string);
RuntimeString* cmd_LSet(RuntimeString* string, std::int32_t size);
RuntimeString* cmd_RSet(RuntimeString* string, std::int32_t size);
RuntimeString* cmd_Chr(std::int32_t ascii);
std::int32_t cmd_Asc(RuntimeString* string);
std::int32_t cmd_Len(RuntimeString* string);
RuntimeString* cmd_Hex(std::int32_t value);
RuntimeString* cmd_Bin(std::int32_t value);
RuntimeString* cmd_CurrentDate();
RuntimeString* cmd_CurrentTime();
}

}  // namespace trelm
