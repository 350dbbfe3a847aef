// Sockets in a whole run: waits keep the window's events flowing, so a
// requested end stops them; the end of the run closes what a program left open.
#include <string>
#include <vector>

#include "sockets_test_support.hpp"
#include "startup/host_runtime.hpp"
#include "startup/recording_host.hpp"
#include "startup/system_commands.hpp"

namespace trelm {
namespace {

using test::rs;

// The entries below are capture-free lambdas used as plain function pointers, so the port can
// reach them only through this global, which each case sets before its run.
std::int32_t g_port = 0;

TEST(SocketsInARun, WaitsEndQuietlyOnceTheEndIsRequested) {
    const struct {
        const char* name;
        void (*entry)();
    } cases[] = {
        {"AcceptTCPStream",
         [] {
             // The second value is the accept wait, here a minute: the accept can end within the
             // test only because the end was requested first.
             cmd_TCPTimeouts(10000, 60000);
             const std::int32_t server = cmd_CreateTCPServer(g_port);
             runtimeGetRuntime()->requestEnd();
             cmd_AcceptTCPStream(server);
             cmd_DebugLog(rs("not reached"));
         }},
        {"ReadInt",
         [] {
             // Here the minute is the read wait, and ReadInt reads a client that nothing writes
             // to; the UDP stream is left open for the end of the run to close.
             cmd_TCPTimeouts(60000, 10000);
             const std::int32_t server = cmd_CreateTCPServer(g_port);
             const std::int32_t client = cmd_OpenTCPStream(rs("127.0.0.1"), g_port, 0);
             cmd_AcceptTCPStream(server);
             cmd_CreateUDPStream(0);
             runtimeGetRuntime()->requestEnd();
             cmd_ReadInt(client);
             cmd_DebugLog(rs("not reached"));
         }},
    };
    for (const auto& c : cases) {
        g_port = test::freePort(NetSocket::Kind::Tcp);
        testing_support::RecordingHost host;
        runtimeGetRuntime()->runModule(c.entry, "", &host);
        // No log shows the code after the interrupted wait never ran; the zero counts show the
        // run's end closed what the entry left open.
        EXPECT_TRUE(host.logs.empty()) << c.name;
        EXPECT_TRUE(host.errors().empty()) << c.name;
        EXPECT_EQ(openTcpStreamCount(), 0u);
        EXPECT_EQ(openTcpServerCount(), 0u);
        EXPECT_EQ(openUdpStreamCount(), 0u);
        EXPECT_EQ(liveStreamCount(), 0u);
    }
}

}  // namespace
}  // namespace trelm
