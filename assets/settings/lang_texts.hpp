// Every numbered message of the game in its two languages, as UTF-8.
#pragma once

#include <span>
#include <string_view>

namespace assets {

struct Message {
    int number;
    std::string_view portuguese;  // Brazilian
    std::string_view english;
};

// Messages 1..kMessageTexts in order; the language names follow them in the file.
constexpr int kMessageTexts = 146;
std::span<const Message> messages();

}  // namespace assets
