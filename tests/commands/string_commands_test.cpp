/*
 * Tests the string commands one at a time: cutting and repeating, Replace, Instr, case and
 * trimming, conversions between numbers and text, the date and time formats, and the argument
 * errors. Each call is given fresh strings from s, and its result goes to takeString. The fixture
 * records the live string count in SetUp and checks it again in TearDown, so a leaked or doubly
 * released string fails the test that caused it. The error cases run once with debug off and once
 * with it on, and each case checks the live count on its own.
 */
#include "commands/string_commands.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "core/run_state.hpp"
#include "core/runtime_error.hpp"
#include "language/runtime_string.hpp"

using namespace std::string_literals;

namespace trelm {
namespace {

// The command consumes the string made here, so the test never releases it itself.
RuntimeString* s(std::string_view bytes) { return newString(bytes); }

// Every command consumes its arguments and hands out one new string, so a
// call leaves the live count where it was once the result is taken.
class StringCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { before = liveStringCount(); }
    void TearDown() override { EXPECT_EQ(liveStringCount(), before) << "a string was leaked or released twice"; }
    // Also read in the middle of a test, so a string left over by one error case is reported for
    // that case and not only at the end.
    std::int32_t before = 0;
};

struct TextCase {
    const char* what;
    std::function<RuntimeString*()> call;
    std::string expected;
};

void expectTexts(const std::vector<TextCase>& cases) {
    // The result is taken right after each call, which keeps the live count balanced case by case.
    for (const TextCase& c : cases) EXPECT_EQ(takeString(c.call()), c.expected) << c.what;
}

TEST_F(StringCommandsTest, CutAndRepeat) {
    // Mid is 1-based and a count of -1 means to the end, so Mid("abc", 2, 1) is "b". A start one
    // or two past the end gives "", not an error. LSet pads with spaces on the right and keeps the
    // leftmost characters. RSet pads on the left and keeps the rightmost, so "abcdef" at 3 is
    // "def". A count of zero or below gives "" in String.
    expectTexts({
        {"String ab*3", [] { return cmd_String(s("ab"), 3); }, "ababab"},
        {"String abc*7", [] { return cmd_String(s("abc"), 7); }, "abcabcabcabcabcabcabc"},
        {"String x*1", [] { return cmd_String(s("x"), 1); }, "x"},
        {"String ab*0", [] { return cmd_String(s("ab"), 0); }, ""},
        {"String ab*-1", [] { return cmd_String(s("ab"), -1); }, ""},
        {"String empty*5", [] { return cmd_String(s(""), 5); }, ""},
        {"Left beyond", [] { return cmd_Left(s("abc"), 5); }, "abc"},
        {"Left 2", [] { return cmd_Left(s("abc"), 2); }, "ab"},
        {"Left 0", [] { return cmd_Left(s("abc"), 0); }, ""},
        {"Right 2", [] { return cmd_Right(s("abc"), 2); }, "bc"},
        {"Right beyond", [] { return cmd_Right(s("abc"), 5); }, "abc"},
        {"Right 0", [] { return cmd_Right(s("abc"), 0); }, ""},
        {"Mid past the end", [] { return cmd_Mid(s("abc"), 5, -1); }, ""},
        {"Mid just past the end", [] { return cmd_Mid(s("abc"), 4, -1); }, ""},
        {"Mid 2,1", [] { return cmd_Mid(s("abc"), 2, 1); }, "b"},
        {"Mid 2 to the end", [] { return cmd_Mid(s("abc"), 2, -1); }, "bc"},
        {"Mid count beyond", [] { return cmd_Mid(s("abc"), 1, 10); }, "abc"},
        {"Mid count 0", [] { return cmd_Mid(s("abc"), 3, 0); }, ""},
        {"LSet pads", [] { return cmd_LSet(s("ab"), 4); }, "ab  "},
        {"LSet cuts", [] { return cmd_LSet(s("abcdef"), 3); }, "abc"},
        {"LSet 0", [] { return cmd_LSet(s("ab"), 0); }, ""},
        {"RSet pads", [] { return cmd_RSet(s("ab"), 4); }, "  ab"},
        {"RSet cuts", [] { return cmd_RSet(s("abcdef"), 3); }, "def"},
        {"RSet exact", [] { return cmd_RSet(s("abc"), 3); }, "abc"},
    });
}

// Counts that are not powers of two, so the last copy is a part.
TEST_F(StringCommandsTest, StringRepeatsWholeForLargeCounts) {
    // 65537 copies make 196611 bytes, and every byte is checked against the "abc" cycle, so a
    // partial last copy shows up at its position.
    for (const std::int32_t n : {65537, 1000003}) {
        const std::string r = takeString(cmd_String(s("abc"), n));
        ASSERT_EQ(r.size(), 3u * static_cast<std::size_t>(n));
        bool whole = true;
        for (std::size_t i = 0; i < r.size(); ++i) whole = whole && r[i] == "abc"[i % 3];
        EXPECT_TRUE(whole) << n;
    }
}

TEST_F(StringCommandsTest, Replace) {
    // The search resumes after each replaced match in the original text. So "aaa" with "aa" gives
    // "ba", and "abab" with "ab" replaced by "abab" gives 8 bytes rather than growing again. The
    // match is byte-exact, so NUL bytes and bytes above 127 are matched too.
    expectTexts({
        {"left to right without overlap", [] { return cmd_Replace(s("aaa"), s("aa"), s("b")); }, "ba"},
        {"inserted text is not searched again", [] { return cmd_Replace(s("abab"), s("ab"), s("abab")); },
         "abababab"},
        {"to empty", [] { return cmd_Replace(s("hello"), s("l"), s("")); }, "heo"},
        {"not found", [] { return cmd_Replace(s("abc"), s("x"), s("y")); }, "abc"},
        {"empty from changes nothing", [] { return cmd_Replace(s("abc"), s(""), s("x")); }, "abc"},
        {"case-sensitive", [] { return cmd_Replace(s("aAa"), s("a"), s("-")); }, "-A-"},
        {"bytes above ASCII", [] { return cmd_Replace(s("\xe9t\xe9"), s("\xe9"), s("e")); }, "ete"},
        {"with NUL bytes", [] { return cmd_Replace(s("a\0b"s), s("\0"s), s("+")); }, "a+b"},
    });
}

TEST_F(StringCommandsTest, Instr) {
    // The result is the 1-based position of the match, or 0 if there is none. For example "abcabc"
    // searched for "c" from 4 gives 6. An empty search text is found at from as long as from is at
    // most the length plus one ("abc" from 4 gives 4, from 5 gives 0). INT_MAX gives 0 rather than
    // overflowing.
    const struct {
        const char* text;
        const char* find;
        std::int32_t from;
        std::int32_t expected;
    } cases[] = {
        {"abcabc", "c", 4, 6}, {"abcabc", "c", 1, 3}, {"abc", "bc", 1, 2},   {"abc", "cd", 1, 0},
        {"abc", "c", 3, 3},    {"abc", "c", 4, 0},    {"abc", "abcd", 1, 0}, {"aBc", "b", 1, 0},
        {"abc", "", 3, 3},     {"abc", "", 4, 4},     {"abc", "", 5, 0},     {"", "", 1, 1},
        {"", "a", 1, 0},       {"abc", "a", INT_MAX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cmd_Instr(s(c.text), s(c.find), c.from), c.expected)
            << "Instr(\"" << c.text << "\", \"" << c.find << "\", " << c.from << ")";
}

TEST_F(StringCommandsTest, CaseAndTrimTouchOnlyWhatTheySay) {
    // Only ASCII letters change case, so bytes 0xE9 and 0xC9 pass through. Trim strips blanks,
    // control bytes, NUL and DEL from both ends only, and keeps bytes above 127.
    expectTexts({
        {"Upper", [] { return cmd_Upper(s("aBz09\xe9!")); }, "ABZ09\xe9!"},
        {"Lower", [] { return cmd_Lower(s("AbZ09\xc9!")); }, "abz09\xc9!"},
        {"Trim blanks and controls", [] { return cmd_Trim(s("\t x \n")); }, "x"},
        {"Trim DEL and NUL", [] { return cmd_Trim(s("\x7f\0ok \x01"s)); }, "ok"},
        {"Trim keeps inner blanks", [] { return cmd_Trim(s("  a b  ")); }, "a b"},
        {"Trim keeps accented letters", [] { return cmd_Trim(s(" \xe1gua p\xe3o\xe9 ")); }, "\xe1gua p\xe3o\xe9"},
        {"Trim of nothing printable", [] { return cmd_Trim(s(" \t\r\n")); }, ""},
    });
}

TEST_F(StringCommandsTest, CharactersAndNumbers) {
    // Chr keeps the low 8 bits, so 321 = 256 + 65 gives "A" and -1 gives byte 0xFF. Hex always
    // prints 8 uppercase digits and Bin prints 32, both of the two's complement bits, so INT_MIN
    // gives "80000000".
    expectTexts({
        {"Chr 65", [] { return cmd_Chr(65); }, "A"},
        {"Chr 0 is one byte", [] { return cmd_Chr(0); }, "\0"s},
        {"Chr keeps the low 8 bits", [] { return cmd_Chr(321); }, "A"},
        {"Chr -1", [] { return cmd_Chr(-1); }, "\xff"},
        {"Hex 255", [] { return cmd_Hex(255); }, "000000FF"},
        {"Hex -1", [] { return cmd_Hex(-1); }, "FFFFFFFF"},
        {"Hex 0", [] { return cmd_Hex(0); }, "00000000"},
        {"Hex smallest", [] { return cmd_Hex(INT_MIN); }, "80000000"},
        {"Hex 0x0416", [] { return cmd_Hex(0x0416); }, "00000416"},
        {"Bin 5", [] { return cmd_Bin(5); }, std::string(29, '0') + "101"},
        {"Bin -1", [] { return cmd_Bin(-1); }, std::string(32, '1')},
        {"Bin smallest", [] { return cmd_Bin(INT_MIN); }, "1" + std::string(31, '0')},
    });
    const struct {
        std::string text;
        std::int32_t asc, len;
    } cases[] = {{"", -1, 0}, {"A", 65, 1}, {"\xff", 255, 1}, {"\0ab"s, 0, 3}, {"hello", 104, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(cmd_Asc(s(c.text)), c.asc) << c.text;
        EXPECT_EQ(cmd_Len(s(c.text)), c.len) << c.text;
    }
}

TEST_F(StringCommandsTest, DateAndTimeFormats) {
    // The value depends on the clock, so only the shape is checked: a two-digit day, an English
    // month abbreviation and a four-digit year.
    const std::string date = takeString(cmd_CurrentDate());
    EXPECT_TRUE(std::regex_match(date, std::regex("[0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                  "[0-9]{4}")))
        << date;
    const std::string time = takeString(cmd_CurrentTime());
    EXPECT_TRUE(std::regex_match(time, std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-6][0-9]"))) << time;
}

// The argument checks hold in every mode, and the arguments are released
// before the error leaves the command.
TEST_F(StringCommandsTest, BadSizesAndPositionsAreErrorsInEveryMode) {
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"Left -1", [] { takeString(cmd_Left(s("abc"), -1)); }, "parameter must be positive"},
        {"Right -1", [] { takeString(cmd_Right(s("abc"), -1)); }, "parameter must be positive"},
        {"LSet -1", [] { takeString(cmd_LSet(s("abc"), -1)); }, "parameter must be positive"},
        {"RSet smallest", [] { takeString(cmd_RSet(s("abc"), INT_MIN)); }, "parameter must be positive"},
        {"Instr from 0", [] { cmd_Instr(s("abc"), s("b"), 0); }, "parameter must be greater than 0"},
        {"Instr from -5", [] { cmd_Instr(s("abc"), s("b"), -5); }, "parameter must be greater than 0"},
        {"Mid start 0", [] { takeString(cmd_Mid(s("abc"), 0, -1)); }, "parameter must be greater than 0"},
        {"Mid start -1", [] { takeString(cmd_Mid(s("abc"), -1, 2)); }, "parameter must be greater than 0"},
    };
    // Each pass sets the run state for its block, and the checks must fail the same way with debug
    // off and on.
    for (bool debug : {false, true}) {
        RunStateScope run(RunState{debug, nullptr, nullptr});
        for (const auto& c : cases) {
            try {
                c.call();
                ADD_FAILURE() << c.what << ": no error";
            } catch (const kxEx& e) {
                EXPECT_STREQ(e.message, c.message) << c.what;
            }
            // The check comes right after the throw, so it catches an argument not released on the
            // error path.
            EXPECT_EQ(liveStringCount(), before) << c.what << ": arguments not released";
        }
    }
}

}  // namespace
}  // namespace trelm
