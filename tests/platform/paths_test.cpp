/*
 * Tests resolvePath, which maps a path written with backslashes and in any letter case onto the
 * files that exist, one component at a time. The fixture builds a small tree in a per-process
 * temporary folder and makes it the working directory, so that relative names resolve against it.
 * TearDown restores the old working directory before the tree is removed.
 */
#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace trelm {
namespace {

namespace fs = std::filesystem;

class Paths : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs of the suite at the same time from sharing one tree.
        root_ = fs::temp_directory_path() / ("trelm-paths-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "Data" / "Models");
        std::ofstream(root_ / "Data" / "Models" / "Marble.T3D") << "x";
        std::ofstream(root_ / "Data" / "mirk.ini") << "x";
        saved_ = fs::current_path();
        // Every relative case below resolves against root_, so this must come after the tree is
        // built.
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(root_);
    }
    fs::path root_, saved_;
};

TEST_F(Paths, ResolvesSeparatorsAndLetterCaseComponentByComponent) {
    const struct {
        const char* given;
        std::string resolved;
    } cases[] = {
        {"Data/mirk.ini", "Data/mirk.ini"},
        {"data\\MIRK.INI", "Data/mirk.ini"},
        {"DATA\\models\\marble.t3d", "Data/Models/Marble.T3D"},
        {".\\data\\models\\", "./Data/Models/"},
        {"data\\new.ini", "Data/new.ini"},              // a file to be created keeps its name
        {"data\\NewFolder\\x.dat", "Data/NewFolder/x.dat"},  // the rest is kept as given
        {"nothing\\here", "nothing/here"},
        {"", ""},
    };
    // Components that exist take the spelling on disk; from the first that does not exist, the
    // rest keeps the caller's spelling with slashes.
    for (const auto& c : cases) EXPECT_EQ(resolvePath(c.given), c.resolved) << c.given;

    // An absolute path resolves the same way: every component under root_ is matched without
    // regard to case.
    const std::string absolute = (root_ / "DATA" / "Models" / "MARBLE.t3d").string();
    EXPECT_EQ(resolvePath(absolute), (root_ / "Data" / "Models" / "Marble.T3D").string());
}

TEST_F(Paths, AnExactMatchWinsOverOneThatDiffersInCase) {
    std::ofstream(root_ / "Data" / "MIRK.INI") << "y";
    EXPECT_EQ(resolvePath("data/MIRK.INI"), "Data/MIRK.INI");
    EXPECT_EQ(resolvePath("data/mirk.ini"), "Data/mirk.ini");
    // Neither spelled exactly: the first in byte order.
    EXPECT_EQ(resolvePath("data/Mirk.Ini"), "Data/MIRK.INI");
}

}  // namespace
}  // namespace trelm
