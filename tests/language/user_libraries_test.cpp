/*
 * Tests how libraries named in an import table get bound. Built-in library names resolve
 * regardless of case, other names are searched as shared libraries under $trelmpath, and anything
 * unresolved gets a stub that raises a runtime error when called. ImportTable writes the byte
 * layout that kxLoadLibs reads. The fixture points trelmpath at the test build and restores the
 * variable and library state afterwards. Other tests cover the candidate file names for a library,
 * the ring of C text buffers, and CallDLL's bank passing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/banks.hpp"
#include "commands/call_dll.hpp"
#include "language/language_test_support.hpp"
#include "language/runtime_string.hpp"
#include "language/user_libraries.hpp"
#include "platform/shared_libraries.hpp"
#include "test_paths.hpp"

namespace trelm {
namespace {

// Writes an import table as a compiler lays it out.
class ImportTable {
public:
    // The layout is each library's NUL-terminated name, followed by entries of a NUL-terminated
    // function name plus the raw bytes of a slot pointer. An extra NUL closes one library before
    // the next begins.
    ImportTable& library(const std::string& name) {
        if (open_) bytes_ += '\0';
        bytes_ += name;
        bytes_ += '\0';
        open_ = true;
        return *this;
    }
    ImportTable& function(const std::string& name, void** slot) {
        bytes_ += name;
        bytes_ += '\0';
        // The slot's address is stored in native byte order, so the loader can write the resolved
        // function pointer back into the caller's variable.
        bytes_.append(reinterpret_cast<const char*>(&slot), sizeof slot);
        return *this;
    }
    const char* finish() {
        if (open_) bytes_ += '\0';
        bytes_ += '\0';
        open_ = false;
        // The returned pointer refers to bytes_, so the table must outlive the kxLoadLibs call and
        // stay unchanged until then. The data contains NULs, so its C-string length means nothing.
        return bytes_.c_str();
    }

private:
    std::string bytes_;
    bool open_ = false;
};

class UserLibraries : public test::LanguageSupport {
protected:
    void SetUp() override {
        LanguageSupport::SetUp();
        const char* old = std::getenv("trelmpath");
        // An unset variable is remembered as empty, and TearDown then unsets it. A variable that
        // was set but empty therefore comes back unset.
        saved_ = old ? old : "";
        setenv("trelmpath", (test::binaryDir() + "/tests").c_str(), 1);
    }
    void TearDown() override {
        // The loaded user libraries and CallDLL's libraries are dropped before the environment is
        // restored, so the next test searches afresh.
        userLibrariesLibrary.destroy();
        forgetCallDllLibraries();
        if (saved_.empty()) unsetenv("trelmpath");
        else setenv("trelmpath", saved_.c_str(), 1);
        LanguageSupport::TearDown();
    }
    std::string saved_;
};

TEST_F(UserLibraries, BindsBuiltInAndSharedLibrariesAndStubsTheRest) {
    using Add = std::int32_t (*)(std::int32_t, std::int32_t);
    void* profile = nullptr;
    Add add = nullptr;
    void* missingFunction = nullptr;
    void* missingLibrary = nullptr;
    ImportTable table;
    table.library("KERNEL32.DLL").function("getprivateprofilestringa", &profile);
    table.library("trelmtestlib.dll")
        .function("TestAdd", reinterpret_cast<void**>(&add))
        .function("NoSuchFunction", &missingFunction);
    table.library("nosuchlibrary.dll").function("Anything", &missingLibrary);
    kxLoadLibs(table.finish());

    EXPECT_NE(profile, nullptr);  // names of built-in libraries ignore case
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    ASSERT_NE(missingFunction, nullptr);
    ASSERT_NE(missingLibrary, nullptr);
    // Both stubs are non-null, so a call reports an error instead of jumping to null. A missing
    // function in a found library and a missing library give different messages.
    EXPECT_EQ(test::errorOf([&] { reinterpret_cast<void (*)()>(missingFunction)(); }),
              "User lib function not found");
    EXPECT_EQ(test::errorOf([&] { reinterpret_cast<void (*)()>(missingLibrary)(); }),
              "User lib not found");
}

// The test library is found only under $trelmpath/userlibs. With the variable unset, its slot gets
// the missing-library stub.
TEST_F(UserLibraries, WithoutTrelmPathTheUserLibsFolderIsNotSearched) {
    unsetenv("trelmpath");
    void* add = nullptr;
    ImportTable table;
    table.library("trelmtestlib.dll").function("TestAdd", &add);
    kxLoadLibs(table.finish());
    EXPECT_EQ(test::errorOf([&] { reinterpret_cast<void (*)()>(add)(); }), "User lib not found");
}

// A name ending in .dll, in any case, also tries the .so form and a lib-prefixed .so in the same
// directory. A name already ending in .so is tried only as is. A name without an extension tries
// itself and a lib-prefixed form.
TEST(LibraryNames, CandidatesForNamesOfTheOriginalPlatform) {
    const struct {
        const char* name;
        std::vector<std::string> files;
    } cases[] = {
        {"vardx7.dll", {"vardx7.dll", "vardx7.so", "libvardx7.so"}},
        {"Helper.DLL", {"Helper.DLL", "Helper.so", "libHelper.so"}},
        {"libz.so", {"libz.so"}},
        {"sub/tool.dll", {"sub/tool.dll", "sub/tool.so", "sub/libtool.so"}},
        {"plain", {"plain", "libplain"}},
    };
    for (const auto& c : cases) EXPECT_EQ(libraryFileCandidates(c.name), c.files) << c.name;
}

// kxStrToCStr releases its argument and copies the text into one of 256 rotating buffers. A
// returned pointer therefore stays valid through 255 further conversions, and the next conversion
// after that reuses its buffer.
TEST_F(UserLibraries, TextConversionsUseARingOf256Buffers) {
    const char* first = kxStrToCStr(newString("first"));
    EXPECT_STREQ(first, "first");
    const int before = liveStringCount();
    std::vector<const char*> texts;
    for (int i = 0; i < 255; ++i) texts.push_back(kxStrToCStr(newString(std::to_string(i))));
    EXPECT_EQ(liveStringCount(), before);  // each argument was released
    EXPECT_STREQ(first, "first");          // still valid after 255 more
    const char* again = kxStrToCStr(newString("xy"));
    EXPECT_EQ(again, first);  // the 257th reuses the first buffer
    EXPECT_STREQ(again, "xy");
    EXPECT_STREQ(kxStrToCStr(nullptr), "");
    RuntimeString* back = kxCStrToStr("back");
    EXPECT_EQ(takeString(back), "back");
}

class CallDll : public UserLibraries {
protected:
    void SetUp() override {
        UserLibraries::SetUp();
        if (bankLibrary.create) bankLibrary.create();
    }
    void TearDown() override {
        bankLibrary.destroy();
        UserLibraries::TearDown();
    }
    static std::int32_t call(const char* dll, const char* function, std::int32_t in = 0, std::int32_t out = 0) {
        // Both names are passed as new strings, and cmd_CallDLL must release them, as checked at
        // the end of the test.
        return cmd_CallDLL(newString(dll), newString(function), in, out);
    }
};

TEST_F(CallDll, PassesBanksAndReportsMissingNamesAsZero) {
    const std::string lib = test::binaryDir() + "/tests/userlibs/libtrelmtestlib.so";
    EXPECT_EQ(call(lib.c_str(), "TestBanks"), 16);  // four zeros
    std::int32_t in = cmd_CreateBank(3);
    std::int32_t out = cmd_CreateBank(8);
    for (int i = 0; i < 3; ++i) cmd_PokeByte(in, i, 100 + i);
    // The in-bank bytes 100, 101 and 102 sum to 303, which is written into the out-bank. With all
    // four arguments non-zero, TestBanks returns 1|2|4|8|16 = 31.
    EXPECT_EQ(call(lib.c_str(), "TestBanks", in, out), 31);
    EXPECT_EQ(cmd_PeekInt(out, 0), 303);
    // A missing function or library returns 0 instead of raising, unlike a nonexistent bank
    // handle.
    EXPECT_EQ(call(lib.c_str(), "NoSuchFunction", in, out), 0);
    EXPECT_EQ(call("nosuchlibrary.dll", "TestBanks"), 0);
    EXPECT_EQ(test::errorOf([&] { call(lib.c_str(), "TestBanks", 12345); }), "kxBank does not exist");
    const int strings = liveStringCount();
    call(lib.c_str(), "TestBanks");
    EXPECT_EQ(liveStringCount(), strings);  // both names released
}

}  // namespace
}  // namespace trelm
