/*
 * Writes the generator's files under one root folder and refuses any relative path claimed twice.
 * write and reserve both go through claim, which records the path in files_ and makes its parent
 * folders before any bytes exist, so a duplicate fails even if the first file was never written.
 * Each error goes to fail, which prints to stderr and exits with status 1.
 */
#include "data_folder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace assets {

namespace fs = std::filesystem;

void fail(std::string_view what) {
    std::fprintf(stderr, "trelm-assets: %.*s\n", static_cast<int>(what.size()), what.data());
    std::exit(1);
}

DataFolder::DataFolder(std::string root) : root_(std::move(root)) {
    std::error_code error;
    fs::create_directories(root_, error);
    if (error) fail("cannot make the folder " + root_);
}

// The path is joined without normalising, and claim compares strings exactly, so "a/b" and "./a/b"
// count as different files.
std::string DataFolder::pathOf(std::string_view path) const { return root_ + "/" + std::string(path); }

void DataFolder::claim(std::string_view path) {
    if (std::find(files_.begin(), files_.end(), path) != files_.end())
        fail("written twice: " + std::string(path));
    files_.emplace_back(path);
    std::error_code error;
    fs::create_directories(fs::path(pathOf(path)).parent_path(), error);
    if (error) fail("cannot make the folder of " + std::string(path));
}

void DataFolder::write(std::string_view path, std::string_view bytes) {
    claim(path);
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + std::string(path));
}

void DataFolder::write(std::string_view path, const std::vector<std::uint8_t>& bytes) {
    write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string DataFolder::reserve(std::string_view path) {
    claim(path);
    return pathOf(path);
}

}  // namespace assets
