// lang.ini as the game reads it: every value through the INI function its
// language loader calls, keys made with the runtime's Hex as the game makes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets_test_support.hpp"
#include "menu_atlas.hpp"
#include "commands/string_commands.hpp"
#include "language/runtime_string.hpp"
#include "platform/compat/kernel32.hpp"

namespace trelm {
namespace {

// As the game's reader: a 255-byte buffer, "Null" for a missing key.
std::string lang(const std::string& section, const std::string& key) {
    const std::string file = test::gameDataPath("lang.ini");
    char buffer[255];
    const std::uint32_t n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "Null", buffer, sizeof buffer,
                                                     file.c_str());
    return std::string(buffer, n);
}
std::string message(int language, int number) { return lang("Lang" + std::to_string(language), std::to_string(number)); }
int count(const char* key) { return std::atoi(lang("General", key).c_str()); }

// The game's key for a language id: "$" and the last four digits of Hex(id).
std::string lidKey(std::uint32_t id) {
    const std::string hex = takeString(cmd_Hex(static_cast<std::int32_t>(id)));
    return "$" + hex.substr(hex.size() - 4);
}

TEST(GameTexts, EveryMessageIsThereInBothLanguages) {
    const int languages = count("LangCount");
    const int messages = count("MsgCount");
    ASSERT_EQ(languages, 2);
    ASSERT_EQ(messages, 146 + languages + 1) << "the texts, the language names and the texts added after them";
    for (int l = 1; l <= languages; ++l)
        for (int i = 1; i <= messages; ++i) {
            const std::string text = message(l, i);
            EXPECT_FALSE(text.empty()) << "Lang" << l << " " << i;
            EXPECT_NE(text, "Null") << "Lang" << l << " " << i;
        }
    for (int l = 1; l <= languages; ++l) {
        EXPECT_EQ(message(l, 147), "Portugu\xEAs") << l;
        EXPECT_EQ(message(l, 148), "English") << l;
        EXPECT_EQ(message(l, 112), "Kamiro Vesta") << l;
    }
    // Message 114 picks the title background: the first for Portuguese only.
    EXPECT_EQ(message(1, 114), "titlebkg.bmp");
    EXPECT_NE(message(2, 114), "titlebkg.bmp");
    // The download percentage follows 108 directly: its trailing blank survives.
    EXPECT_EQ(message(2, 108).back(), ' ');
}

TEST(GameTexts, TheSystemLanguageChoosesTheLanguage) {
    const struct {
        const char* locale;
        const char* language;
    } locales[] = {{"pt_BR.UTF-8", "1"}, {"pt_PT", "1"}, {"pt", "1"},    {"en_US.UTF-8", "2"},
                   {"en_GB", "2"},       {"en_AU", "2"}, {"en_CA", "2"}, {"en_NZ", "2"},
                   {"en_IE", "2"},       {"en_ZA", "2"}, {"en_IN", "2"}, {"en_SG", "2"}};
    for (const auto& c : locales) EXPECT_EQ(lang("LID", lidKey(languageIdForLocale(c.locale))), c.language) << c.locale;
    // Englishes the runtime's locales do not produce but Windows systems report.
    for (std::uint32_t id : {0x2009u, 0x2409u, 0x2809u, 0x2C09u, 0x3009u, 0x3409u})
        EXPECT_EQ(lang("LID", lidKey(id)), "2") << std::hex << id;
    // Other languages have no key, so the game falls back to language 2.
    for (const char* other : {"de_DE", "fr_FR", "es_ES", "ja_JP"})
        EXPECT_EQ(lang("LID", lidKey(languageIdForLocale(other))), "Null") << other;

    // A language chosen in the options is found again through its own LID.
    for (int l = 1; l <= count("LangCount"); ++l) {
        const std::string id = lang("Lang" + std::to_string(l), "LID");
        ASSERT_EQ(id.size(), 8u) << l;
        EXPECT_EQ(lang("LID", "$" + id.substr(4)), std::to_string(l)) << id;
    }
}

TEST(GameTexts, PortugueseIsWindows1252WithItsAccents) {
    int accented = 0;
    for (int i = 1; i <= count("MsgCount"); ++i) {
        const std::string text = message(1, i);
        for (std::size_t k = 0; k + 1 < text.size(); ++k) {
            const auto a = static_cast<unsigned char>(text[k]), b = static_cast<unsigned char>(text[k + 1]);
            EXPECT_FALSE(a == 0xC3 && b >= 0x80 && b <= 0xBF) << "UTF-8 in message " << i << ": " << text;
        }
        for (unsigned char c : text) accented += c >= 0xC0;
    }
    EXPECT_GE(accented, 40);
    EXPECT_NE(message(1, 3).find('\xE7'), std::string::npos);  // "Opções"
}

struct MenuText {
    int first, last;  // message numbers
    double x;         // where the item starts, in menu units (the screen is 2 wide)
    double letter;    // letter size as given (the menus double it)
    int extra = 0;    // characters the game appends
};

TEST(GameTexts, MenuTextsFitTheScreenInTheAtlasCharacters) {
    const MenuText texts[] = {
        // Placed where the title screen, the loading screens and the message boxes put them.
        {2, 2, 0.15, 0.05},
        {3, 3, 0.6, 0.05},
        {4, 4, 1.0, 0.05},
        {1, 1, 0.3, 0.05},
        {5, 5, 0.52, 0.05},
        {48, 48, 0.9, 0.05},
        {57, 58, 0.2, 0.03},
        {72, 72, 0.2, 0.03},
        {74, 75, 0.2, 0.03},
        {78, 78, 0.2, 0.03},
        {86, 86, 0.2, 0.03},
        {149, 149, 0.2, 0.03},
        {107, 107, 0.2, 0.03},
        {108, 108, 0.2, 0.03, 4},  // "100%"
        {56, 56, 0.2, 0.05},
        {71, 71, 0.2, 0.05},
        // The server list's small columns: name, address, password.
        {87, 87, 0.1, 0.03},
        {88, 88, 0.9, 0.03},
        {47, 47, 1.6, 0.03},
        {89, 90, 1.6, 0.03},
        // Titles, labels and buttons start at 0.6 at most; values at 1.0.
        {6, 15, 0.6, 0.05},
        {21, 24, 0.6, 0.05},
        {27, 29, 0.6, 0.05},
        {32, 37, 0.6, 0.05},
        {40, 47, 0.6, 0.05},
        {54, 55, 0.6, 0.05},
        {77, 77, 0.6, 0.05},
        {79, 81, 0.6, 0.05},
        {84, 85, 0.6, 0.05},
        {91, 91, 0.6, 0.05},
        {109, 110, 0.6, 0.05},
        {144, 144, 0.6, 0.05},
        {16, 20, 1.0, 0.05},
        {25, 26, 1.0, 0.05},
        {30, 31, 1.0, 0.05},
        {38, 39, 1.0, 0.05},
        {118, 118, 1.0, 0.05},
        {61, 70, 1.0, 0.05},
        {82, 83, 1.0, 0.05},
        {145, 146, 1.0, 0.05},
        // The language's own name is longer: it gets a row of its own.
        {147, 148, 0.5, 0.05},
    };
    for (int l = 1; l <= 2; ++l)
        for (const MenuText& t : texts)
            for (int i = t.first; i <= t.last; ++i) {
                const std::string text = message(l, i);
                const double end = t.x + 0.8 * 2 * t.letter * static_cast<double>(text.size() + t.extra);
                EXPECT_LE(end, 2.0 + 1e-9) << "Lang" << l << " " << i << ": " << text;
                for (char c : text)
                    EXPECT_TRUE(test::menuCanDraw(c))
                        << "Lang" << l << " " << i << " has '" << c << "' (not in the menu font): " << text;
            }
}

TEST(GameTexts, InMatchLinesFitOneCentredLine) {
    // About 50 letters of the in-match font fill the screen's width.
    constexpr std::size_t kLine = 50;
    for (int l = 1; l <= 2; ++l) {
        for (int i = 119; i <= 143; ++i) EXPECT_LE(message(l, i).size(), kLine) << "Lang" << l << " " << i;
        for (int i : {92, 93, 94, 95, 96, 103, 104, 105, 106}) EXPECT_LE(message(l, i).size(), kLine) << i;
        // "Double! 2 hits": a cheer, the count and the word for hits.
        for (int i = 97; i <= 101; ++i)
            EXPECT_LE(message(l, i).size() + 4 + message(l, 102).size(), kLine) << "Lang" << l << " " << i;
    }
}

}  // namespace
}  // namespace trelm
