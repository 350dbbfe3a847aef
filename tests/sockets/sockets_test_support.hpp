// The stream, bank and sockets libraries around each test, free loopback
// ports, and a connected pair of TCP streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/banks.hpp"
#include "commands/sockets.hpp"
#include "commands/stream.hpp"
#include "commands/stream_commands.hpp"
#include "core/command_library.hpp"
#include "language/runtime_string.hpp"
#include "platform/net_sockets.hpp"
#include "runtime_error_of.hpp"

namespace trelm::test {

inline constexpr std::int32_t kLoopback = 0x7F000001;

inline RuntimeString* rs(std::string_view text) { return newString(text); }
inline std::string text(RuntimeString* s) { return takeString(s); }

// A port no socket holds at the moment of asking.
inline std::int32_t freePort(NetSocket::Kind kind) {
    NetSocket probe(kind);
    if (!probe.valid() || !probe.bindAny(0)) return 0;
    auto local = probe.localEndpoint();
    return local ? local->port : 0;
}

class SocketsTest : public testing::Test {
protected:
    void SetUp() override {
        strings_ = liveStringCount();
        for (const CommandLibrary* lib : kLibraries) {
            if (lib->create) {
                ASSERT_TRUE(lib->create());
            }
        }
        // Short waits: nothing here waits long for what loopback delivers at once.
        cmd_TCPTimeouts(2000, 2000);
        cmd_UDPTimeouts(2000);
    }
    void TearDown() override {
        for (auto it = std::rbegin(kLibraries); it != std::rend(kLibraries); ++it)
            if ((*it)->destroy) (*it)->destroy();
        EXPECT_EQ(liveStringCount(), strings_) << "a string was not released";
        EXPECT_EQ(liveStreamCount(), 0u);
    }

    // A server on a free port, a client connected to it and the server's end.
    struct Connection {
        std::int32_t server = 0, client = 0, accepted = 0, port = 0;
    };
    Connection connect(std::string_view host = "127.0.0.1") {
        Connection c;
        c.port = freePort(NetSocket::Kind::Tcp);
        c.server = cmd_CreateTCPServer(c.port);
        c.client = cmd_OpenTCPStream(rs(host), c.port, 0);
        c.accepted = c.server && c.client ? cmd_AcceptTCPStream(c.server) : 0;
        EXPECT_NE(c.accepted, 0);
        return c;
    }

private:
    static constexpr const CommandLibrary* kLibraries[] = {&streamLibrary, &socketsLibrary, &bankLibrary};
    std::int32_t strings_ = 0;
};

}  // namespace trelm::test
