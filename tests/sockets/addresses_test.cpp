// Address text, host-name resolution and the host address list.
#include <algorithm>
#include <vector>

#include "sockets_test_support.hpp"

namespace trelm {
namespace {

using test::errorOf;
using test::kLoopback;
using test::rs;
using test::text;

using Addresses = test::SocketsTest;

TEST_F(Addresses, DottedIPWritesTheMostSignificantByteFirst) {
    const struct {
        std::int32_t ip;
        const char* dotted;
    } cases[] = {{kLoopback, "127.0.0.1"}, {-1, "255.255.255.255"}, {0, "0.0.0.0"}, {0x0A000102, "10.0.1.2"}};
    for (const auto& c : cases) EXPECT_EQ(text(cmd_DottedIP(c.ip)), c.dotted);
}

TEST_F(Addresses, CountHostIPsReplacesTheListAndHostIPReadsIt) {
    const std::int32_t n = cmd_CountHostIPs(rs("localhost"));
    ASSERT_GE(n, 1);
    std::vector<std::int32_t> found;
    for (std::int32_t i = 1; i <= n; ++i) found.push_back(cmd_HostIP(i));
    EXPECT_NE(std::find(found.begin(), found.end(), kLoopback), found.end());

    // Indices run from 1 to the count; 0, one past the end and a negative index all raise the same
    // error.
    for (std::int32_t bad : {0, n + 1, -1}) EXPECT_EQ(errorOf([&] { cmd_HostIP(bad); }), "Host index out of range");

    // A name that does not resolve gives 0 and empties the list, so index 1, valid just before, is
    // now out of range.
    EXPECT_EQ(cmd_CountHostIPs(rs("no-such-host.invalid")), 0);
    EXPECT_EQ(errorOf([] { cmd_HostIP(1); }), "Host index out of range");
}

// The first of this machine's own addresses is the one other machines reach.
TEST_F(Addresses, TheEmptyNameListsThisMachinesAddressesOutsideFirst) {
    const std::int32_t n = cmd_CountHostIPs(rs(""));
    ASSERT_GE(n, 1);
    const std::vector<std::uint32_t> own = localAddresses();
    ASSERT_EQ(static_cast<std::size_t>(n), own.size());
    // The first address must be outside 127.x.x.x only when such an address exists; a machine with
    // loopback alone skips the check.
    const bool hasNetwork =
        std::any_of(own.begin(), own.end(), [](std::uint32_t ip) { return (ip >> 24) != 127; });
    if (hasNetwork) {
        EXPECT_NE(static_cast<std::uint32_t>(cmd_HostIP(1)) >> 24, 127u);
    }
}

}  // namespace
}  // namespace trelm
