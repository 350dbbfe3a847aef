// The socket commands, their registries and the sockets library's create and
// destroy.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commands/socket_wait.hpp"
#include "commands/sockets.hpp"
#include "commands/tcp_stream.hpp"
#include "commands/udp_stream.hpp"
#include "core/handles.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/net_sockets.hpp"

namespace trelm {

namespace {

// state is 0 while usable and -1 after a failed wait or accept; AcceptTCPStream returns 0 from
// then on.
struct TcpServer {
    NetSocket socket;
    std::int32_t state = 0;
    std::unordered_set<std::int32_t> accepted;  // handles of the streams it accepted

    // Only a server that failed is closed abortively; otherwise the socket's own destructor closes
    // it.
    ~TcpServer() {
        if (state == -1) socket.closeAbortively();
    }
};

// Streams are kept by their stream handle, so one handle serves the stream
// commands and the socket commands alike.
template <typename T>
using StreamMap = std::unordered_map<std::int32_t, std::unique_ptr<T>>;

// One static instance, shared by every command, holds all open streams and servers, the time-outs,
// and the last host lookup.
struct Sockets {
    SocketTimeouts timeouts;
    StreamMap<TcpStream> tcpStreams;
    StreamMap<UdpStream> udpStreams;
    HandleRegistry<TcpServer> servers;
    // The result of the last CountHostIPs, read by HostIP with a 1-based index.
    std::vector<std::uint32_t> hostIPs;
};

Sockets& sockets() {
    static Sockets s;
    return s;
}

// An unknown handle raises the given runtime error instead of returning a reference.
template <typename T>
T& streamIn(StreamMap<T>& map, std::int32_t handle, const char* error) {
    auto it = map.find(handle);
    if (it == map.end()) raiseRuntimeError(error);
    return *it->second;
}

TcpStream& tcpStream(std::int32_t handle) {
    return streamIn(sockets().tcpStreams, handle, "TCP Stream does not exist");
}

UdpStream& udpStream(std::int32_t handle) {
    return streamIn(sockets().udpStreams, handle, "UDP Stream does not exist");
}

TcpServer& tcpServer(std::int32_t handle) {
    TcpServer* server = sockets().servers.find(handle);
    if (!server) raiseRuntimeError("TCP Server does not exist");
    return *server;
}

template <typename T>
std::int32_t keep(StreamMap<T>& map, std::unique_ptr<T> stream) {
    // The stream's own handle becomes the key, so the returned number works as a map key and as a
    // stream handle.
    const std::int32_t handle = stream->handle();
    map.emplace(handle, std::move(stream));
    return handle;
}

// Takes the map's contents first, so each destructor runs once, outside the map.
template <typename T>
void closeAll(StreamMap<T>& map) {
    auto doomed = std::move(map);
    // A moved-from unordered_map is valid but unspecified, so it is cleared explicitly before the
    // doomed copy releases the streams.
    map.clear();
    doomed.clear();
}

std::optional<std::uint32_t> serverAddress(const std::string& name) {
    // A dotted address other than all ones is used as is; anything else is resolved by name, and
    // the first result is taken.
    if (auto ip = parseDottedIPv4(name); ip && *ip != 0xFFFFFFFFu) return ip;
    const std::vector<std::uint32_t> found = resolveHost(name);
    if (found.empty()) return std::nullopt;
    return found.front();
}

}  // namespace

SocketTimeouts& socketTimeouts() { return sockets().timeouts; }

std::size_t openTcpStreamCount() { return sockets().tcpStreams.size(); }
std::size_t openTcpServerCount() { return sockets().servers.size(); }
std::size_t openUdpStreamCount() { return sockets().udpStreams.size(); }

extern "C" {

RuntimeString* cmd_DottedIP(std::int32_t ip) {
    const auto a = static_cast<std::uint32_t>(ip);
    return newString(std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                     std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255));
}

std::int32_t cmd_CountHostIPs(RuntimeString* host_name) {
    sockets().hostIPs = resolveHost(takeString(host_name));
    return static_cast<std::int32_t>(sockets().hostIPs.size());
}

std::int32_t cmd_HostIP(std::int32_t host_index) {
    const auto& list = sockets().hostIPs;
    // Example: after CountHostIPs returned 2, only indexes 1 and 2 are valid.
    if (host_index < 1 || static_cast<std::size_t>(host_index) > list.size())
        raiseRuntimeError("Host index out of range");
    return static_cast<std::int32_t>(list[static_cast<std::size_t>(host_index) - 1]);
}

std::int32_t cmd_CreateUDPStream(std::int32_t port) {
    NetSocket socket(NetSocket::Kind::Udp);
    if (!socket.valid() || !socket.bindAny(port)) return 0;
    return keep(sockets().udpStreams, std::make_unique<UdpStream>(std::move(socket)));
}

void cmd_CloseUDPStream(std::int32_t udp_stream) {
    // The lookup runs first so that an unknown handle raises an error instead of erasing nothing.
    udpStream(udp_stream);
    sockets().udpStreams.erase(udp_stream);
}

void cmd_SendUDPMsg(std::int32_t udp_stream, std::int32_t dest_ip, std::int32_t dest_port) {
    udpStream(udp_stream).send(static_cast<std::uint32_t>(dest_ip), dest_port);
}

std::int32_t cmd_RecvUDPMsg(std::int32_t udp_stream) {
    return static_cast<std::int32_t>(udpStream(udp_stream).receive());
}

std::int32_t cmd_UDPStreamIP(std::int32_t udp_stream) {
    return static_cast<std::int32_t>(udpStream(udp_stream).local().ip);
}

std::int32_t cmd_UDPStreamPort(std::int32_t udp_stream) { return udpStream(udp_stream).local().port; }

std::int32_t cmd_UDPMsgIP(std::int32_t udp_stream) {
    return static_cast<std::int32_t>(udpStream(udp_stream).lastSource().ip);
}

std::int32_t cmd_UDPMsgPort(std::int32_t udp_stream) { return udpStream(udp_stream).lastSource().port; }

void cmd_UDPTimeouts(std::int32_t recv_timeout) { sockets().timeouts.udpReceive = recv_timeout; }

std::int32_t cmd_OpenTCPStream(RuntimeString* server, std::int32_t server_port, std::int32_t local_port) {
    const std::optional<std::uint32_t> ip = serverAddress(takeString(server));
    if (!ip) return 0;
    NetSocket socket(NetSocket::Kind::Tcp);
    // local_port 0 leaves the socket unbound, so the system picks the local port. Every failure
    // returns 0 instead of raising.
    if (!socket.valid() || (local_port != 0 && !socket.bindAny(local_port))) return 0;
    // Bounded, so an address that never answers costs the time-out, not minutes.
    if (!socket.startConnect({*ip, server_port})) return 0;
    if (waitResponsive(socket, WaitFor::Write, Deadline(tcpBlockingBound())) != NetWait::Ready ||
        !socket.connectResult())
        return 0;
    // Server handle 0 marks a stream this machine opened, not one a server accepted.
    return keep(sockets().tcpStreams, std::make_unique<TcpStream>(std::move(socket), 0));
}

void cmd_CloseTCPStream(std::int32_t tcp_stream) {
    const std::int32_t server = tcpStream(tcp_stream).server();
    // Removing the stream from its server's set keeps CloseTCPServer from erasing a handle that
    // has already been closed.
    if (TcpServer* owner = sockets().servers.find(server)) owner->accepted.erase(tcp_stream);
    sockets().tcpStreams.erase(tcp_stream);
}

std::int32_t cmd_CreateTCPServer(std::int32_t port) {
    auto server = std::make_unique<TcpServer>();
    server->socket = NetSocket(NetSocket::Kind::Tcp);
    // Listens with a backlog of 5 pending connections. A socket or listen failure returns 0, and
    // the TcpServer is freed without being registered.
    if (!server->socket.valid() || !server->socket.listenAny(port, 5)) return 0;
    return sockets().servers.add(std::move(server));
}

void cmd_CloseTCPServer(std::int32_t tcp_server) {
    TcpServer& server = tcpServer(tcp_server);
    // The accepted streams are closed before the server is removed, so none outlives the registry
    // entry that names it.
    for (std::int32_t stream : server.accepted) sockets().tcpStreams.erase(stream);
    server.accepted.clear();
    sockets().servers.remove(tcp_server);
}

std::int32_t cmd_AcceptTCPStream(std::int32_t tcp_server) {
    TcpServer& server = tcpServer(tcp_server);
    keepResponsive();
    // A server that has failed once stays failed and never accepts again.
    if (server.state != 0) return 0;
    // Waits up to the tcpAccept time-out. A time-out is not an error: it returns 0 and leaves the
    // server usable.
    switch (waitResponsive(server.socket, WaitFor::Read, Deadline(sockets().timeouts.tcpAccept))) {
    case NetWait::TimedOut:
        return 0;
    case NetWait::Failed:
        server.state = -1;
        return 0;
    case NetWait::Ready:
        break;
    }
    NetSocket connection = server.socket.accept();
    if (!connection.valid()) {
        server.state = -1;
        return 0;
    }
    const std::int32_t handle =
        keep(sockets().tcpStreams, std::make_unique<TcpStream>(std::move(connection), tcp_server));
    // Recorded so that closing the server also closes this stream.
    server.accepted.insert(handle);
    return handle;
}

std::int32_t cmd_TCPStreamIP(std::int32_t tcp_stream) {
    return static_cast<std::int32_t>(tcpStream(tcp_stream).remote().ip);
}

std::int32_t cmd_TCPStreamPort(std::int32_t tcp_stream) { return tcpStream(tcp_stream).remote().port; }

// Both values take effect on later calls; an accept already waiting keeps its deadline.
void cmd_TCPTimeouts(std::int32_t read_millis, std::int32_t accept_millis) {
    sockets().timeouts.tcpRead = read_millis;
    sockets().timeouts.tcpAccept = accept_millis;
}

}  // extern "C"

