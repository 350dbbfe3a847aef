/*
 * Builds INI text in one string: section() and key() append CRLF-ended lines, and the int, double
 * and list overloads turn numbers into text before calling the string key(). Every section after
 * the first gets a blank line before it.
 */
#include "settings/ini_writer.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace assets {

std::string formatNumber(double value) {
    // Whole values under a billion in size are written as integers, so 100.0 becomes "100".
    if (value == std::floor(value) && std::fabs(value) < 1e9) return std::to_string(static_cast<long long>(value));
    char buffer[32];
    // Tries 1 to 17 significant digits and stops at the first that reads back as the same double
    // or the same float. For example, 0.985f widened to a double stops at "0.985". If no shorter
    // form fits, the 17-digit text stays in the buffer.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value || static_cast<float>(std::strtod(buffer, nullptr)) == static_cast<float>(value))
            break;
    }
    return buffer;
}

void IniWriter::section(std::string_view name) {
    if (!text_.empty()) text_ += "\r\n";
    text_ += "[";
    text_ += name;
    text_ += "]\r\n";
}

void IniWriter::key(std::string_view name, std::string_view value) {
    text_ += name;
    text_ += "=";
    text_ += value;
    text_ += "\r\n";
}

void IniWriter::key(std::string_view name, int value) { key(name, std::to_string(value)); }

void IniWriter::key(std::string_view name, double value) { key(name, formatNumber(value)); }

void IniWriter::numbers(std::string_view name, const std::vector<double>& values) {
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) joined += ",";
        joined += formatNumber(values[i]);
    }
    key(name, joined);
}

}  // namespace assets
