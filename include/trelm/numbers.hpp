// The language's conversions between numbers and text, for C++ programs that
// write numbers into texts other programs read back (files, messages): the
// same rules as Str and the language's implicit conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trelm {

// "-7"; the decimal digits of the value.
std::string intToText(std::int32_t value);
// Six significant digits: "1.0", "0.001", "123457.0", "1.e+008", "NaN".
std::string floatToText(float value);
// A leading number is taken and the rest ignored; no number gives 0. Ints wrap
// around on overflow ("12abc" is 12, "abc" is 0, " -7" is -7).
std::int32_t textToInt(std::string_view text);
float textToFloat(std::string_view text);

}  // namespace trelm