namespace {

// The leading mark of each string matches its function's result, with $ for the string from
// cmd_DottedIP, % for integer results and none for void. Each parameter carries the same mark, and
// "=0" gives it a default.
void link(Registrar& r) {
    TRELM_COMMAND(r, "$DottedIP%IP", cmd_DottedIP);
    TRELM_COMMAND(r, "%CountHostIPs$host_name", cmd_CountHostIPs);
    TRELM_COMMAND(r, "%HostIP%host_index", cmd_HostIP);
    TRELM_COMMAND(r, "%CreateUDPStream%port=0", cmd_CreateUDPStream);
    TRELM_COMMAND(r, "CloseUDPStream%udp_stream", cmd_CloseUDPStream);
    TRELM_COMMAND(r, "SendUDPMsg%udp_stream%dest_ip%dest_port=0", cmd_SendUDPMsg);
    TRELM_COMMAND(r, "%RecvUDPMsg%udp_stream", cmd_RecvUDPMsg);
    TRELM_COMMAND(r, "%UDPStreamIP%udp_stream", cmd_UDPStreamIP);
    TRELM_COMMAND(r, "%UDPStreamPort%udp_stream", cmd_UDPStreamPort);
    TRELM_COMMAND(r, "%UDPMsgIP%udp_stream", cmd_UDPMsgIP);
    TRELM_COMMAND(r, "%UDPMsgPort%udp_stream", cmd_UDPMsgPort);
    TRELM_COMMAND(r, "UDPTimeouts%recv_timeout", cmd_UDPTimeouts);
    TRELM_COMMAND(r, "%OpenTCPStream$server%server_port%local_port=0", cmd_OpenTCPStream);
    TRELM_COMMAND(r, "CloseTCPStream%tcp_stream", cmd_CloseTCPStream);
    TRELM_COMMAND(r, "%CreateTCPServer%port", cmd_CreateTCPServer);
    TRELM_COMMAND(r, "CloseTCPServer%tcp_server", cmd_CloseTCPServer);
    TRELM_COMMAND(r, "%AcceptTCPStream%tcp_server", cmd_AcceptTCPStream);
    TRELM_COMMAND(r, "%TCPStreamIP%tcp_stream", cmd_TCPStreamIP);
    TRELM_COMMAND(r, "%TCPStreamPort%tcp_stream", cmd_TCPStreamPort);
    TRELM_COMMAND(r, "TCPTimeouts%read_millis%accept_millis", cmd_TCPTimeouts);
}

// Each start of the library begins with default time-outs and an empty host list. Streams and
// servers are left as destroy() left them.
bool create() {
    sockets().timeouts = SocketTimeouts{};
    sockets().hostIPs.clear();
    return true;
}

// UDP streams, then TCP streams, then servers: each closed once.
void destroy() {
    closeAll(sockets().udpStreams);
    closeAll(sockets().tcpStreams);
    // Servers go last; their accepted streams were already closed with the other TCP streams.
    sockets().servers.clear();
    sockets().hostIPs.clear();
}

}  // namespace

const CommandLibrary socketsLibrary = {"sockets", link, create, destroy};

}  // namespace trelm
