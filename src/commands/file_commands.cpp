// Files as streams, and the file-system library's create and destroy.
#include <memory>
#include <unordered_map>

#include "commands/file_stream.hpp"
#include "commands/files.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/binary_file.hpp"
#include "platform/paths.hpp"

namespace trelm {

namespace {

// The open files, by their stream handle (a file is a stream: the one handle
// serves the stream commands and the file commands alike).
std::unordered_map<std::int32_t, std::unique_ptr<FileStream>>& openFiles() {
    // Owning map: erasing an entry destroys its FileStream, which writes out its buffered bytes.
    static std::unordered_map<std::int32_t, std::unique_ptr<FileStream>> files;
    return files;
}

std::int32_t openFile(RuntimeString* filename, BinaryFile::Mode mode) {
    // Paths go through resolvePath; a failed open returns handle 0 and registers nothing.
    std::unique_ptr<BinaryFile> file = BinaryFile::open(resolvePath(takeString(filename)), mode);
    if (!file) return 0;
    auto stream = std::make_unique<FileStream>(std::move(file));
    // The stream supplies its own handle, which becomes the map key.
    const std::int32_t handle = stream->handle();
    openFiles().emplace(handle, std::move(stream));
    return handle;
}

}  // namespace

FileStream& fileFor(std::int32_t handle) {
    auto& files = openFiles();
    auto it = files.find(handle);
    if (it == files.end()) raiseRuntimeError("File does not exist");
    return *it->second;
}

std::size_t openFileCount() { return openFiles().size(); }

extern "C" {

std::int32_t cmd_ReadFile(RuntimeString* filename) { return openFile(filename, BinaryFile::Mode::Read); }

std::int32_t cmd_WriteFile(RuntimeString* filename) { return openFile(filename, BinaryFile::Mode::Write); }

std::int32_t cmd_OpenFile(RuntimeString* filename) { return openFile(filename, BinaryFile::Mode::ReadWrite); }

void cmd_CloseFile(std::int32_t file_stream) {
    // Looked up first so that a bad handle raises an error instead of erase quietly doing nothing.
    fileFor(file_stream);
    openFiles().erase(file_stream);
}

std::int32_t cmd_FilePos(std::int32_t file_stream) {
    return static_cast<std::int32_t>(fileFor(file_stream).position());
}

std::int32_t cmd_SeekFile(std::int32_t file_stream, std::int32_t pos) {
    // A negative pos leaves the position unchanged; the result is the position after the seek.
    return static_cast<std::int32_t>(fileFor(file_stream).seek(pos));
}

}  // extern "C"

namespace {

void link(Registrar& r) {
    TRELM_COMMAND(r, "%ReadFile$filename", cmd_ReadFile);
    TRELM_COMMAND(r, "%WriteFile$filename", cmd_WriteFile);
    TRELM_COMMAND(r, "%OpenFile$filename", cmd_OpenFile);
    TRELM_COMMAND(r, "CloseFile%file_stream", cmd_CloseFile);
    TRELM_COMMAND(r, "%FilePos%file_stream", cmd_FilePos);
    TRELM_COMMAND(r, "%SeekFile%file_stream%pos", cmd_SeekFile);
    linkFolderCommands(r);
}

bool create() {
    // Any service left over from an earlier run is closed before a fresh one is made.
    closeFileSystemService();
    fileSystemService();
    return true;
}

void destroy() {
    // The map is emptied before the files are destroyed, so nothing that runs during a file's
    // destruction still finds it open.
    auto doomed = std::move(openFiles());
    openFiles().clear();
    doomed.clear();  // each file writes what it still buffers
    // The service closes only after every file has written out its buffered bytes.
    closeFileSystemService();
}

}  // namespace

const CommandLibrary fileSystemLibrary = {"filesystem", link, create, destroy};

}  // namespace trelm
