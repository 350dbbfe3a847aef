/*
 * Turns a .x body into tokens, one per next() call, from either encoding. The text path skips
 * whitespace and line comments, then classifies by the first character. The binary path reads a
 * 16-bit id in the machine's byte order, followed by its payload. A binary number list is opened
 * by reading its count, and listLeft_ then carries it across calls so its values come out as
 * single Number tokens. text_ and number_ keep the last name, string or number until a later token
 * of that kind replaces them.
 */
#include "engine3d/loaders/x_tokens.hpp"

#include <charconv>
#include <cstring>
#include <iterator>

namespace trelm::e3d::model {

namespace {

// Names may go on with digits, '-' and '.', so "a.b-1" is one name; '-' can't start a name, so
// "-1" goes to the number path.
bool nameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool nameChar(char c) { return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool numberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// Binary token ids.
enum : std::uint16_t {
    // Ids in 0x0C to 0x11 that the switch doesn't list come out as Other; any other unlisted id is
    // Error.
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOpenBrace = 0x0A,
    kCloseBrace = 0x0B,
    kOpenBracket = 0x0E,
    kCloseBracket = 0x0F,
    kDot = 0x12,
    kComma = 0x13,
    kSemicolon = 0x14,
    kTemplate = 0x1F,
    kFirstKeyword = 0x28,
    kLastKeyword = 0x34,
};

// The type keywords from kFirstKeyword on, as the text encoding writes them.
constexpr const char* kKeywords[] = {"WORD", "DWORD", "FLOAT", "DOUBLE", "CHAR", "UCHAR", "SWORD",
                                     "SDWORD", "VOID", "STRING", "UNICODE", "CSTRING", "array"};
// Keeps the table in step with the id range: 13 ids, 0x28 to 0x34, map to 13 names, so id -
// kFirstKeyword always indexes inside the table.
static_assert(std::size(kKeywords) == kLastKeyword - kFirstKeyword + 1);

}  // namespace

XToken XTokens::next() { return binary_ ? nextBinary() : nextText(); }

// No bounds check here; each caller first checks need(4) or a list count that covers the read.
std::uint32_t XTokens::u32() {
    std::uint32_t v;
    std::memcpy(&v, s_.data() + pos_, 4);
    pos_ += 4;
    return v;
}

// Each byte up to and including space counts as whitespace, and the unsigned cast keeps bytes from
// 0x80 up out of it. The loop repeats so runs of blank and comment lines are skipped in one call.
XToken XTokens::nextText() {
    for (;;) {
        while (pos_ < s_.size() && static_cast<unsigned char>(s_[pos_]) <= ' ') ++pos_;
        if (pos_ >= s_.size()) return XToken::End;
        const char c = s_[pos_];
        if (c == '#' || (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/')) {
            while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            continue;
        }
        break;
    }
    const char c = s_[pos_];
    switch (c) {
    case '{': ++pos_; return XToken::Open;
    case '}': ++pos_; return XToken::Close;
    case ',':
    case ';': ++pos_; return XToken::Separator;
    case '[': ++pos_; return XToken::OpenBracket;
    case ']': ++pos_; return XToken::CloseBracket;
    // A dot followed by a non-digit is a Dot, so "..." gives three Dots. A dot as the last byte
    // falls through to the number path, where from_chars fails and gives Error.
    case '.':
        // "[...]" in a template; ".5" is a number.
        if (pos_ + 1 < s_.size() && (s_[pos_ + 1] < '0' || s_[pos_ + 1] > '9')) {
            ++pos_;
            return XToken::Dot;
        }
        break;
    // The GUID's text is skipped unchecked. With no '>' the result is Error and pos_ stays put, so
    // later calls give Error again.
    case '<': {
        const std::size_t close = s_.find('>', pos_);
        if (close == std::string_view::npos) return XToken::Error;
        pos_ = close + 1;
        return XToken::Guid;
    }
    // A string has no escapes and ends at the next quote; text_ gets its contents without the
    // quotes.
    case '"': {
        const std::size_t close = s_.find('"', pos_ + 1);
        if (close == std::string_view::npos) return XToken::Error;
        text_.assign(s_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        return XToken::String;
    }
    default: break;
    }
    if (nameStart(c)) {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && nameChar(s_[pos_])) ++pos_;
        text_.assign(s_.substr(start, pos_ - start));
        // The match is case-sensitive, so "Template" is a Name.
        return text_ == "template" ? XToken::Template : XToken::Name;
    }
    // from_chars doesn't take a leading '+', so it is stepped over: "+1.5e2" reads as 150. A
    // failed parse leaves pos_ unchanged.
    if (numberStart(c)) {
        const char* first = s_.data() + pos_;
        if (*first == '+') ++first;
        const auto [end, error] = std::from_chars(first, s_.data() + s_.size(), number_);
        if (error != std::errc() || end == first) return XToken::Error;
        pos_ = static_cast<std::size_t>(end - s_.data());
        return XToken::Number;
    }
    return XToken::Error;
}

// Values of an open list come first, one per call. Their size was checked when the list was
// opened, so no need() is done here. Float values are 8 bytes with doubles_ and 4 bytes otherwise;
// integer values are unsigned 32-bit.
XToken XTokens::nextBinary() {
    if (listLeft_ > 0) {
        --listLeft_;
        if (listFloats_ && doubles_) {
            double d;
            std::memcpy(&d, s_.data() + pos_, 8);
            pos_ += 8;
            number_ = d;
        } else if (listFloats_) {
            float f;
            std::memcpy(&f, s_.data() + pos_, 4);
            pos_ += 4;
            number_ = f;
        } else {
            number_ = u32();
        }
        return XToken::Number;
    }
    // End comes only exactly at the end; a single trailing byte can't hold an id and gives Error.
    if (pos_ >= s_.size()) return XToken::End;
    if (!need(2)) return XToken::Error;
    std::uint16_t id;
    std::memcpy(&id, s_.data() + pos_, 2);
    pos_ += 2;
    switch (id) {
    // A 32-bit length followed by that many bytes, with no terminator.
    case kName:
    case kString: {
        if (!need(4)) return XToken::Error;
        const std::uint32_t n = u32();
        if (!need(n)) return XToken::Error;
        text_.assign(s_.substr(pos_, n));
        pos_ += n;
        return id == kName ? XToken::Name : XToken::String;
    }
    case kInteger:
        if (!need(4)) return XToken::Error;
        number_ = u32();
        return XToken::Number;
    // The GUID's 16 bytes are skipped unread.
    case kGuid:
        if (!need(16)) return XToken::Error;
        pos_ += 16;
        return XToken::Guid;
    // The count is checked against the remaining bytes divided by the element size, so n * size
    // never overflows or reads past the end. For example, 10 floats with doubles_ need 80 bytes.
    case kIntegerList:
    case kFloatList: {
        if (!need(4)) return XToken::Error;
        const std::uint32_t n = u32();
        const std::size_t size = id == kFloatList && doubles_ ? 8 : 4;
        if (n > (s_.size() - pos_) / size) return XToken::Error;
        listLeft_ = n;
        listFloats_ = id == kFloatList;
        // An empty list is a separator in effect.
        return n == 0 ? XToken::Separator : nextBinary();
    }
    case kOpenBrace: return XToken::Open;
    case kCloseBrace: return XToken::Close;
    case kComma:
    case kSemicolon: return XToken::Separator;
    case kTemplate: return XToken::Template;
    case kOpenBracket: return XToken::OpenBracket;
    case kCloseBracket: return XToken::CloseBracket;
    case kDot: return XToken::Dot;
    default:
        // A type keyword comes out as a Name with the table's spelling; for example, id 0x2A gives
        // "FLOAT".
        if (id >= kFirstKeyword && id <= kLastKeyword) {
            text_ = kKeywords[id - kFirstKeyword];
            return XToken::Name;
        }
        // Parentheses and angle brackets: no part of what the reader accepts.
        if (id >= 0x0C && id <= 0x11) return XToken::Other;
        // The id's two bytes have already been consumed at this point.
        return XToken::Error;
    }
}

}  // namespace trelm::e3d::model
