// The logo check: the standard CRC-32, over a file read through the runtime.
#include <cstring>
#include <string>

#include "game_test_support.hpp"
#include "integrity.hpp"

namespace kamiro {
namespace {

using test::GameFolder;
using test::inGame;

TEST(Integrity, TheCrcIsTheStandardOneAndAMissingOrEmptyFileGivesZero) {
    GameFolder folder;
    folder.write("check.txt", "123456789");
    folder.write("empty.bin", "");
    inGame(folder, [&] {
        initcrc();
        const char* check = "123456789";
        EXPECT_EQ(crcOf(reinterpret_cast<const std::uint8_t*>(check), std::strlen(check)), 0xCBF43926u);
        EXPECT_EQ(crcfile(folder.path() + "check.txt"), static_cast<std::int32_t>(0xCBF43926u));
        EXPECT_EQ(crcfile(folder.path() + "empty.bin"), 0);
        EXPECT_EQ(crcfile(folder.path() + "missing.bin"), 0);
    });
}

}  // namespace
}  // namespace kamiro
