// lang.ini: the game's texts in Brazilian Portuguese and English, in
// Windows-1252. The game picks a language by the system's language id; any id
// the file does not list gets language 2, so English must be number 2.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data_folder.hpp"
#include "generators.hpp"
#include "settings/ini_writer.hpp"
#include "settings/lang_texts.hpp"
#include "settings/windows1252.hpp"

namespace assets {

namespace {

struct Language {
    std::string_view name;                 // message 146 + its number
    std::uint16_t id;                      // its own Windows language id
    std::vector<std::uint16_t> systemIds;  // the system languages that choose it
    std::string_view Message::*text;
};

const std::vector<Language>& languages() {
    static const std::vector<Language> all = {
        {"Português", 0x0416, {0x0416, 0x0816}, &Message::portuguese},
        // Every English of the runtime's locale table and of common systems.
        {"English",
         0x0409,
         {0x0409, 0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09, 0x3009, 0x3409,
          0x4009, 0x4809},
         &Message::english},
    };
    return all;
}

// Like the runtime's Hex: upper-case digits, `digits` of them.
std::string hex(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) s[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return s;
}

// The INI reader trims blanks around a value unless it is quoted; only 108
// needs its trailing blank (the percentage follows it).
std::string iniValue(const std::string& text) {
    if (text.empty()) fail("lang.ini: an empty message");
    if (text.front() == ' ' || text.back() == ' ' || text.front() == '"' || text.front() == '\'')
        return '"' + text + '"';
    return text;
}

// The numbers run 1..kMessageTexts and on from kLaterTexts without a gap;
// returns the last one.
int checkNumbering(std::span<const Message> all, int langCount) {
    if (kMessageTexts + langCount >= kLaterTexts) fail("lang.ini: the language names run into the later messages");
    int expected = 1;
    for (const Message& m : all) {
        if (expected == kMessageTexts + 1) expected = kLaterTexts;
        if (m.number != expected) fail("lang.ini: message " + std::to_string(expected) + " is missing");
        ++expected;
    }
    if (expected <= kMessageTexts) fail("lang.ini: the messages do not reach " + std::to_string(kMessageTexts));
    return expected - 1;
}

}  // namespace

void makeTexts(DataFolder& out) {
    const std::span<const Message> all = messages();
    const auto& langs = languages();
    const int langCount = static_cast<int>(langs.size());
    const int last = checkNumbering(all, langCount);

    IniWriter ini;
    ini.section("General");
    ini.key("MsgCount", std::max(last, kMessageTexts + langCount));
    ini.key("LangCount", langCount);

    ini.section("LID");
    for (int n = 1; n <= langCount; ++n)
        for (std::uint16_t id : langs[static_cast<std::size_t>(n - 1)].systemIds) ini.key("$" + hex(id, 4), n);

    for (int n = 1; n <= langCount; ++n) {
        const Language& lang = langs[static_cast<std::size_t>(n - 1)];
        ini.section("Lang" + std::to_string(n));
        ini.key("LID", hex(lang.id, 8));
        auto message = [&](const Message& m) {
            ini.key(std::to_string(m.number), iniValue(toWindows1252(m.*lang.text)));
        };
        for (const Message& m : all)
            if (m.number <= kMessageTexts) message(m);
        for (int k = 1; k <= langCount; ++k)
            ini.key(std::to_string(kMessageTexts + k), toWindows1252(langs[static_cast<std::size_t>(k - 1)].name));
        for (const Message& m : all)
            if (m.number > kMessageTexts) message(m);
    }
    out.write("lang.ini", ini.text());
}

}  // namespace assets
