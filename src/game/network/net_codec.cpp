/*
 * Converts the match's network messages to text and back. Encoders write each free-length value
 * followed by kFieldEnd, and fixed-width values with no separator: small integers as one
 * character, scores as three digits, names as ten characters. Decoders walk the text with a Fields
 * cursor and return nullopt as soon as a shape, a digit or a range does not match, so a caller
 * either gets a whole value or nothing. decodeWhole and decodeNumber are the checks behind every
 * numeric field. withStep and splitStep add and remove a trailing step number on any text.
 */
#include "net_codec.hpp"

#include <cmath>

#include "trelm/numbers.hpp"

namespace kamiro {

namespace {

// How far from the origin a position, an angle or a speed may lie: far
// beyond any scene, yet never a value that overflows the physics.
constexpr float kPositionLimit = 100000;
// Bounds the power and velocity fields of a shot; positions and the yaw use kPositionLimit
// instead.
constexpr float kSpeedLimit = 10000;

// A small integer travels as the byte value + 32, so 0 is a blank and 1 is '!'; smallInt reads the
// byte as unsigned, so a byte of 200 decodes to 168.
constexpr int kCharBase = 32;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads fields that end with the separator, one after another.
class Fields {
public:
    explicit Fields(std::string_view text) : rest_(text) {}
    // The text up to the next separator (which is taken too); none when there is none.
    std::optional<std::string_view> next() {
        // The separator is consumed with the field: for "12", separator, "3" this returns "12" and
        // leaves "3". A final field with no separator after it yields none, which is why
        // decodeShot reads its last field with rest().
        const std::size_t end = rest_.find(kFieldEnd);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view field = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return field;
    }
    // Exactly `n` characters.
    std::optional<std::string_view> take(std::size_t n) {
        // Reads a fixed-width field that has no separator: the texture character, the score digits
        // and the padded name.
        if (rest_.size() < n) return std::nullopt;
        const std::string_view field = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return field;
    }
    // None both when no separator is left and when the field fails decodeNumber's checks.
    std::optional<float> number(float limit) {
        const auto field = next();
        return field ? decodeNumber(*field, limit) : std::nullopt;
    }
    std::optional<int> whole() {
        const auto field = next();
        return field ? decodeWhole(*field) : std::nullopt;
    }
    // Everything left.
    std::string_view rest() {
        // Empties the cursor, so done() is true afterwards.
        const std::string_view all = rest_;
        rest_ = {};
        return all;
    }
    bool done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

std::optional<int> smallInt(char c) {
    const int value = static_cast<unsigned char>(c) - kCharBase;
    if (value < 0) return std::nullopt;
    return value;
}

char smallChar(int value) { return static_cast<char>(value + kCharBase); }

// Strips the blanks nameField pads with, and leading blanks too; a name of only blanks becomes
// empty.
std::string trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// For text "abc" and step 7 this gives "abc#7" followed by kFieldEnd.
std::string withStep(std::string text, int step) {
    return text.append("#").append(trelm::intToText(step)).append(1, kFieldEnd);
}

// Searches back from the character before the final separator for the previous one; the step field
// begins just after it, or at 0. Trace: "x", separator, "#7", separator has size 5; the earlier
// separator is at 1, so the field starts at 2, holds "#", and decodeWhole gets "7". The result is
// "x" plus its separator, with step 7. Any other shape returns the text whole, with no step.
Stepped splitStep(std::string_view text) {
    if (text.empty() || text.back() != kFieldEnd) return {text, std::nullopt};
    const std::size_t start = text.find_last_of(kFieldEnd, text.size() - 2);
    const std::size_t field = start == std::string_view::npos ? 0 : start + 1;
    if (text.substr(field, 1) != "#") return {text, std::nullopt};
    const std::optional<int> step = decodeWhole(text.substr(field + 1, text.size() - field - 2));
    if (!step) return {text, std::nullopt};
    return {text.substr(0, field), step};
}

// Accepts an optional '-' and then 1 to 10 digits; "", "-", "+5" and "12a" give none. Ten digits
// always fit in a long long, so the sum cannot overflow before the int32 range test, which rejects
// "2147483648".
std::optional<int> decodeWhole(std::string_view text) {
    std::size_t i = 0;
    if (!text.empty() && text[0] == '-') i = 1;
    if (i >= text.size() || text.size() - i > 10) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    // text[0] exists here, because an empty text was already rejected.
    if (text[0] == '-') value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// The shape is checked before textToFloat sees the text, so only these forms reach it. Both parts
// share a limit of 40 digits, and an exponent needs 1 to 4 digits. "1.5e3" gives 1500 when the
// limit allows it, while ".", "1e" and "inf" give none. A shape such as "9e9999" passes the scan
// but is then refused by the finite and limit test.
std::optional<float> decodeNumber(std::string_view text, float limit) {
    // The shapes the language writes: [-]digits[.digits][e(+|-)digits], or [-].digits.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
    }
    if (digits == 0 || digits > 40) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        for (; i < text.size() && isDigit(text[i]); ++i) ++exponent;
        if (exponent == 0 || exponent > 4) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const float value = trelm::textToFloat(text);
    if (!std::isfinite(value) || std::fabs(value) > limit) return std::nullopt;
    return value;
}

// Negative scores become "000"; only the last three digits are kept.
std::string scoreField(int score) {
    std::string digits = trelm::intToText(score < 0 ? 0 : score);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits.substr(digits.size() - 3);
}

// "Ann" becomes "Ann" and seven blanks; a twelve-byte name keeps its last ten bytes. Widths count
// bytes.
std::string nameField(const std::string& name) {
    if (name.size() >= kTableNameWidth) return name.substr(name.size() - kTableNameWidth);
    return name + std::string(kTableNameWidth - name.size(), ' ');
}

// Each row is the texture character, three score digits and ten name characters, all unseparated,
// followed by netid, x and z, each ending with kFieldEnd. The rows run on with no mark between
// them, so the decoder relies on the fixed widths.
std::string encodePlayerTable(const PlayerTable& table) {
    std::string text;
    for (const TableRow& row : table) {
        text += smallChar(row.texture);
        text += scoreField(row.score);
        text += nameField(row.name);
        text += trelm::intToText(row.netid) + kFieldEnd;
        text += trelm::floatToText(row.x) + kFieldEnd;
        text += trelm::floatToText(row.z) + kFieldEnd;
    }
    return text;
}

// Reads exactly the table's four rows and then requires that nothing is left, so a text with extra
// or missing rows is rejected. The score digits are checked before textToInt reads them.
std::optional<PlayerTable> decodePlayerTable(std::string_view text) {
    PlayerTable table;
    Fields fields(text);
    for (TableRow& row : table) {
        const auto texture = fields.take(1);
        const auto score = fields.take(3);
        const auto name = fields.take(kTableNameWidth);
        if (!texture || !score || !name) return std::nullopt;
        const auto tex = smallInt((*texture)[0]);
        if (!tex) return std::nullopt;
        for (char c : *score)
            if (!isDigit(c)) return std::nullopt;
        const auto netid = fields.whole();
        const auto x = fields.number(kPositionLimit);
        const auto z = fields.number(kPositionLimit);
        if (!netid || !x || !z) return std::nullopt;
        row = {*tex, trelm::textToInt(*score), trimBlanks(*name), *netid, *x, *z};
    }
    if (!fields.done()) return std::nullopt;
    return table;
}

// The in-play flag is its own field: '!' for in play, '"' otherwise, each followed by a separator.
std::string encodeMarbles(const std::vector<MarbleRecord>& marbles) {
    std::string text;
    for (const MarbleRecord& m : marbles) {
        text += trelm::floatToText(m.x) + kFieldEnd;
        text += trelm::floatToText(m.z) + kFieldEnd;
        text += trelm::intToText(m.texture) + kFieldEnd;
        text += m.inplay ? '!' : '"';
        text += kFieldEnd;
    }
    return text;
}

// Reads records until the text runs out, so an empty text gives an empty list. More than
// kMaxMarbleRecords records, or any malformed field, rejects the whole list.
std::optional<std::vector<MarbleRecord>> decodeMarbles(std::string_view text) {
    std::vector<MarbleRecord> marbles;
    Fields fields(text);
    while (!fields.done()) {
        if (marbles.size() >= kMaxMarbleRecords) return std::nullopt;
        const auto x = fields.number(kPositionLimit);
        const auto z = fields.number(kPositionLimit);
        const auto texture = fields.whole();
        const auto flag = fields.next();
        if (!x || !z || !texture || !flag || flag->size() != 1 || ((*flag)[0] != '!' && (*flag)[0] != '"'))
            return std::nullopt;
        marbles.push_back({*x, *z, *texture, (*flag)[0] == '!'});
    }
    return marbles;
}

// Mode 2, stage 5, 10 balls and start 1 become the bytes 34, 37, 42 and 33.
std::string encodeSettings(const MatchSettings& s) {
    return {smallChar(s.gamemode), smallChar(s.curstage), smallChar(s.randomballs), smallChar(s.gamestart)};
}

// Only the length and the lowest byte value are checked here; the lobby's settings handler checks
// each value's range.
std::optional<MatchSettings> decodeSettings(std::string_view text) {
    if (text.size() != 4) return std::nullopt;
    const auto mode = smallInt(text[0]), stage = smallInt(text[1]), balls = smallInt(text[2]), start = smallInt(text[3]);
    if (!mode || !stage || !balls || !start) return std::nullopt;
    return MatchSettings{*mode, *stage, *balls, *start};
}

// The name is sent whole; the decoder keeps at most kMaxNameLength bytes of it.
std::string encodeDescription(const PlayerDescription& d) { return smallChar(d.texture) + d.name; }

// A text of just the texture byte decodes to an empty name.
std::optional<PlayerDescription> decodeDescription(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto texture = smallInt(text[0]);
    if (!texture) return std::nullopt;
    return PlayerDescription{*texture, std::string(text.substr(1, kMaxNameLength))};
}

// Six numbers: the first five each end with a separator, the yaw does not.
std::string encodeShot(const ShotMessage& s) {
    std::string text;
    for (float v : {s.power, s.vx, s.vz, s.x, s.z}) text += trelm::floatToText(v) + kFieldEnd;
    return text + trelm::floatToText(s.yaw);
}

std::optional<ShotMessage> decodeShot(std::string_view text) {
    Fields fields(text);
    const auto power = fields.number(kSpeedLimit);
    const auto vx = fields.number(kSpeedLimit);
    const auto vz = fields.number(kSpeedLimit);
    const auto x = fields.number(kPositionLimit);
    const auto z = fields.number(kPositionLimit);
    // The yaw is the last field, without a separator after it.
    const auto yaw = decodeNumber(fields.rest(), kPositionLimit);
    if (!power || !vx || !vz || !x || !z || !yaw) return std::nullopt;
    return ShotMessage{*power, *vx, *vz, *x, *z, *yaw};
}

// The current player and a separator, then the state's digits or nothing; an empty remainder
// decodes as no state.
std::string encodeRejoinAnswer(const RejoinAnswer& answer) {
    return trelm::intToText(answer.curplayer) + kFieldEnd + (answer.state ? trelm::intToText(*answer.state) : "");
}

std::optional<RejoinAnswer> decodeRejoinAnswer(std::string_view text) {
    Fields fields(text);
    const auto curplayer = fields.whole();
    if (!curplayer) return std::nullopt;
    RejoinAnswer answer{*curplayer, std::nullopt};
    if (const std::string_view state = fields.rest(); !state.empty()) {
        answer.state = decodeWhole(state);
        if (!answer.state) return std::nullopt;
    }
    return answer;
}

}  // namespace kamiro
