/*
 * Tests GetPrivateProfileStringA and WritePrivateProfileStringA against real files in a temporary
 * folder made for each test, and also the ProfileCache behind them and the language-id lookup.
 * Reads fill a caller's buffer with a value, a fallback, or a NUL-separated list of sections or
 * keys, and each case checks that nothing is written past the given size. Writes change only the
 * lines they touch and keep the file's line endings, links, permissions and name spellings. They
 * leave the file as it was when nothing changes or the write fails. The cache must read a file
 * again when its size, times or inode change.
 */
#include "platform/compat/kernel32.hpp"
#include "platform/compat/profile_cache.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace trelm {
namespace {

namespace fs = std::filesystem;

// CRLF line ends, a quoted value with blanks outside the quotes, an empty value and a blank line.
// The cases below depend on these exact bytes.
const std::string kFixture =
    "; Settings\r\n"
    "[General]\r\n"
    "Width=800\r\n"
    "Name=  \"Ana Paula\"  \r\n"
    "Empty=\r\n"
    "\r\n"
    "[Lang1]\r\n"
    "1=Jogar\r\n";

class ProfileStrings : public testing::Test {
protected:
    void SetUp() override {
        // The counter gives each test in the process its own folder, so one test's leftovers never
        // reach the next.
        static int serial = 0;
        root = fs::temp_directory_path() /
               ("trelm-profile-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::create_directories(root);
        file = (root / "mirk.ini").string();
        put(file, kFixture);
    }
    void TearDown() override { fs::remove_all(root); }

    static void put(const std::string& path, const std::string& bytes) {
        // Binary and truncating, so the file holds exactly these bytes and nothing of what was
        // there before.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
        return names;
    }
    // A time long past, so that what changes it afterwards is seen.
    static void age(const std::string& path) {
        const timespec times[2] = {{1000000000, 5}, {1000000000, 5}};
        // An ASSERT in a helper returns only from the helper; the test goes on after a failure
        // here.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    static struct stat statOf(const std::string& path) {
        // The result of stat is ignored: a path that cannot be stated gives an all-zero struct.
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st;
    }

    std::string read(const char* section, const char* key, const char* fallback = "Null") {
        char buffer[256];
        // The returned count, not a NUL search, sets the string's length; a key that is not there
        // reads as "Null".
        const std::uint32_t n = GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, file.c_str());
        return std::string(buffer, n);
    }

