// Folder listings and the operations on whole files and folders. Failures of
// the operations without a result are silent, as the language expects.
#include <memory>
#include <string>

#include "commands/files.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/file_system.hpp"
#include "platform/paths.hpp"

namespace trelm {

namespace {

// The service sits in a function-local static so that fileSystemService and closeFileSystemService
// share one owner; after a reset it is empty until the next fileSystemService call.
std::unique_ptr<FileSystem>& service() {
    static std::unique_ptr<FileSystem> fs;
    return fs;
}

std::string pathOf(RuntimeString* name) { return resolvePath(takeString(name)); }

}  // namespace

// Builds the service on first use when none exists, so commands work even before any library
// create has run; after closeFileSystemService the next call starts a fresh, empty service.
FileSystem& fileSystemService() {
    if (!service()) service() = std::make_unique<FileSystem>();
    return *service();
}

void closeFileSystemService() { service().reset(); }

extern "C" {

std::int32_t cmd_ReadDir(RuntimeString* dirname) {
    std::string folder = takeString(dirname);
    // "dir" and "dir\" name the same folder; "" is the root, as "\" would be.
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '/';
    // The separator is added before resolvePath sees the name: "saves" becomes "saves/", while
    // "saves\" and "saves/" are passed on unchanged.
    return fileSystemService().openListing(resolvePath(folder));
}

void cmd_CloseDir(std::int32_t dir) { fileSystemService().closeListing(dir); }

RuntimeString* cmd_NextFile(std::int32_t dir) {
    DirListing* listing = fileSystemService().listing(dir);
    // A handle that was closed or never opened gives null here, and the command raises rather than
    // returning an empty name.
    if (!listing) raiseRuntimeError("Directory does not exist");
    return newString(listing->next());
}

RuntimeString* cmd_CurrentDir() { return newString(currentFolder()); }

void cmd_ChangeDir(RuntimeString* dir) { changeFolder(pathOf(dir)); }

void cmd_CreateDir(RuntimeString* dir) { createFolder(pathOf(dir)); }

void cmd_DeleteDir(RuntimeString* dir) { deleteFolder(pathOf(dir)); }

std::int32_t cmd_FileType(RuntimeString* file) { return static_cast<std::int32_t>(pathKind(pathOf(file))); }

std::int32_t cmd_FileSize(RuntimeString* file) {
    // Only the low 32 bits of the length survive, read as signed: a file of 3,000,000,000 bytes
    // reports -1,294,967,296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(fileLength(pathOf(file))));
}

void cmd_CopyFile(RuntimeString* file, RuntimeString* to) {
    // The source is resolved in its own statement because C++ leaves argument evaluation order
    // unspecified, so two pathOf calls inside one call could run in either order.
    std::string from = pathOf(file);
    copyFile(from, pathOf(to));
}

void cmd_DeleteFile(RuntimeString* file) { deleteFile(pathOf(file)); }

}  // extern "C"

// Binds each command's signature string to its C entry point in r.
void linkFolderCommands(Registrar& r) {
    TRELM_COMMAND(r, "%ReadDir$dirname", cmd_ReadDir);
    TRELM_COMMAND(r, "CloseDir%dir", cmd_CloseDir);
    TRELM_COMMAND(r, "$NextFile%dir", cmd_NextFile);
    TRELM_COMMAND(r, "$CurrentDir", cmd_CurrentDir);
    TRELM_COMMAND(r, "ChangeDir$dir", cmd_ChangeDir);
    TRELM_COMMAND(r, "CreateDir$dir", cmd_CreateDir);
    TRELM_COMMAND(r, "DeleteDir$dir", cmd_DeleteDir);
    TRELM_COMMAND(r, "%FileType$file", cmd_FileType);
    TRELM_COMMAND(r, "%FileSize$file", cmd_FileSize);
    TRELM_COMMAND(r, "CopyFile$file$to", cmd_CopyFile);
    TRELM_COMMAND(r, "DeleteFile$file", cmd_DeleteFile);
}

}  // namespace trelm
