// Files and folders: the open modes, positions, listings, the operations on
// whole files and folders, names in any case with "\", and the handle checks.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "commands_test_support.hpp"
#include "platform/file_system.hpp"

namespace trelm {
namespace {

using test::CommandsTest;
using test::errorOf;
using test::fileBytes;
using test::putFile;
using test::rs;
using test::text;

using FileCommands = CommandsTest;

// The test runs in the temporary folder, so relative names reach it.
class FolderCommands : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        CommandsTest::TearDown();
    }
    std::filesystem::path old_;
};

std::vector<std::string> listing(const std::string& name) {
    std::int32_t d = cmd_ReadDir(rs(name));
    std::vector<std::string> names;
    if (!d) return {"(no listing)"};
    for (std::string n = text(cmd_NextFile(d)); !n.empty(); n = text(cmd_NextFile(d))) names.push_back(n);
    cmd_CloseDir(d);
    return names;
}

TEST_F(FileCommands, OpenModes) {
    EXPECT_EQ(open(cmd_ReadFile, "missing"), 0);
    EXPECT_EQ(open(cmd_OpenFile, "missing"), 0);
    EXPECT_EQ(cmd_ReadFile(rs(dir.path())), 0);  // a folder is no file
    EXPECT_EQ(cmd_WriteFile(rs(dir / "no such folder/file")), 0);
    EXPECT_EQ(cmd_ReadFile(rs("")), 0);

    std::int32_t w = open(cmd_WriteFile, "new.bin");
    ASSERT_NE(w, 0);
    for (int i = 0; i < 10; ++i) cmd_WriteByte(w, i);
    cmd_CloseFile(w);
    EXPECT_EQ(cmd_FileSize(rs(dir / "new.bin")), 10);
    EXPECT_EQ(cmd_FileType(rs(dir / "new.bin")), 1);
    EXPECT_EQ(cmd_FileType(rs(dir.path())), 2);
    EXPECT_EQ(cmd_FileSize(rs(dir.path())), 0);
    EXPECT_EQ(cmd_FileType(rs(dir / "missing")), 0);
    EXPECT_EQ(cmd_FileSize(rs(dir / "missing")), 0);

    // WriteFile empties an existing file; a file opened for reading takes no writes.
    w = open(cmd_WriteFile, "new.bin");
    cmd_CloseFile(w);
    EXPECT_EQ(cmd_FileSize(rs(dir / "new.bin")), 0);
    putFile(dir / "ro", "keep");
    std::int32_t r = open(cmd_ReadFile, "ro");
    cmd_WriteInt(r, 0);
    cmd_CloseFile(r);
    EXPECT_EQ(fileBytes(dir / "ro"), "keep");
}

TEST_F(FileCommands, OpenFileReadsAndWritesInPlace) {
    putFile(dir / "rw", "0123456789");
    std::int32_t f = open(cmd_OpenFile, "rw");
    ASSERT_NE(f, 0);
    EXPECT_EQ(cmd_FilePos(f), 0);
    EXPECT_EQ(cmd_ReadByte(f), '0');
    EXPECT_EQ(cmd_ReadByte(f), '1');
    cmd_WriteShort(f, 'a' | 'b' << 8);  // lands after what was read
    EXPECT_EQ(cmd_FilePos(f), 4);
    EXPECT_EQ(cmd_ReadByte(f), '4');  // and reading goes on after it
    cmd_SeekFile(f, 10);
    cmd_WriteByte(f, 'X');
    cmd_CloseFile(f);
    EXPECT_EQ(fileBytes(dir / "rw"), "01ab456789X");
}

TEST_F(FileCommands, SeekFileAndFilePos) {
    std::string content;
    for (int i = 0; i < 100000; ++i) content += static_cast<char>(i % 251);
    putFile(dir / "seek", content);
    std::int32_t f = open(cmd_ReadFile, "seek");
    struct Step {
        std::int32_t seekTo;
        std::int32_t position;
    };
    // Forward, back within what was read, far ahead, past the end, and a
    // negative position that moves nothing.
    const Step steps[] = {{4, 4}, {1, 1}, {90000, 90000}, {3, 3}, {200000, 200000}, {-5, 200000}, {99999, 99999}};
    for (const Step& s : steps) {
        EXPECT_EQ(cmd_SeekFile(f, s.seekTo), s.position) << s.seekTo;
        EXPECT_EQ(cmd_FilePos(f), s.position) << s.seekTo;
        const bool inside = s.position < static_cast<std::int32_t>(content.size());
        EXPECT_EQ(cmd_ReadByte(f), inside ? static_cast<unsigned char>(content[s.position]) : 0) << s.seekTo;
        EXPECT_EQ(cmd_FilePos(f), inside ? s.position + 1 : s.position) << s.seekTo;
    }
    EXPECT_EQ(cmd_Eof(f), 1);
}

