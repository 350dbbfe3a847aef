// The session packet and discovery answer decoders on any bytes. Checked:
// they never read past the input; what they accept encodes back to exactly
// the same bytes (so nothing is accepted with stray or missing bytes).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "commands/session_protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::span<const std::uint8_t> input(bytes, size);
    if (const auto reply = trelm::decodeDiscoveryReply(input)) {
        const std::vector<std::uint8_t> again = trelm::encodeDiscoveryReply(*reply);
        if (again.size() != size || !std::equal(again.begin(), again.end(), input.begin())) std::abort();
    }
    const auto packet = trelm::decodePacket(input);
    if (!packet) return 0;
    const std::vector<std::uint8_t> again = trelm::encodePacket(*packet);
    if (again.size() != size || !std::equal(again.begin(), again.end(), input.begin())) std::abort();
    if (trelm::decodePacket(again) != packet) std::abort();
    return 0;
}
