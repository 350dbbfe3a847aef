// The three libraries in a whole run: their place in the library order, and
// the end of the run freeing what a program left open.
#include <algorithm>
#include <string>
#include <vector>

#include "commands_test_support.hpp"
#include "startup/host_runtime.hpp"
#include "startup/libraries.hpp"
#include "startup/recording_host.hpp"
#include "startup/system_commands.hpp"

namespace trelm {
namespace {

using test::fileBytes;
using test::rs;

// Collects each library's word in creation order, using "" for a library that has none.
std::vector<std::string> libraryWords() {
    std::vector<std::string> words;
    for (const CommandLibrary* lib : commandLibraries()) words.push_back(lib->word ? lib->word : "");
    return words;
}

TEST(CommandLibraries, TakeTheirPlaceInTheCreationOrder) {
    const std::vector<std::string> words = libraryWords();
    const std::vector<std::string> order = {"basic", "math", "string", "stream", "sockets", "filesystem", "bank"};
    std::vector<std::size_t> positions;
    for (const std::string& w : order) {
        auto it = std::find(words.begin(), words.end(), w);
        // Words from the list that are not present are skipped, so only the relative order of
        // those found is checked.
        if (it != words.end()) positions.push_back(static_cast<std::size_t>(it - words.begin()));
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    for (const char* mine : {"stream", "filesystem", "bank"})
        EXPECT_NE(std::find(words.begin(), words.end(), mine), words.end()) << mine;
}

// The module body below is a lambda without captures, so the folder reaches it through this
// global.
std::string g_folder;

TEST(CommandLibraries, TheEndOfARunClosesFilesListingsAndBanks) {
    test::TempFolder dir;
    g_folder = dir.path();
    testing_support::RecordingHost host;
    runtimeGetRuntime()->runModule(
        [] {
            std::int32_t f = cmd_WriteFile(rs(g_folder + "/unclosed.txt"));
            cmd_WriteLine(f, rs("still buffered"));
            std::int32_t b = cmd_CreateBank(64);
            cmd_PokeInt(b, 0, 42);
            cmd_ReadDir(rs(g_folder));
            // Eof on a file opened for writing is expected to be 1, so the logged line is "42 1".
            cmd_DebugLog(rs(std::to_string(cmd_PeekInt(b, 0)) + " " + std::to_string(cmd_Eof(f))));
            // This is the run's only expected runtime error. It is raised while the file, both
            // banks and the listing are still open.
            cmd_CloseFile(cmd_CreateBank(1));  // a bank is not a file
        },
        "", &host);
    EXPECT_EQ(host.logs, std::vector<std::string>{"42 1"});
    EXPECT_EQ(host.errors(), std::vector<std::string>{"File does not exist"});
    // The end of the run must flush the unclosed file, and the line is written with a CR LF
    // ending.
    EXPECT_EQ(fileBytes(g_folder + "/unclosed.txt"), "still buffered\r\n");
    // No bank, stream or open file may outlive the run.
    EXPECT_EQ(liveBankCount(), 0u);
    EXPECT_EQ(liveStreamCount(), 0u);
    EXPECT_EQ(openFileCount(), 0u);
}

}  // namespace
}  // namespace trelm
