/*
 * Checks IniDocument, which reads an INI text into sections and keys, keeps its bytes and edits
 * them in place. Lookups go through value, sectionNames and keyNames. setValue, removeKey and
 * removeSection each return an Edit of Changed, Unchanged or Refused, and bytes() gives the
 * current text. The cases check that reading never alters the bytes and that malformed input still
 * yields what it can. They also check that an edit rewrites only its own lines and that re-reading
 * the edited bytes gives the same sections.
 */
#include "platform/compat/ini_document.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace trelm {
namespace {

using Edit = IniDocument::Edit;

// Copies a view into the document into an owned string so it compares with the string expectations
// in the case tables; an absent value stays absent.
std::optional<std::string> text(std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    return std::string(*value);
}

// A CR LF text with trimmed names, quoted values, a bare key, a commented key and a padded section
// name. It also has a second [general] that merges with [General].
const std::string kSettings =
    "; settings\r\n"
    "[General]\r\n"
    "Width=800\r\n"
    "  height =  600  \r\n"
    "Name=\"  Jo \"\r\n"
    "Quote='x'\r\n"
    "Half=\"x\r\n"
    "Mixed=\"x'\r\n"
    "Empty=\r\n"
    "Bare\r\n"
    "; Width=1\r\n"
    "\r\n"
    "[ Player ]\r\n"
    "Name=Ana\r\n"
    "[general]\r\n"
    "Width=1024\r\n"
    "Extra=yes\r\n";

// Lookups trim blanks around section and key names and ignore case. Values lose their surrounding
// blanks and then one matching pair of double or single quotes, so "  Jo " in quotes keeps its
// inner blanks.
TEST(IniDocument, ReadsValuesByTheOriginalRules) {
    const IniDocument doc(kSettings);
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"General", "Width", "800"},
        {"GENERAL", "width", "800"},       // names ignore case
        {"General", "Height", "600"},      // blanks around names and values go
        {"General", "Name", "  Jo "},      // one pair of quotes goes, the blanks inside stay
        {"General", "Quote", "x"},         // single quotes too
        {"General", "Half", "\"x"},        // unmatched quotes stay
        {"General", "Mixed", "\"x'"},
        {"General", "Empty", ""},
        {"General", "Bare", ""},           // a line without "=" is a key without a value
        {"General", "; Width", std::nullopt},  // comments are no keys
        {"General", "Extra", "yes"},       // a repeated section reads as one
        {"Player", "Name", "Ana"},         // blanks inside the brackets go
        {" Player ", " Name ", "Ana"},     // and around the asked names
        {"General", "Missing", std::nullopt},
        {"Missing", "Width", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(doc.value(c.section, c.key)), c.value) << c.section << "/" << c.key;
    }
    // Section names come back trimmed, once each, in the spelling first seen, so the later
    // [general] adds nothing.
    EXPECT_EQ(doc.sectionNames(), (std::vector<std::string_view>{"General", "Player"}));
    // Keys of both General sections come back trimmed and in file order. The commented line is
    // left out, and Width is listed once although both sections hold it.
    EXPECT_EQ(doc.keyNames("general"),
              (std::vector<std::string_view>{"Width", "height", "Name", "Quote", "Half", "Mixed", "Empty", "Bare",
                                             "Extra"}));
    EXPECT_TRUE(doc.keyNames("nothing").empty());
    // Reading leaves the text exactly as given.
    EXPECT_EQ(doc.bytes(), kSettings);
}

// Each input must also come back byte for byte from bytes(). Keys before any header cannot be
// reached even with an empty section name, while [] can. An unclosed header or one followed by
// text still opens its section. A leading byte-order mark is skipped, and a value may hold NUL or
// non-ASCII bytes.
TEST(IniDocument, MalformedFilesReadWhatTheyCan) {
    // A single 100 KB value checks that a long line is read whole.
    const std::string longValue(100 * 1024, 'v');
    const struct {
        const char* what;
        std::string bytes;
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"no sections", "a=1\nb=2\n", "", "a", std::nullopt},
        {"keys before the first section", "a=1\n[s]\nb=2\n", "s", "a", std::nullopt},
        {"unclosed header", "[s\nk=v\n", "s", "k", "v"},
        {"text after the header", "[s] ; note\nk=v\n", "s", "k", "v"},
        {"empty section name", "[]\nk=v\n", "", "k", "v"},
        {"byte-order mark", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
        {"no final line break", "[s]\nk=v", "s", "k", "v"},
        {"LF and CR LF mixed", "[s]\r\na=1\nb=2\r\n", "s", "b", "2"},
        {"NUL bytes", "[s]\nk=a\0b\n"s, "s", "k", "a\0b"s},
        {"binary bytes", "\xff\xfe\x01[s]\n[s]\nk=\x80\x81\n", "s", "k", "\x80\x81"},
        {"100 KB line", "[s]\nk=" + longValue + "\n", "s", "k", longValue},
        {"empty key", "[s]\n=v\n", "s", "", "v"},
        {"second = belongs to the value", "[s]\nk=a=b\n", "s", "k", "a=b"},
    };
    for (const auto& c : cases) {
        const IniDocument doc(c.bytes);
        EXPECT_EQ(doc.bytes(), c.bytes) << c.what;
        EXPECT_EQ(text(doc.value(c.section, c.key)), c.value) << c.what;
    }
}

