/*
 * Implements the string commands and registers them in link. Every command that takes strings
 * wraps them in StringArg, whose destructor releases them when the command leaves. Results are
 * built with newString from views of the argument bytes. Positions count from 1, and counts and
 * sizes are checked by requireNotNegative or requireAboveZero. Date and time are read from the
 * local clock through localNow.
 */
#include "commands/string_commands.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <string_view>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "core/text.hpp"
#include "language/runtime_string.hpp"

namespace trelm {

namespace {

// A string argument, released when the command is done with it, whichever way
// it leaves (a result made from its bytes is copied before that).
class StringArg {
public:
    // view() is only valid while the StringArg lives, which is why each result is built from a
    // view before the command returns.
    explicit StringArg(RuntimeString* s) : s_(s) {}
    ~StringArg() { releaseString(s_); }
    StringArg(const StringArg&) = delete;
    StringArg& operator=(const StringArg&) = delete;
    std::string_view view() const { return stringView(s_); }

private:
    RuntimeString* s_;
};

void requireNotNegative(std::int32_t value) {
    if (value < 0) raiseRuntimeError("parameter must be positive");
}

void requireAboveZero(std::int32_t value) {
    if (value <= 0) raiseRuntimeError("parameter must be greater than 0");
}

// Printable are the ASCII graphic characters and every byte above ASCII, so
// accented letters at the ends of a text stay.
bool printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 32 && byte != 127;
}

// Callers pass a size larger than the text. "ab" padded to 5 gives "ab   ", or "   ab" with
// padLeft.
RuntimeString* padded(std::string_view text, std::size_t size, bool padLeft) {
    std::string out;
    out.reserve(size);
    if (!padLeft) out.append(text);
    out.append(size - text.size(), ' ');
    if (padLeft) out.append(text);
    return newString(out);
}

RuntimeString* digits(std::uint32_t value, int bitsPerDigit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[32];
    // 4 bits per digit gives 8 hex digits and 1 gives 32 binary digits, always with leading zeros,
    // so Hex(255) is "000000FF".
    const int count = 32 / bitsPerDigit;
    const std::uint32_t mask = (1u << bitsPerDigit) - 1;
    // Fills from the last digit backwards, shifting one digit each step; -1 gives all F.
    for (int i = count - 1; i >= 0; --i, value >>= bitsPerDigit) text[i] = kDigits[value & mask];
    return newString({text, static_cast<std::size_t>(count)});
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills this local struct rather than a shared static one.
    localtime_r(&now, &local);
    return local;
}

}  // namespace

