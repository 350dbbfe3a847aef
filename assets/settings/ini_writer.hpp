// INI files as the game reads them: sections of key=value lines, CRLF line
// ends, numbers written the same way on every machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace assets {

class IniWriter {
public:
    void section(std::string_view name);
    void key(std::string_view name, std::string_view value);
    void key(std::string_view name, int value);
    // The shortest form that reads back the same ("0.985", "100").
    void key(std::string_view name, double value);
    // Comma-separated numbers: "100,-300".
    void numbers(std::string_view name, const std::vector<double>& values);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

std::string formatNumber(double value);

}  // namespace assets
