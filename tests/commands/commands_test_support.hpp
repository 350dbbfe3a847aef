// Helpers shared by the command library tests: a temporary folder, the stream,
// file-system and bank libraries created around each test, and the runtime
// error a call raises.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "commands/banks.hpp"
#include "commands/file_stream.hpp"
#include "commands/files.hpp"
#include "commands/stream.hpp"
#include "commands/stream_commands.hpp"
#include "core/runtime_error.hpp"
#include "language/runtime_string.hpp"
#include "runtime_error_of.hpp"

namespace trelm::test {

// A new folder under the system's temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelm-commands-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

inline void putFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline RuntimeString* rs(std::string_view text) { return newString(text); }
inline std::string text(RuntimeString* s) { return takeString(s); }

// The stream, file-system and bank libraries live for the length of a test;
// every string a command was given or returned must be released by its end.
class CommandsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        strings_ = liveStringCount();
        for (const CommandLibrary* lib : kLibraries) {
            if (lib->create) {
                ASSERT_TRUE(lib->create());
            }
        }
    }
    void TearDown() override {
        for (auto it = std::rbegin(kLibraries); it != std::rend(kLibraries); ++it)
            if ((*it)->destroy) (*it)->destroy();
        EXPECT_EQ(liveStringCount(), strings_) << "a string was not released";
    }

    // A file of the temporary folder opened with the given command.
    std::int32_t open(std::int32_t (*command)(RuntimeString*), std::string_view name) {
        return command(rs(dir / name));
    }

    TempFolder dir;

private:
    static constexpr const CommandLibrary* kLibraries[] = {&streamLibrary, &fileSystemLibrary, &bankLibrary};
    std::int32_t strings_ = 0;
};

}  // namespace trelm::test