// A read of a buffer's size or more goes straight to the caller; seeking
// afterwards must not take the bytes buffered before it for the ones it read.
TEST_F(FileCommands, SeekFileAfterABulkReadFindsTheRightBytes) {
    std::string content;
    for (int i = 0; i < 300000; ++i) content += static_cast<char>(i % 251);
    putFile(dir / "bulk", content);
    std::int32_t f = open(cmd_ReadFile, "bulk");
    const std::int32_t bank = cmd_CreateBank(140000);
    EXPECT_EQ(cmd_ReadByte(f), 0);  // fills the buffer
    // The buffer's rest, then the file straight into the bank: up to 140001.
    EXPECT_EQ(cmd_ReadBytes(bank, f, 0, 140000), 140000);
    EXPECT_EQ(cmd_PeekByte(bank, 139999), static_cast<unsigned char>(content[140000]));
    for (const std::int32_t at : {100000, 140000, 80000, 5, 140001}) {
        EXPECT_EQ(cmd_SeekFile(f, at), at);
        EXPECT_EQ(cmd_ReadByte(f), static_cast<unsigned char>(content[static_cast<std::size_t>(at)])) << at;
    }
    cmd_FreeBank(bank);
    cmd_CloseFile(f);
}

TEST_F(FileCommands, BadFileHandlesAreRuntimeErrors) {
    putFile(dir / "f", "f");
    std::int32_t closed = open(cmd_ReadFile, "f");
    cmd_CloseFile(closed);
    std::int32_t bank = cmd_CreateBank(8);
    for (std::int32_t bad : {0, -7, closed, bank}) {
        EXPECT_EQ(errorOf([&] { cmd_CloseFile(bad); }), "File does not exist") << bad;
        EXPECT_EQ(errorOf([&] { cmd_FilePos(bad); }), "File does not exist") << bad;
        EXPECT_EQ(errorOf([&] { cmd_SeekFile(bad, 0); }), "File does not exist") << bad;
    }
    EXPECT_EQ(errorOf([&] { cmd_ReadByte(closed); }), "Stream does not exist");
}

TEST_F(FileCommands, ListingsWithAndWithoutTheTrailingSeparator) {
    std::filesystem::create_directory(dir / "list");
    for (const char* name : {"b.txt", "A.txt", "c", "B.dat"}) putFile(dir / ("list/" + std::string(name)), "");
    std::filesystem::create_directory(dir / "list/sub");
    const std::vector<std::string> expected = {".", "..", "A.txt", "B.dat", "b.txt", "c", "sub"};
    EXPECT_EQ(listing(dir / "list"), expected);
    EXPECT_EQ(listing(dir / "list\\"), expected);
    EXPECT_EQ(listing(dir / "list/"), expected);
    EXPECT_EQ(listing(dir / "LIST"), expected);
    EXPECT_EQ(listing(dir / "missing"), std::vector<std::string>{"(no listing)"});
    EXPECT_EQ(cmd_ReadDir(rs(dir / "list/c")), 0);  // a file is no folder

    std::int32_t d = cmd_ReadDir(rs(dir / "list"));
    while (!text(cmd_NextFile(d)).empty()) {
    }
    EXPECT_EQ(text(cmd_NextFile(d)), "");  // exhausted, and stays so
    EXPECT_EQ(text(cmd_NextFile(d)), "");
    cmd_CloseDir(d);
    cmd_CloseDir(d);  // unknown handles are ignored
    cmd_CloseDir(0);
    for (std::int32_t bad : {d, 0, 12345})
        EXPECT_EQ(errorOf([&] { releaseString(cmd_NextFile(bad)); }), "Directory does not exist") << bad;
}

