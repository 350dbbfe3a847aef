// The generator makes the same bytes every time, and the build's folder is
// what it makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "assets_test_support.hpp"

namespace trelm {
namespace {

namespace fs = std::filesystem;

// Maps each regular file's path relative to root, written with forward slashes, to its full bytes;
// directories are skipped.
std::map<std::string, std::string> contentsOf(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), root).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

TEST(GeneratedData, EveryRunWritesTheSameBytes) {
    // The process id keeps the scratch folder apart from other test processes; any leftover from
    // an earlier run is removed first.
    const fs::path scratch = fs::temp_directory_path() / ("trelm-assets-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    const std::string command = test::assetGeneratorPath() + " " + scratch.string() + " > /dev/null";
    // A nonzero exit status stops the test before any folders are compared.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto fresh = contentsOf(scratch);
    fs::remove_all(scratch);
    const auto built = contentsOf(test::gameDataDir());
    // Equal counts plus every fresh file being found in the built folder means both folders hold
    // the same set of names.
    ASSERT_EQ(fresh.size(), built.size());
    for (const auto& [name, bytes] : fresh) {
        auto it = built.find(name);
        ASSERT_NE(it, built.end()) << name;
        // Comparing inside EXPECT_TRUE reports only the file name on a mismatch, not both byte
        // strings.
        EXPECT_TRUE(it->second == bytes) << name << " differs between runs";
    }
}

}  // namespace
}  // namespace trelm
