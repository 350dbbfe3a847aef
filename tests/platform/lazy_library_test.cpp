// Libraries opened on first use: the table is filled once, its functions are
// the library's own; a library that cannot be opened, or lacks a function,
// fails the table for good and is said once.
#include "platform/lazy_library.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace trelm {
namespace {

#define TEST_ZLIB_FUNCTIONS(F) \
    F(0, zlibVersion)          \
    F(0, crc32)

struct ZlibApi {
    TEST_ZLIB_FUNCTIONS(TRELM_LAZY_MEMBER)
};

ZlibApi table;
int binds = 0;

bool bindZlib(LazyLibrary& library) {
    ++binds;
    return TEST_ZLIB_FUNCTIONS(TRELM_LAZY_BIND) true;
}

bool bindMissingFunction(LazyLibrary& library) {
    ++binds;
    int (*missing)() = nullptr;
    return library.bind(missing, 0, "trelm_no_such_function");
}

TEST(LazyLibrary, LoadsOnceAndFailsForGoodSayingWhyOnce) {
    const struct Case {
        const char* name;
        const char* soname;
        bool (*bind)(LazyLibrary&);
        bool loads;
        int binds;
        std::string said;
    } cases[] = {
        {"present", "libz.so.1", bindZlib, true, 1, ""},
        {"missing library", "libtrelm-no-such-library.so.1", bindZlib, false, 0,
         "Tests cannot run: libtrelm-no-such-library.so.1 could not be loaded.\n"},
        {"missing function", "libz.so.1", bindMissingFunction, false, 1,
         "Tests cannot run: libz.so.1 has no function trelm_no_such_function.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        binds = 0;
        LazyLibrary library("Tests cannot run", {c.soname});
        testing::internal::CaptureStderr();
        const bool first = library.load(c.bind), second = library.load(c.bind);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(first, c.loads);
        EXPECT_EQ(second, c.loads);
        EXPECT_EQ(binds, c.binds);
    }
    // The table's functions are the library's own.
    ASSERT_NE(table.crc32, nullptr);
    const unsigned char bytes[] = "123456789";
    EXPECT_EQ(table.crc32(0, bytes, 9), 0xCBF43926u);
    EXPECT_STREQ(table.zlibVersion(), zlibVersion());
}

}  // namespace
}  // namespace trelm
