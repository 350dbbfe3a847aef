// The transport of sessions: one endpoint per machine with connections to
// other machines, each carrying reliable ordered and unreliable packets, with
// keep-alives that end a connection to a machine that stops answering. Peers
// are small ids of this endpoint's own, never reused while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/net_sockets.hpp"

namespace trelm {

// A connected machine not heard from for this long is asked, outside the
// connection, whether it still has this one; no answer within a few round
// trips ends the connection.
inline constexpr int kLinkSilenceMs = 1000;

struct LinkEvent {
    enum class Kind { Connected, Received, Disconnected };
    // Why a connection ended: the other side said goodbye (or answered that
    // it has no connection from here), it fell silent, or it let this
    // endpoint go while this one was not answering (the whole process frozen).
    // SilentAfterStall: asked after this endpoint's stall, it neither answered
    // nor was heard: either it is gone, or everyone let this endpoint go.
    enum class End { Goodbye, Silent, DroppedUs, SilentAfterStall };
    Kind kind = Kind::Received;
    std::uint32_t peer = 0;
    std::vector<std::uint8_t> data;  // Received
    End end = End::Goodbye;          // Disconnected
};

class SessionLink {
public:
    // Listening on every interface at the port (0: any free port); null when
    // the port is taken or the system refuses.
    static std::unique_ptr<SessionLink> open(std::int32_t port);
    virtual ~SessionLink() = default;

    virtual std::int32_t port() const = 0;
    // Starts a connection; Connected (or Disconnected) follows. 0 on failure.
    virtual std::uint32_t connect(const NetEndpoint& to) = 0;
    virtual bool send(std::uint32_t peer, std::span<const std::uint8_t> bytes, bool reliable) = 0;
    // The next event, waiting at most `ms`; false when none came.
    virtual bool poll(LinkEvent& event, int ms) = 0;
    // Ends a connection with a goodbye; no event follows for it.
    virtual void disconnect(std::uint32_t peer) = 0;
    virtual NetEndpoint endpoint(std::uint32_t peer) const = 0;
    // Milliseconds since the other side last answered anything; -1 for no
    // such connection.
    virtual int quietMs(std::uint32_t peer) const = 0;
    // Datagrams that are exactly `query` (not the transport's) are answered
    // with `answer` from this endpoint's port; an empty answer ignores them.
    virtual void answerQueries(std::vector<std::uint8_t> query, std::vector<std::uint8_t> answer) = 0;
};

}  // namespace trelm
