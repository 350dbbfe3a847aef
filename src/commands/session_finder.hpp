// Finds the sessions hosted on the local network: asks every broadcast
// address (and this machine) at the session port, and gathers the hosts'
// answers as they come.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net_sockets.hpp"

namespace trelm {

struct FoundSession {
    std::string name;
    NetEndpoint at;  // where its host listens
    bool operator==(const FoundSession&) const = default;
};

class SessionFinder {
public:
    // Null when no socket can be had.
    static std::unique_ptr<SessionFinder> open(std::int32_t port);

    // Starts a new round of asking; false when the question went nowhere.
    bool ask();
    // Takes in the answers that arrived; the sessions that answered this
    // round, in order of answering, each once.
    const std::vector<FoundSession>& gather();

private:
    SessionFinder(NetSocket socket, std::int32_t port) : socket_(std::move(socket)), port_(port) {}

    NetSocket socket_;
    std::int32_t port_;
    std::vector<std::uint32_t> ownAddresses_;
    std::vector<FoundSession> found_;
};

}  // namespace trelm