TEST_F(FolderCommands, NamesInAnyCaseWithBackslashes) {
    std::filesystem::create_directories("Data/Sub");
    putFile("Data/Sub/File.TXT", "hello\r\n");
    std::int32_t f = cmd_ReadFile(rs("data\\SUB\\file.txt"));
    ASSERT_NE(f, 0);
    EXPECT_EQ(text(cmd_ReadLine(f)), "hello");
    cmd_CloseFile(f);
    EXPECT_EQ(cmd_FileType(rs("DATA\\sub\\FILE.txt")), 1);
    EXPECT_EQ(cmd_FileType(rs("data\\sub\\")), 2);
    EXPECT_EQ(cmd_FileSize(rs("data\\sub\\file.txt")), 7);

    // A new file goes into the folder that was found, under the name given.
    f = cmd_WriteFile(rs("DATA\\New.bin"));
    ASSERT_NE(f, 0);
    cmd_CloseFile(f);
    EXPECT_TRUE(std::filesystem::exists("Data/New.bin"));

    cmd_CopyFile(rs("data\\sub\\file.txt"), rs("DATA\\copy.txt"));
    EXPECT_EQ(fileBytes("Data/copy.txt"), "hello\r\n");
    cmd_DeleteFile(rs("data\\COPY.TXT"));
    EXPECT_FALSE(std::filesystem::exists("Data/copy.txt"));

    const std::string top = text(cmd_CurrentDir());
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.back(), '/');
    cmd_ChangeDir(rs("data\\SUB"));
    const std::string inner = text(cmd_CurrentDir());
    EXPECT_EQ(inner, top + "Data/Sub/");
    cmd_ChangeDir(rs("..\\.."));
    EXPECT_EQ(text(cmd_CurrentDir()), top);
    cmd_ChangeDir(rs("no such folder"));  // ignored
    EXPECT_EQ(text(cmd_CurrentDir()), top);
}

TEST_F(FolderCommands, CreatingAndDeletingFoldersAndFiles) {
    cmd_CreateDir(rs("made"));
    EXPECT_EQ(cmd_FileType(rs("made")), 2);
    cmd_CreateDir(rs("made"));             // exists already: ignored
    cmd_CreateDir(rs("a\\b\\c"));          // one level only: ignored
    EXPECT_EQ(cmd_FileType(rs("a")), 0);
    putFile("made/inside", "x");
    cmd_DeleteDir(rs("MADE"));             // not empty: ignored
    EXPECT_EQ(cmd_FileType(rs("made")), 2);
    cmd_DeleteFile(rs("made"));            // a folder is not deleted as a file
    EXPECT_EQ(cmd_FileType(rs("made")), 2);
    cmd_DeleteFile(rs("made\\INSIDE"));
    EXPECT_EQ(cmd_FileType(rs("made/inside")), 0);
    cmd_DeleteFile(rs("made\\inside"));    // missing: ignored
    cmd_DeleteDir(rs("made"));
    EXPECT_EQ(cmd_FileType(rs("made")), 0);
}

TEST_F(FolderCommands, CopyFileReplacesTheTargetWholeOrNotAtAll) {
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 253);
    putFile("big", big);
    putFile("target", "old target");
    cmd_CopyFile(rs("big"), rs("target"));
    EXPECT_EQ(fileBytes("target"), big);

    putFile("target", "old target");
    cmd_CopyFile(rs("missing"), rs("target"));
    EXPECT_EQ(fileBytes("target"), "old target");
    std::filesystem::create_directory("folder");
    cmd_CopyFile(rs("folder"), rs("target"));  // a folder is no file
    EXPECT_EQ(fileBytes("target"), "old target");
    cmd_CopyFile(rs("big"), rs("folder"));  // nor a file's target
    EXPECT_EQ(cmd_FileType(rs("folder")), 2);
    cmd_CopyFile(rs("big"), rs("no such folder\\x"));
    cmd_CopyFile(rs("target"), rs("target"));  // onto itself: unchanged
    EXPECT_EQ(fileBytes("target"), "old target");

    // No temporary is left behind by any of it.
    EXPECT_EQ(listing("."), (std::vector<std::string>{".", "..", "big", "folder", "target"}));
}

TEST_F(FileCommands, DestructionClosesWhatIsStillOpen) {
    std::int32_t w = open(cmd_WriteFile, "left open");
    cmd_WriteLine(w, rs("buffered"));
    open(cmd_WriteFile, "second");
    std::int32_t d = cmd_ReadDir(rs(dir.path()));
    ASSERT_NE(d, 0);
    EXPECT_EQ(openFileCount(), 2u);
    EXPECT_EQ(fileSystemService().openListings(), 1u);

    fileSystemLibrary.destroy();
    EXPECT_EQ(openFileCount(), 0u);
    EXPECT_EQ(liveStreamCount(), 0u);
    EXPECT_EQ(fileBytes(dir / "left open"), "buffered\r\n");
    ASSERT_TRUE(fileSystemLibrary.create());
    EXPECT_EQ(fileSystemService().openListings(), 0u);
    EXPECT_EQ(errorOf([&] { releaseString(cmd_NextFile(d)); }), "Directory does not exist");
}

}  // namespace
}  // namespace trelm
