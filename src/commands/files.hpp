// The file-system command library: files opened as streams, folder listings,
// and the operations on whole files and folders. Every file or folder name
// goes through resolvePath.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/command_library.hpp"

namespace trelm {

class FileStream;
class FileSystem;
class Registrar;
struct RuntimeString;

extern const CommandLibrary fileSystemLibrary;

// The open file with this handle; raises "File does not exist" otherwise.
FileStream& fileFor(std::int32_t handle);
std::size_t openFileCount();

// The file-system service of the run: made when the library is created (or
// on first use outside a run), gone with its listings when it is destroyed.
FileSystem& fileSystemService();
void closeFileSystemService();
void linkFolderCommands(Registrar& r);

extern "C" {
std::int32_t cmd_ReadFile(RuntimeString* filename);
std::int32_t cmd_WriteFile(RuntimeString* filename);
std::int32_t cmd_OpenFile(RuntimeString* filename);
void cmd_CloseFile(std::int32_t file_stream);
std::int32_t cmd_FilePos(std::int32_t file_stream);
std::int32_t cmd_SeekFile(std::int32_t file_stream, std::int32_t pos);

std::int32_t cmd_ReadDir(RuntimeString* dirname);
void cmd_CloseDir(std::int32_t dir);
RuntimeString* cmd_NextFile(std::int32_t dir);
RuntimeString* cmd_CurrentDir();
void cmd_ChangeDir(RuntimeString* dir);
void cmd_CreateDir(RuntimeString* dir);
void cmd_DeleteDir(RuntimeString* dir);
std::int32_t cmd_FileType(RuntimeString* file);
std::int32_t cmd_FileSize(RuntimeString* file);
void cmd_CopyFile(RuntimeString* file, RuntimeString* to);
void cmd_DeleteFile(RuntimeString* file);
}

}  // namespace trelm
