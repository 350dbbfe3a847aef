// The message of the runtime error a call raises, for the tests of every layer.
#pragma once

#include <string>

#include "core/runtime_error.hpp"

namespace trelm::test {

// "" when the call raises none; "(quiet end)" for an end without a message.
template <class Call>
std::string errorOf(Call call) {
    try {
        call();
    } catch (const kxEx& e) {
        return e.message ? e.message : "(quiet end)";
    }
    return "";
}

}  // namespace trelm::test
