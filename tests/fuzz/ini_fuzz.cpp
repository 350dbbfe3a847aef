// INI reading and writing on any bytes. The last bytes of the input choose an
// edit (and the names and value it uses); the rest is the file. Checked:
// parsing keeps every byte; every listed key reads; an edit that is refused or
// changes nothing keeps every byte; a written value reads back as written
// (without its surrounding blanks and quotes), a removed one is gone, and no
// other key changes; a value write changes at most one line's tail; the result
// parses again to the same values; answers to callers' buffers never pass the
// buffer's size. One input in sixteen also goes through the exported functions
// and a real file.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "platform/compat/ini_document.hpp"
#include "platform/compat/kernel32.hpp"
#include "platform/compat/profile_buffer.hpp"

namespace {

using trelm::IniDocument;

void check(bool condition) {
    if (!condition) std::abort();
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// What reading gives for a written value.
std::string asRead(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Every readable (section, key) with its value; names folded to lower case.
std::map<std::pair<std::string, std::string>, std::string> allValues(const IniDocument& doc) {
    std::map<std::pair<std::string, std::string>, std::string> values;
    for (std::string_view section : doc.sectionNames()) {
        for (std::string_view key : doc.keyNames(section)) {
            const auto value = doc.value(section, key);
            check(value.has_value());
            values[{trelm::asciiLower(section), trelm::asciiLower(key)}] = std::string(*value);
        }
    }
    return values;
}

// A name from the document (by index) or a new one from the input.
std::string pickName(FuzzedDataProvider& in, const std::vector<std::string_view>& names) {
    const std::size_t choice = in.ConsumeIntegral<std::uint8_t>();
    if (choice < names.size() && choice % 4 != 3) return std::string(names[choice]);
    return in.ConsumeRandomLengthString(16);
}

void checkBuffers(FuzzedDataProvider& in, const IniDocument& doc, const std::string& section) {
    const std::uint32_t size = in.ConsumeIntegralInRange<std::uint32_t>(0, 40);
    char buffer[48];
    const auto untouchedFrom = [&](std::size_t from) {
        for (std::size_t i = from; i < sizeof buffer; ++i) check(buffer[i] == 0x5a);
    };

    std::memset(buffer, 0x5a, sizeof buffer);
    const std::vector<std::string_view> names = doc.keyNames(section);
    std::string list;
    for (std::string_view name : names) list.append(name).push_back('\0');
    const std::uint32_t n = trelm::copyProfileList(names, buffer, size);
    untouchedFrom(size);
    if (size == 0) {
        check(n == 0 && buffer[0] == 0x5a);
    } else if (list.size() + 1 <= size) {
        check(n == list.size() && std::memcmp(buffer, list.data(), n) == 0 && buffer[n] == '\0');
    } else if (size >= 2) {
        check(n == size - 2 && std::memcmp(buffer, list.data(), n) == 0 && buffer[n] == '\0' &&
              buffer[n + 1] == '\0');
    } else {
        check(n == 0 && buffer[0] == '\0');
    }

    std::memset(buffer, 0x5a, sizeof buffer);
    const std::string value = in.ConsumeRandomLengthString(60);
    const std::uint32_t m = trelm::copyProfileValue(value, buffer, size);
    untouchedFrom(size);
    if (size == 0) {
        check(m == 0 && buffer[0] == 0x5a);
    } else {
        check(m == std::min<std::size_t>(value.size(), size - 1) && buffer[m] == '\0' &&
              std::memcmp(buffer, value.data(), m) == 0);
    }
}

// The same edit through the exported functions on a real file.
void checkFiles(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value) {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("trelm-ini-fuzz-" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() { std::filesystem::remove_all(path); }
    };
    static const Folder folder;
    const std::string path = (folder.path / "fuzz.ini").string();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        check(f != nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    if (section.find('\0') != std::string::npos || key.find('\0') != std::string::npos ||
        value.find('\0') != std::string::npos)
        return;  // C strings cannot carry these
    IniDocument expected(file);
    const IniDocument::Edit edit = expected.setValue(section, key, value);
    const std::int32_t ok = trelm::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str());
    check((ok != 0) == (edit != IniDocument::Edit::Refused));
    char buffer[64];
    const std::uint32_t n =
        trelm::GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01", buffer, sizeof buffer, path.c_str());
    check(n < sizeof buffer && buffer[n] == '\0');
    const std::string got(buffer, n);
    const auto want = expected.value(section, key);
    if (want) check(got == std::string(want->substr(0, sizeof buffer - 1)));
    else check(got == "\x01");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::uint8_t operation = in.ConsumeIntegral<std::uint8_t>();
    std::vector<std::uint8_t> tail = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::string file = in.ConsumeRemainingBytesAsString();
    FuzzedDataProvider choices(tail.data(), tail.size());

    IniDocument doc(file);
    check(doc.bytes() == file);
    const auto before = allValues(doc);

    const std::string section = pickName(choices, doc.sectionNames());
    const std::string key = pickName(choices, doc.keyNames(section));
    const std::string value = choices.ConsumeRandomLengthString(24);
    const std::pair<std::string, std::string> target = {trelm::asciiLower(trim(section)),
                                                        trelm::asciiLower(trim(key))};

    IniDocument edited = doc;
    IniDocument::Edit result;
    switch (operation % 3) {
    case 0: result = edited.setValue(section, key, value); break;
    case 1: result = edited.removeKey(section, key); break;
    default: result = edited.removeSection(section); break;
    }
    if (result != IniDocument::Edit::Changed) check(edited.bytes() == file);

    const auto after = allValues(edited);
    for (const auto& [name, old] : before) {
        const bool inSection = name.first == target.first;
        if (operation % 3 == 2 && inSection) continue;
        if (name == target) continue;
        const auto it = after.find(name);
        check(it != after.end() && it->second == old);
    }
    if (result == IniDocument::Edit::Changed) {
        switch (operation % 3) {
        case 0: {
            check(edited.value(section, key) == std::optional<std::string_view>(asRead(value)));
            // Only one line's tail changed, or lines were inserted.
            const std::string& now = edited.bytes();
            std::size_t prefix = 0;
            while (prefix < file.size() && prefix < now.size() && file[prefix] == now[prefix]) ++prefix;
            std::size_t suffix = 0;
            while (suffix < file.size() - prefix && suffix < now.size() - prefix &&
                   file[file.size() - 1 - suffix] == now[now.size() - 1 - suffix])
                ++suffix;
            check(file.substr(prefix, file.size() - prefix - suffix).find('\n') == std::string::npos);
            break;
        }
        case 1: check(!edited.value(section, key)); break;
        default: check(!edited.hasSection(section)); break;
        }
    }
    check(allValues(IniDocument(edited.bytes())) == after);

    checkBuffers(choices, edited, section);
    if ((operation & 0xf0) == 0x50) checkFiles(file, section, key, value);
    return 0;
}