extern "C" {

RuntimeString* cmd_String(RuntimeString* string, std::int32_t repeat) {
    StringArg text(string);
    // A non-positive repeat or an empty text returns an empty string before any size arithmetic.
    if (repeat <= 0 || text.view().empty()) return newString({});
    const std::uint64_t total = std::uint64_t{text.view().size()} * static_cast<std::uint64_t>(repeat);
    if (total > 0xfffffffeu) throw std::bad_alloc();  // beyond what a string can hold
    // Doubling what is built: a few large copies instead of one per repeat.
    const auto size = static_cast<std::size_t>(total);
    std::string out;
    out.reserve(size);
    out.append(text.view());
    while (out.size() <= size / 2) out.append(out.data(), out.size());
    out.append(out.data(), size - out.size());
    return newString(out);
}

RuntimeString* cmd_Left(RuntimeString* string, std::int32_t count) {
    StringArg text(string);
    requireNotNegative(count);
    // substr caps the count, so Left("abc", 10) gives "abc".
    return newString(text.view().substr(0, static_cast<std::size_t>(count)));
}

RuntimeString* cmd_Right(RuntimeString* string, std::int32_t count) {
    StringArg text(string);
    requireNotNegative(count);
    const std::string_view s = text.view();
    // Right("abc", 5) gives the whole "abc".
    const std::size_t n = std::min(s.size(), static_cast<std::size_t>(count));
    return newString(s.substr(s.size() - n));
}

RuntimeString* cmd_Replace(RuntimeString* string, RuntimeString* from, RuntimeString* to) {
    StringArg text(string), pattern(from), replacement(to);
    const std::string_view s = text.view(), f = pattern.view(), t = replacement.view();
    // An empty pattern would be found at every position without the search
    // ever moving on: nothing is replaced.
    if (f.empty()) return newString(s);
    std::string out;
    std::size_t at = 0;
    // The search resumes after each match, so replaced text is not searched again and matches do
    // not overlap. Replacing "a" with "aa" in "aa" gives "aaaa".
    for (std::size_t found; (found = s.find(f, at)) != std::string_view::npos; at = found + f.size()) {
        out.append(s.substr(at, found - at));
        out.append(t);
    }
    out.append(s.substr(at));
    return newString(out);
}

std::int32_t cmd_Instr(RuntimeString* string, RuntimeString* find, std::int32_t from) {
    StringArg text(string), pattern(find);
    requireAboveZero(from);
    const std::string_view s = text.view(), f = pattern.view();
    const auto p = static_cast<std::size_t>(from - 1);
    // An empty search text is found at the start position, up to one past the end: Instr("abc",
    // "", 4) gives 4.
    if (f.empty() && p <= s.size()) return from;
    // A start at or past the end, or too few bytes left for the search text, gives 0 without
    // searching.
    if (p >= s.size() || s.size() - p < f.size()) return 0;
    const std::size_t found = s.find(f, p);
    // Converts to a 1-based position: Instr("abcabc", "c", 4) gives 6.
    return found == std::string_view::npos ? 0 : static_cast<std::int32_t>(found + 1);
}

RuntimeString* cmd_Mid(RuntimeString* string, std::int32_t start, std::int32_t count) {
    StringArg text(string);
    requireAboveZero(start);
    const std::string_view s = text.view();
    // A start past the end is clamped to the length and gives an empty result rather than an
    // error.
    const std::size_t p = std::min(s.size(), static_cast<std::size_t>(start - 1));
    // A negative count takes everything to the end.
    if (count < 0) return newString(s.substr(p));
    return newString(s.substr(p, static_cast<std::size_t>(count)));
}

RuntimeString* cmd_Upper(RuntimeString* string) {
    StringArg text(string);
    RuntimeString* out = newString(text.view());
    // Works in place on the new copy, so the argument is never changed.
    std::transform(out->data, out->data + out->size, out->data,
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return out;
}

RuntimeString* cmd_Lower(RuntimeString* string) {
    StringArg text(string);
    RuntimeString* out = newString(text.view());
    std::transform(out->data, out->data + out->size, out->data, [](char c) { return asciiLower(c); });
    return out;
}

RuntimeString* cmd_Trim(RuntimeString* string) {
    StringArg text(string);
    std::string_view s = text.view();
    while (!s.empty() && !printable(s.front())) s.remove_prefix(1);
    while (!s.empty() && !printable(s.back())) s.remove_suffix(1);
    return newString(s);
}

RuntimeString* cmd_LSet(RuntimeString* string, std::int32_t size) {
    StringArg text(string);
    requireNotNegative(size);
    const std::string_view s = text.view();
    const auto n = static_cast<std::size_t>(size);
    // A text that is too long keeps its first size bytes: LSet("abc", 2) gives "ab".
    if (n <= s.size()) return newString(s.substr(0, n));
    return padded(s, n, /*padLeft=*/false);
}

RuntimeString* cmd_RSet(RuntimeString* string, std::int32_t size) {
    StringArg text(string);
    requireNotNegative(size);
    const std::string_view s = text.view();
    const auto n = static_cast<std::size_t>(size);
    // RSet keeps the last bytes instead: RSet("abc", 2) gives "bc".
    if (n <= s.size()) return newString(s.substr(s.size() - n));
    return padded(s, n, /*padLeft=*/true);
}

RuntimeString* cmd_Chr(std::int32_t ascii) {
    // Only the low byte counts: Chr(321) gives the byte 65.
    const char byte = static_cast<char>(ascii & 0xff);
    return newString({&byte, 1});
}

std::int32_t cmd_Asc(RuntimeString* string) {
    StringArg text(string);
    // Bytes come back as 0 to 255, without sign extension.
    return text.view().empty() ? -1 : static_cast<unsigned char>(text.view().front());
}

std::int32_t cmd_Len(RuntimeString* string) {
    StringArg text(string);
    return static_cast<std::int32_t>(text.view().size());
}

RuntimeString* cmd_Hex(std::int32_t value) { return digits(static_cast<std::uint32_t>(value), 4); }

RuntimeString* cmd_Bin(std::int32_t value) { return digits(static_cast<std::uint32_t>(value), 1); }

RuntimeString* cmd_CurrentDate() {
    // English month names whatever the machine's language: programs parse this text.
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm now = localNow();
    char text[32];
    // Gives a two-digit day, the month's short name and the full year; tm_year counts from 1900.
    const int n = std::snprintf(text, sizeof text, "%02d %s %04d", now.tm_mday, kMonths[now.tm_mon % 12],
                                now.tm_year + 1900);
    return newString({text, static_cast<std::size_t>(n)});
}

RuntimeString* cmd_CurrentTime() {
    const std::tm now = localNow();
    char text[32];
    // Two-digit fields on a 24-hour clock, for example 09:05:07.
    const int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    return newString({text, static_cast<std::size_t>(n)});
}

}  // extern "C"

namespace {

void link(Registrar& r) {
    TRELM_COMMAND(r, "$String$string%repeat", cmd_String);
    TRELM_COMMAND(r, "$Left$string%count", cmd_Left);
    TRELM_COMMAND(r, "$Right$string%count", cmd_Right);
    TRELM_COMMAND(r, "$Replace$string$from$to", cmd_Replace);
    TRELM_COMMAND(r, "%Instr$string$find%from=1", cmd_Instr);
    TRELM_COMMAND(r, "$Mid$string%start%count=-1", cmd_Mid);
    TRELM_COMMAND(r, "$Upper$string", cmd_Upper);
    TRELM_COMMAND(r, "$Lower$string", cmd_Lower);
    TRELM_COMMAND(r, "$Trim$string", cmd_Trim);
    TRELM_COMMAND(r, "$LSet$string%size", cmd_LSet);
    TRELM_COMMAND(r, "$RSet$string%size", cmd_RSet);
    TRELM_COMMAND(r, "$Chr%ascii", cmd_Chr);
    TRELM_COMMAND(r, "%Asc$string", cmd_Asc);
    TRELM_COMMAND(r, "%Len$string", cmd_Len);
    TRELM_COMMAND(r, "$Hex%value", cmd_Hex);
    TRELM_COMMAND(r, "$Bin%value", cmd_Bin);
    TRELM_COMMAND(r, "$CurrentDate", cmd_CurrentDate);
    TRELM_COMMAND(r, "$CurrentTime", cmd_CurrentTime);
}

}  // namespace

// Creation always succeeds and destruction has nothing to do: no state.
const CommandLibrary stringLibrary = {nullptr, link, nullptr, nullptr};

}  // namespace trelm