    fs::path root;
    std::string file;
};

TEST_F(ProfileStrings, ReadsValuesIntoTheBuffer) {
    const struct {
        const char* section;
        const char* key;
        const char* fallback;
        std::uint32_t size;
        std::string text;  // the bytes before the NUL
    } cases[] = {
        {"General", "Width", "Null", 255, "800"},
        {"GENERAL", "width", "Null", 255, "800"},
        {"General", "Name", "Null", 255, "Ana Paula"},
        {"General", "Empty", "Null", 255, ""},
        {"General", "Missing", "Null", 255, "Null"},
        {"Missing", "Width", "Null", 255, "Null"},
        {"General", "Missing", "dflt \t ", 255, "dflt"},  // the default loses trailing blanks
        {"General", "Missing", nullptr, 255, ""},
        {"General", "Width", "Null", 3, "80"},  // cut to size - 1
        {"General", "Name", "Null", 4, "Ana"},
        {"General", "Missing", "Null", 2, "N"},
        {"General", "Width", "Null", 1, ""},
    };
    for (const auto& c : cases) {
        char buffer[300];
        // Filling with 0x7f first makes any byte written past the given size show up in the loop
        // below.
        std::memset(buffer, 0x7f, sizeof buffer);
        const std::uint32_t n = GetPrivateProfileStringA(c.section, c.key, c.fallback, buffer, c.size, file.c_str());
        EXPECT_EQ(n, c.text.size()) << c.section << "/" << c.key << " size " << c.size;
        EXPECT_EQ(std::string(buffer, n), c.text) << c.section << "/" << c.key;
        // With size 3, "800" becomes "80" and n is 2, so buffer[2] must hold the NUL. With size 1
        // only the NUL fits and n is 0.
        EXPECT_EQ(buffer[n], '\0') << c.section << "/" << c.key;
        for (std::size_t i = c.size; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x7f) << "written past the size: " << c.section << "/" << c.key;
    }
    char untouched = 0x7f;
    // A size of zero writes nothing at all, not even a NUL, and returns 0.
    EXPECT_EQ(GetPrivateProfileStringA("General", "Width", "", &untouched, 0, file.c_str()), 0u);
    EXPECT_EQ(untouched, 0x7f);
    EXPECT_EQ(GetPrivateProfileStringA("General", "Width", "", nullptr, 10, file.c_str()), 0u);

    // A file that is not there reads as empty.
    char buffer[16];
    const std::string missing = (root / "none.ini").string();
    // The result is the fallback's length, 4 for "Null", because no file means no key.
    EXPECT_EQ(GetPrivateProfileStringA("General", "Width", "Null", buffer, 16, missing.c_str()), 4u);
    EXPECT_STREQ(buffer, "Null");
}

TEST_F(ProfileStrings, ListsSectionsAndKeys) {
    const struct {
        const char* section;
        std::uint32_t size;
        std::string bytes;  // what the buffer holds, closing NULs included
        std::uint32_t result;
    } cases[] = {
        {nullptr, 64, "General\0Lang1\0\0"s, 14},
        {"general", 64, "Width\0Name\0Empty\0\0"s, 17},
        {"Lang1", 64, "1\0\0"s, 2},
        {"Missing", 64, "\0\0"s, 0},
        {nullptr, 15, "General\0Lang1\0\0"s, 14},  // just fits
        {nullptr, 14, "General\0Lang\0\0"s, 12},   // the last name cut, two NULs, size - 2
        {nullptr, 10, "General\0\0\0"s, 8},
        {nullptr, 5, "Gen\0\0"s, 3},
        {nullptr, 2, "\0\0"s, 0},
        {nullptr, 1, "\0"s, 0},
    };
    for (const auto& c : cases) {
        char buffer[80];
        std::memset(buffer, 0x7f, sizeof buffer);
        const std::uint32_t n = GetPrivateProfileStringA(c.section, nullptr, "Null", buffer, c.size, file.c_str());
        const char* what = c.section ? c.section : "(sections)";
        EXPECT_EQ(n, c.result) << what << " size " << c.size;
        // Only the expected bytes are compared. Bytes between them and the size may be anything,
        // but bytes past the size are checked below.
        EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes) << what << " size " << c.size;
        for (std::size_t i = c.size; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x7f) << "written past the size: " << what << " size " << c.size;
    }
}