// Each edit changes its own lines and nothing else: every other byte stays.
TEST(IniDocument, EditsTouchOnlyTheirLines) {
    // A replaced value keeps the key's spelling and the blanks before it and around =, but the old
    // trailing blanks go: "  Key = old  " becomes "  Key = new". A written value that equals the
    // stored one after trimming, like " v" against "v", reports Unchanged and leaves the text
    // alone. A new key goes right after the section's last key, before blank and comment lines
    // leading into the next section, with the file's line ending. A new file gets CR LF.
    const struct {
        const char* what;
        std::string before;
        std::function<Edit(IniDocument&)> edit;
        Edit result;
        std::string after;
    } cases[] = {
        {"replace keeps spelling and blanks", "[S]\r\n  Key = old  \r\n; c\r\n",
         [](IniDocument& d) { return d.setValue("s", "KEY", "new"); }, Edit::Changed,
         "[S]\r\n  Key = new\r\n; c\r\n"},
        {"same value", "[S]\nKey = v\n", [](IniDocument& d) { return d.setValue("S", "key", "v"); },
         Edit::Unchanged, "[S]\nKey = v\n"},
        {"value with its own blanks", "[S]\nKey= v\n", [](IniDocument& d) { return d.setValue("S", "Key", " v"); },
         Edit::Unchanged, "[S]\nKey= v\n"},
        {"empty value", "[S]\nKey = v\n", [](IniDocument& d) { return d.setValue("S", "Key", ""); },
         Edit::Changed, "[S]\nKey =\n"},
        {"bare key gets a value", "[S]\nKey\n", [](IniDocument& d) { return d.setValue("S", "Key", "1"); },
         Edit::Changed, "[S]\nKey=1\n"},
        {"first of repeated keys", "[S]\nk=1\nk=2\n", [](IniDocument& d) { return d.setValue("S", "k", "3"); },
         Edit::Changed, "[S]\nk=3\nk=2\n"},
        {"new key after the section's last key", "[A]\r\na=1\r\n\r\n; about B\r\n[B]\r\nb=2\r\n",
         [](IniDocument& d) { return d.setValue("a", "n", "v"); }, Edit::Changed,
         "[A]\r\na=1\r\nn=v\r\n\r\n; about B\r\n[B]\r\nb=2\r\n"},
        {"new key in an empty section", "[A]\n[B]\n", [](IniDocument& d) { return d.setValue("A", "n", "v"); },
         Edit::Changed, "[A]\nn=v\n[B]\n"},
        {"new key into the first of repeated sections", "[A]\na=1\n[B]\n[a]\nc=3\n",
         [](IniDocument& d) { return d.setValue("A", "n", "v"); }, Edit::Changed,
         "[A]\na=1\nn=v\n[B]\n[a]\nc=3\n"},
        {"new key after a last line without ending", "[A]\na=1",
         [](IniDocument& d) { return d.setValue("A", "n", "v"); }, Edit::Changed, "[A]\na=1\nn=v\n"},
        {"new section at the end, LF file", "x\n[A]\na=1\n",
         [](IniDocument& d) { return d.setValue("B", "k", "v"); }, Edit::Changed, "x\n[A]\na=1\n[B]\nk=v\n"},
        {"new section, CR LF file without final ending", "[A]\r\na=1",
         [](IniDocument& d) { return d.setValue("B", "k", "v"); }, Edit::Changed,
         "[A]\r\na=1\r\n[B]\r\nk=v\r\n"},
        {"new file", "", [](IniDocument& d) { return d.setValue(" S ", " k ", "v"); }, Edit::Changed,
         "[S]\r\nk=v\r\n"},
        {"binary, NUL and 100 KB lines stay", "\xff\0junk\n[s]\nk=\0v\nlong="s + std::string(100000, 'x') + "\n",
         [](IniDocument& d) { return d.setValue("s", "n", "1"); }, Edit::Changed,
         "\xff\0junk\n[s]\nk=\0v\nlong="s + std::string(100000, 'x') + "\nn=1\n"},
        {"remove a key", "[A]\na=1\nb=2\n", [](IniDocument& d) { return d.removeKey("a", "A"); }, Edit::Changed,
         "[A]\nb=2\n"},
        {"remove every copy of a key", "[A]\nk=1\nx=0\nk=2\n[a]\nK=3\n",
         [](IniDocument& d) { return d.removeKey("A", "k"); }, Edit::Changed, "[A]\nx=0\n[a]\n"},
        {"remove a missing key", "[A]\na=1\n", [](IniDocument& d) { return d.removeKey("A", "b"); },
         Edit::Unchanged, "[A]\na=1\n"},
        {"remove a section with its lines", "[A]\na=1\n; c\n[B]\nb=2\n[a]\nc=3\n",
         [](IniDocument& d) { return d.removeSection("a"); }, Edit::Changed, "[B]\nb=2\n"},
        {"remove the first section keeps the byte-order mark", "\xEF\xBB\xBF[A]\na=1\n[B]\n",
         [](IniDocument& d) { return d.removeSection("A"); }, Edit::Changed, "\xEF\xBB\xBF[B]\n"},
        {"remove a missing section", "[A]\n", [](IniDocument& d) { return d.removeSection("B"); },
         Edit::Unchanged, "[A]\n"},
        // What would read back as something else is refused.
        {"section with ]", "", [](IniDocument& d) { return d.setValue("a]b", "k", "v"); }, Edit::Refused, ""},
        {"key with =", "", [](IniDocument& d) { return d.setValue("s", "a=b", "v"); }, Edit::Refused, ""},
        {"key like a header", "", [](IniDocument& d) { return d.setValue("s", "[x", "v"); }, Edit::Refused, ""},
        {"key like a comment", "", [](IniDocument& d) { return d.setValue("s", ";x", "v"); }, Edit::Refused, ""},
        {"value with a line break", "[s]\nk=1\n",
         [](IniDocument& d) { return d.setValue("s", "k", "1\n[General]\nWidth=1"); }, Edit::Refused, "[s]\nk=1\n"},
        {"section with a line break", "", [](IniDocument& d) { return d.setValue("a\rb", "k", "v"); },
         Edit::Refused, ""},
    };
    // removeKey and removeSection act on every section whose name matches regardless of case.
    // Removing a section takes its comment lines too but keeps a leading byte-order mark. Names or
    // values that would read back differently, holding ], =, a leading [ or ;, or a line break,
    // are Refused and leave the bytes untouched.
    for (const auto& c : cases) {
        IniDocument doc(c.before);
        EXPECT_EQ(c.edit(doc), c.result) << c.what;
        EXPECT_EQ(doc.bytes(), c.after) << c.what;
        // The index follows the bytes.
        EXPECT_EQ(IniDocument(doc.bytes()).sectionNames(), doc.sectionNames()) << c.what;
    }
}

// Edits pile up on one document, so each case runs on the text the earlier ones left. A written
// value reads back trimmed and unquoted: " padded " reads as padded, and q in double quotes as q.
TEST(IniDocument, WrittenValuesReadBack) {
    IniDocument doc(kSettings);
    const struct {
        const char* section;
        const char* key;
        const char* written;
        const char* read;
    } cases[] = {
        {"General", "Width", "1280", "1280"},
        {"general", "NEW", "a b", "a b"},
        {"Player", "Name", " padded ", "padded"},
        {"Player", "Quoted", "\"q\"", "q"},
        {"Fresh", "k", "v", "v"},
        {"General", "Bare", "set", "set"},
    };
    // ASSERT stops at the first edit that is not Changed, since every later case reads text built
    // on it.
    for (const auto& c : cases) {
        ASSERT_EQ(doc.setValue(c.section, c.key, c.written), Edit::Changed) << c.key;
        EXPECT_EQ(doc.value(c.section, c.key), std::optional<std::string_view>(c.read)) << c.key;
    }
    // A key that no edit named keeps its value after six edits in and around its section.
    EXPECT_EQ(doc.value("General", "Height"), std::optional<std::string_view>("600"));
}

}  // namespace
}  // namespace trelm
