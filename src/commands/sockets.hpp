// TCP connections, TCP servers and UDP sockets as streams, host-name
// resolution and address text. Addresses are IPv4 ints in host byte order.
// Every handle is checked always; a bad one raises "TCP Stream does not
// exist", "TCP Server does not exist" or "UDP Stream does not exist".
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/command_library.hpp"

namespace trelm {

struct RuntimeString;

extern const CommandLibrary socketsLibrary;

// Process-wide, in milliseconds; 0 means look once and do not wait.
struct SocketTimeouts {
    std::int32_t udpReceive = 0;
    std::int32_t tcpRead = 10000;
    std::int32_t tcpAccept = 0;
};
SocketTimeouts& socketTimeouts();

std::size_t openTcpStreamCount();
std::size_t openTcpServerCount();
std::size_t openUdpStreamCount();

extern "C" {
RuntimeString* cmd_DottedIP(std::int32_t ip);
std::int32_t cmd_CountHostIPs(RuntimeString* host_name);
std::int32_t cmd_HostIP(std::int32_t host_index);
std::int32_t cmd_CreateUDPStream(std::int32_t port);
void cmd_CloseUDPStream(std::int32_t udp_stream);
void cmd_SendUDPMsg(std::int32_t udp_stream, std::int32_t dest_ip, std::int32_t dest_port);
std::int32_t cmd_RecvUDPMsg(std::int32_t udp_stream);
std::int32_t cmd_UDPStreamIP(std::int32_t udp_stream);
std::int32_t cmd_UDPStreamPort(std::int32_t udp_stream);
std::int32_t cmd_UDPMsgIP(std::int32_t udp_stream);
std::int32_t cmd_UDPMsgPort(std::int32_t udp_stream);
void cmd_UDPTimeouts(std::int32_t recv_timeout);
std::int32_t cmd_OpenTCPStream(RuntimeString* server, std::int32_t server_port, std::int32_t local_port);
void cmd_CloseTCPStream(std::int32_t tcp_stream);
std::int32_t cmd_CreateTCPServer(std::int32_t port);
void cmd_CloseTCPServer(std::int32_t tcp_server);
std::int32_t cmd_AcceptTCPStream(std::int32_t tcp_server);
std::int32_t cmd_TCPStreamIP(std::int32_t tcp_stream);
std::int32_t cmd_TCPStreamPort(std::int32_t tcp_stream);
void cmd_TCPTimeouts(std::int32_t read_millis, std::int32_t accept_millis);
}

}  // namespace trelm