TEST_F(ProfileStrings, WritesChangeOnlyTheirLines) {
    // LF line ends, blanks around '=', a comment line and a line before any section. Each must
    // come through every write as it was.
    const std::string lf = "# not a comment here, a line before the sections\n"
                           "[General]\n"
                           "; width of the window\n"
                           "Width = 800\n"
                           "Height=600\n"
                           "\n"
                           "[Player]\n"
                           "Name=Ana\n";
    put(file, lf);
    const struct {
        const char* section;
        const char* key;
        const char* value;
        std::int32_t result;
        std::string after;
    } steps[] = {
        {"general", "WIDTH", "1024", 1, "# not a comment here, a line before the sections\n[General]\n"
                                         "; width of the window\nWidth = 1024\nHeight=600\n\n[Player]\nName=Ana\n"},
        {"General", "Bpp", "32", 1, "# not a comment here, a line before the sections\n[General]\n"
                                     "; width of the window\nWidth = 1024\nHeight=600\nBpp=32\n\n[Player]\nName=Ana\n"},
        {"Scene 1", "Name", "Park", 1, "# not a comment here, a line before the sections\n[General]\n"
                                        "; width of the window\nWidth = 1024\nHeight=600\nBpp=32\n\n[Player]\n"
                                        "Name=Ana\n[Scene 1]\nName=Park\n"},
        {"General", "Height", nullptr, 1, "# not a comment here, a line before the sections\n[General]\n"
                                           "; width of the window\nWidth = 1024\nBpp=32\n\n[Player]\n"
                                           "Name=Ana\n[Scene 1]\nName=Park\n"},
        {"player", nullptr, nullptr, 1, "# not a comment here, a line before the sections\n[General]\n"
                                         "; width of the window\nWidth = 1024\nBpp=32\n\n[Scene 1]\nName=Park\n"},
        // Refused or meaningless: nothing changes.
        {nullptr, "Width", "1", 0, "# not a comment here, a line before the sections\n[General]\n"
                                   "; width of the window\nWidth = 1024\nBpp=32\n\n[Scene 1]\nName=Park\n"},
        {"General", "Width", "1\r\n[X]", 0, "# not a comment here, a line before the sections\n[General]\n"
                                             "; width of the window\nWidth = 1024\nBpp=32\n\n[Scene 1]\nName=Park\n"},
    };
    // Each step builds on the file the step before left. Sections and keys match without regard to
    // case, and the file keeps its own spelling ("WIDTH" rewrites "Width = 800" as "Width =
    // 1024"). A new key goes after the section's last key, before the blank line. A new section is
    // added at the end with the file's own LF ends. A null value removes the key, and a null key
    // removes the whole section. A null section, or a value holding a line break, is refused with
    // 0.
    for (const auto& s : steps) {
        EXPECT_EQ(WritePrivateProfileStringA(s.section, s.key, s.value, file.c_str()), s.result)
            << (s.section ? s.section : "null") << "/" << (s.key ? s.key : "null");
        EXPECT_EQ(contents(file), s.after) << (s.section ? s.section : "null") << "/" << (s.key ? s.key : "null");
    }
    EXPECT_EQ(read("General", "Width"), "1024");
    EXPECT_EQ(read("Scene 1", "name"), "Park");
    // The [Player] section was removed, so its key reads as the fallback.
    EXPECT_EQ(read("Player", "Name"), "Null");
}

TEST_F(ProfileStrings, AWriteCreatesTheFile) {
    const std::string fresh = (root / "new.ini").string();
    ASSERT_EQ(WritePrivateProfileStringA("General", "Width", "640", fresh.c_str()), 1);
    // A file the write creates uses CRLF line ends.
    EXPECT_EQ(contents(fresh), "[General]\r\nWidth=640\r\n");
    // Deleting from a file that does not exist creates nothing.
    const std::string other = (root / "other.ini").string();
    EXPECT_EQ(WritePrivateProfileStringA("General", "Width", nullptr, other.c_str()), 1);
    EXPECT_EQ(WritePrivateProfileStringA("General", nullptr, nullptr, other.c_str()), 1);
    // Both deletes report success even though there was nothing to delete.
    EXPECT_FALSE(fs::exists(other));
    // A folder that does not exist is not made.
    const std::string deep = (root / "no" / "such.ini").string();
    EXPECT_EQ(WritePrivateProfileStringA("General", "Width", "1", deep.c_str()), 0);
}

TEST_F(ProfileStrings, AWriteThatChangesNothingLeavesTheFileAlone) {
    age(file);
    const struct stat before = statOf(file);
    // The same value in another letter case, a key that is not there and a section that is not
    // there: none of these changes the text.
    EXPECT_EQ(WritePrivateProfileStringA("general", "width", "800", file.c_str()), 1);
    EXPECT_EQ(WritePrivateProfileStringA("General", "Nothing", nullptr, file.c_str()), 1);
    EXPECT_EQ(WritePrivateProfileStringA("Nothing", nullptr, nullptr, file.c_str()), 1);
    const struct stat after = statOf(file);
    // The same inode and modification time show that the file was neither rewritten nor replaced.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(contents(file), kFixture);
}

