// The game's message decoders on any bytes. Checked: they never crash or
// read past the input, and what one accepts, written again, reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/network/net_codec.hpp"

namespace {

template <typename Decode, typename Encode>
void roundTrip(std::string_view text, Decode decode, Encode encode) {
    const auto first = decode(text);
    if (!first) return;
    const auto again = decode(encode(*first));
    if (!again) std::abort();
    if (encode(*again) != encode(*first)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    using namespace kamiro;
    roundTrip(text, decodePlayerTable, encodePlayerTable);
    roundTrip(text, decodeMarbles, encodeMarbles);
    roundTrip(text, decodeSettings, encodeSettings);
    roundTrip(text, decodeDescription, encodeDescription);
    roundTrip(text, decodeShot, encodeShot);
    roundTrip(text, decodeRejoinAnswer, encodeRejoinAnswer);
    return 0;
}
