// Peer-to-peer sessions: hosting and joining by name, players, and typed
// messages with the reserved types below. Hosts listen on kSessionPort
// (net_session.hpp) unless a test moves it.
#pragma once

#include <cstdint>

#include "core/command_library.hpp"

namespace trelm {

struct RuntimeString;

extern const CommandLibrary multiplayLibrary;

inline constexpr std::int32_t kMsgPlayerJoined = 100;
inline constexpr std::int32_t kMsgPlayerLeft = 101;
inline constexpr std::int32_t kMsgBecameHost = 102;
inline constexpr std::int32_t kMsgSessionLost = 200;

// The port hosts listen on and joiners ask at, for the whole process.
void setSessionPort(std::int32_t port);
// Where this machine's session listens; 0 without a session.
std::int32_t sessionListenPort();

extern "C" {
std::int32_t cmd_StartNetGame();
std::int32_t cmd_HostNetGame(RuntimeString* game_name);
std::int32_t cmd_JoinNetGame(RuntimeString* game_name, RuntimeString* ip_address);
void cmd_StopNetGame();
std::int32_t cmd_CreateNetPlayer(RuntimeString* name);
void cmd_DeleteNetPlayer(std::int32_t player);
RuntimeString* cmd_NetPlayerName(std::int32_t player);
std::int32_t cmd_NetPlayerLocal(std::int32_t player);
std::int32_t cmd_SendNetMsg(std::int32_t type, RuntimeString* msg, std::int32_t from_player, std::int32_t to_player,
                            std::int32_t reliable);
std::int32_t cmd_RecvNetMsg();
std::int32_t cmd_NetMsgType();
std::int32_t cmd_NetMsgFrom();
std::int32_t cmd_NetMsgTo();
RuntimeString* cmd_NetMsgData();
}

}  // namespace trelm