// A write cut short (here: the file size limit is reached half-way) leaves the
// old file whole and no temporary behind.
TEST_F(ProfileStrings, AFailedWriteLeavesTheOldFile) {
    // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Twenty bytes over the fixture leave no room for a 1000-byte value, so the write of the new
    // contents is cut short.
    small.rlim_cur = kFixture.size() + 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(1000, 'x');
    const std::int32_t result = WritePrivateProfileStringA("General", "Big", big.c_str(), file.c_str());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(contents(file), kFixture);
    // The only entry is the old file; a partial or temporary file would show up here.
    EXPECT_EQ(entries(), std::vector<std::string>{"mirk.ini"});
    EXPECT_EQ(read("General", "Big"), "Null");
    EXPECT_EQ(read("General", "Width"), "800");
}

TEST_F(ProfileStrings, WhatCannotBeReadIsNotReplaced) {
    const std::string folder = (root / "folder.ini").string();
    fs::create_directory(folder);
    // A folder at the path cannot be read as a profile, so the write fails and the folder stays.
    EXPECT_EQ(WritePrivateProfileStringA("General", "Width", "1", folder.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(folder));

    // A FIFO neither blocks a read nor is replaced by a write.
    const std::string fifo = (root / "fifo.ini").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    char buffer[8];
    // Opening a FIFO to read normally waits for a writer. Here the read must come back at once
    // with the fallback, 4 for "Null".
    EXPECT_EQ(GetPrivateProfileStringA("General", "Width", "Null", buffer, 8, fifo.c_str()), 4u);
    EXPECT_EQ(WritePrivateProfileStringA("General", "Width", "1", fifo.c_str()), 0);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(ProfileStrings, KeepsLinksPermissionsAndNames) {
    ::chmod(file.c_str(), 0640);
    const fs::path link = root / "link.ini";
    fs::create_symlink("mirk.ini", link);
    // The write goes through the link to mirk.ini and leaves link.ini a link rather than a file
    // put in its place.
    ASSERT_EQ(WritePrivateProfileStringA("General", "Width", "1", link.c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read("General", "Width"), "1");
    // The mode set before the write survives it.
    EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);

    // Names as programs for the original platform write them.
    fs::create_directory(root / "Data");
    put((root / "Data" / "Lang.ini").string(), "[General]\nMsgCount=3\n");
    const fs::path saved = fs::current_path();
    // Nothing between here and the restore is an ASSERT, so the working directory is always put
    // back.
    fs::current_path(root);
    char buffer[8];
    const std::uint32_t n = GetPrivateProfileStringA("General", "MsgCount", "Null", buffer, 8, "data\\LANG.INI");
    EXPECT_EQ(WritePrivateProfileStringA("General", "LangCount", "2", ".\\DATA\\lang.ini"), 1);
    fs::current_path(saved);
    EXPECT_EQ(std::string(buffer, n), "3");
    EXPECT_EQ(contents((root / "Data" / "Lang.ini").string()), "[General]\nMsgCount=3\nLangCount=2\n");
    // Three entries: mirk.ini, link.ini and Data. No second spelling of Data or Lang.ini is made.
    EXPECT_EQ(entries().size(), 3u);  // mirk.ini, link.ini, Data: no second spelling made
}

// Another program rewrites the file between reads, in place and at the same
// size, possibly within one tick of the file system's clock.
TEST_F(ProfileStrings, ChangesByOthersAreSeen) {
    // Each value from 100 to 149 has three digits, so every rewrite has the same size. Only a
    // change check finer than size and modification time to the tick catches each one.
    for (int i = 0; i < 50; ++i) {
        const std::string value = std::to_string(100 + i);
        put(file, "[General]\r\nWidth=" + value + "\r\n");
        ASSERT_EQ(read("General", "Width"), value) << i;
    }
}

// With the recent-change window closed, only the file's identity tells a
// change: size, times, inode.
TEST(ProfileCache, AFileIsReadAgainWhenItChanges) {
    const fs::path root = fs::temp_directory_path() / ("trelm-cache-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string path = (root / "a.ini").string();
    std::ofstream(path, std::ios::binary) << "[s]\nk=1\n";
    // A zero window means no change counts as recent, so only the file's size, times and inode
    // decide whether it is read again.
    ProfileCache cache(std::chrono::nanoseconds(0));

    ASSERT_EQ(cache.read(path).state, ProfileCache::State::Loaded);
    const IniDocument* first = &cache.read(path).document;
    EXPECT_EQ(first->value("s", "k"), std::optional<std::string_view>("1"));
    // The same address shows the document was served from memory rather than parsed again.
    EXPECT_EQ(&cache.read(path).document, first);  // from memory

    // Same size, and the old modification time put back: the change time
    // tells, once the file system's clock has moved on.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The pause lets the clock move on, so the change time that utimensat sets below differs from
    // the old one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "[s]\nk=2\n";
    // Access and modification times are put back as they were. Size and inode are also unchanged,
    // so only the change time differs.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    EXPECT_EQ(cache.read(path).document.value("s", "k"), std::optional<std::string_view>("2"));

    // Replaced by another file.
    std::ofstream((root / "b.ini").string(), std::ios::binary) << "[s]\nk=3\n";
    // The rename puts a file with another inode at the same path.
    fs::rename(root / "b.ini", path);
    EXPECT_EQ(cache.read(path).document.value("s", "k"), std::optional<std::string_view>("3"));

    fs::remove(path);
    EXPECT_EQ(cache.read(path).state, ProfileCache::State::Missing);
    // A missing file reads as a document with no sections.
    EXPECT_TRUE(cache.read(path).document.sectionNames().empty());
    fs::remove_all(root);
}

TEST(LanguageId, FromTheLocaleName) {
    const struct {
        const char* locale;
        std::uint16_t id;
    } cases[] = {
        {"pt_BR.UTF-8", 0x0416}, {"pt_PT", 0x0816},     {"pt", 0x0416},         {"pt_AO.utf8", 0x0416},
        {"en_US", 0x0409},       {"en_GB.UTF-8", 0x0809}, {"es_ES", 0x0C0A},     {"es_MX", 0x080A},
        {"es", 0x0C0A},          {"fr_FR", 0x040C},     {"fr_CA", 0x0C0C},      {"de_DE@euro", 0x0407},
        {"de_AT", 0x0C07},       {"it_IT", 0x0410},     {"nl_NL", 0x0413},      {"ja_JP.eucJP", 0x0411},
        {"zh_CN.GB18030", 0x0804}, {"zh_TW", 0x0404},   {"ru_RU", 0x0419},      {"pl_PL", 0x0415},
        {"sv_SE", 0x041D},       {"PT_br", 0x0416},     {"C", 0x0409},          {"C.UTF-8", 0x0409},
        {"POSIX", 0x0409},       {"", 0x0409},          {"xx_YY", 0x0409},
    };
    // Case, an encoding after '.' and a modifier after '@' do not change the id ("PT_br" and
    // "pt_BR.UTF-8" both give 0x0416). A language alone or with an unlisted region gets that
    // language's first id, and C, POSIX, empty and unknown locales get 0x0409.
    for (const auto& c : cases) EXPECT_EQ(languageIdForLocale(c.locale), c.id) << c.locale;
}

TEST(LanguageId, FromTheEnvironmentInOrder) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    // Saved in the order of values[] below, so the same index names the same variable in both.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        std::uint32_t id;
    } cases[] = {
        {"pt_BR.UTF-8", "de_DE", "fr_FR", 0x0416},
        {nullptr, "de_DE", "fr_FR", 0x0407},
        {"", "", "fr_FR", 0x040C},
        {nullptr, nullptr, "en_GB", 0x0809},
        {nullptr, nullptr, nullptr, 0x0409},
    };
    // Each case sets or unsets all three variables, so nothing carries over from the case before.
    for (const auto& c : cases) {
        const char* values[] = {c.all, c.messages, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) ::setenv(saved[static_cast<std::size_t>(i)].name, values[i], 1);
            else ::unsetenv(saved[static_cast<std::size_t>(i)].name);
        }
        EXPECT_EQ(GetUserDefaultLangID(), c.id) << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
    }
    // The loop above uses no ASSERT, so this always runs and gives the process its old environment
    // back.
    for (const Saved& s : saved) {
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);
        else ::unsetenv(s.name);
    }
}

}  // namespace
}  // namespace trelm
