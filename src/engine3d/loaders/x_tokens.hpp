// The tokens of ".x" files, from the text or the binary encoding: both give
// the same stream, so one reader serves them. Binary lists of numbers come
// out one number at a time, and the binary type keywords of templates come
// out as the names the text encoding spells them with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trelm::e3d::model {

enum class XToken {
    Name, String, Number, Guid, Open, Close, Separator, Template, OpenBracket, CloseBracket, Dot, Other, End, Error
};

class XTokens {
public:
    // After the 16-byte header; `binary` and `doubles` come from it.
    XTokens(std::string_view body, bool binary, bool doubles) : s_(body), binary_(binary), doubles_(doubles) {}

    XToken next();
    // The text of the last Name or String, the value of the last Number.
    const std::string& text() const { return text_; }
    double number() const { return number_; }

private:
    XToken nextText();
    XToken nextBinary();
    bool need(std::size_t n) const { return n <= s_.size() - pos_; }
    std::uint32_t u32();

    std::string_view s_;
    std::size_t pos_ = 0;
    bool binary_, doubles_;
    std::string text_;
    double number_ = 0;
    // What is left of a binary list of integers or floats.
    std::uint32_t listLeft_ = 0;
    bool listFloats_ = false;
};

}  // namespace trelm::e3d::model
