// Where the generator writes: files under one folder, each written once and
// whole. Paths use '/' and are relative to the folder; the game asks for them
// with the names its settings and code use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

class DataFolder {
public:
    explicit DataFolder(std::string root);

    // Writes the bytes, making folders on the way; fails the run on error or
    // when the same file is written twice (two generators disagreeing).
    void write(std::string_view path, std::string_view bytes);
    void write(std::string_view path, const std::vector<std::uint8_t>& bytes);
    // For libraries that write files themselves: claims the file as write()
    // does and returns its full path.
    std::string reserve(std::string_view path);

    const std::vector<std::string>& files() const { return files_; }

private:
    void claim(std::string_view path);
    std::string pathOf(std::string_view path) const;

    std::string root_;
    std::vector<std::string> files_;
};

// Ends the generator with a message.
[[noreturn]] void fail(std::string_view what);

}  // namespace assets
