// The stream commands: numbers, strings and lines read from and written to any
// stream, little-endian. A string is a 4-byte length and its bytes; a line is
// its bytes, then 13 and 10.
#pragma once

#include <cstdint>

#include "core/command_library.hpp"

namespace trelm {

struct RuntimeString;

extern const CommandLibrary streamLibrary;

// The largest buffer CopyStream accepts.
inline constexpr std::int32_t kMaxCopyBuffer = 1048576;

extern "C" {
std::int32_t cmd_Eof(std::int32_t stream);
std::int32_t cmd_ReadAvail(std::int32_t stream);
std::int32_t cmd_ReadByte(std::int32_t stream);
std::int32_t cmd_ReadShort(std::int32_t stream);
std::int32_t cmd_ReadInt(std::int32_t stream);
float cmd_ReadFloat(std::int32_t stream);
RuntimeString* cmd_ReadString(std::int32_t stream);
RuntimeString* cmd_ReadLine(std::int32_t stream);
void cmd_WriteByte(std::int32_t stream, std::int32_t byte);
void cmd_WriteShort(std::int32_t stream, std::int32_t value);
void cmd_WriteInt(std::int32_t stream, std::int32_t value);
void cmd_WriteFloat(std::int32_t stream, float value);
void cmd_WriteString(std::int32_t stream, RuntimeString* string);
void cmd_WriteLine(std::int32_t stream, RuntimeString* string);
void cmd_CopyStream(std::int32_t src_stream, std::int32_t dest_stream, std::int32_t buffer_size);
}

}  // namespace trelm
