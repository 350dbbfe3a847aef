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

// Messages 1..kMessageTexts in order, then those numbered from kLaterTexts on.
// The language names take the numbers between, from kMessageTexts + 1: the
// game knows them there, and a text added later moves no number in use.
constexpr int kMessageTexts = 146;
constexpr int kLaterTexts = 149;
std::span<const Message> messages();

}  // namespace assets
