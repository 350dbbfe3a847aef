// The multiplayer commands over one NetSession, and the library's create and
// destroy.
#include <memory>
#include <optional>
#include <string>

#include "commands/multiplay.hpp"
#include "commands/net_game_dialog.hpp"
#include "commands/net_session.hpp"
#include "commands/socket_wait.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "platform/dialog_window.hpp"
#include "platform/environment.hpp"
#include "platform/net_sockets.hpp"

namespace trelm {

namespace {

// Holds the last message RecvNetMsg took; the NetMsg getters read it until the next RecvNetMsg
// clears it. Type 0 with from -1 means no message is held.
struct CurrentMessage {
    std::int32_t type = 0;
    std::int32_t from = -1;
    std::int32_t to = 0;
    std::string data;
};

// All of the module's state, one per process: the session (null when no game runs), the current
// message, and the port that hosting and joining use.
struct Multiplay {
    std::unique_ptr<NetSession> session;
    CurrentMessage current;
    std::int32_t port = kSessionPort;
};

Multiplay& multiplay() {
    static Multiplay m;
    return m;
}

// Starting, hosting and joining call this, so a second game raises instead of replacing the live
// session.
void requireNoSession() {
    if (multiplay().session) raiseRuntimeError("Multiplayer game already started");
}

// Commands that need a live game reach it through here and raise when there is none.
NetSession& session() {
    if (!multiplay().session) raiseRuntimeError("Multiplayer game not started");
    return *multiplay().session;
}

// Dotted IPv4 text is used as it is. Any other name is looked up and its first address is taken.
// An empty lookup gives nullopt, and JoinNetGame then returns 0.
std::optional<std::uint32_t> addressOf(const std::string& name) {
    if (auto ip = parseDottedIPv4(name)) return ip;
    const std::vector<std::uint32_t> found = resolveHost(name);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// Unlike session(), this never raises. No session and an unknown id both give nullopt, so
// NetPlayerName answers "<unknown>" and NetPlayerLocal answers 0.
std::optional<SessionPlayer> playerOf(std::int32_t id) {
    if (!multiplay().session) return std::nullopt;
    const auto players = multiplay().session->players();
    auto it = players.find(id);
    if (it == players.end()) return std::nullopt;
    return it->second;
}

}  // namespace

void setSessionPort(std::int32_t port) { multiplay().port = port; }

std::int32_t sessionListenPort() { return multiplay().session ? multiplay().session->port() : 0; }

extern "C" {

// Returns the dialog's result (1 joined, 2 hosted). It returns 0 when the dialog cannot be shown
// or opened, or when it ends without a session.
std::int32_t cmd_StartNetGame() {
    requireNoSession();
    keepResponsive();
    // Without anyone to answer, the dialog is cancelled at once.
    if (!dialogsInteractive()) return 0;
    std::unique_ptr<DialogSurface> window =
        openDialogWindow(kNetGameDialogTitle, kNetGameDialogWidth, kNetGameDialogHeight);
    if (!window) return 0;
    NetGameDialogOutcome outcome = runNetGameDialog(*window, multiplay().port);
    window.reset();
    if (AppRuntime* app = currentApp()) app->postResumeRequest();
    keepResponsive();
    multiplay().session = std::move(outcome.session);
    // A cancelled dialog has no session and gives 0, whatever result it holds.
    return multiplay().session ? outcome.result : 0;
}

std::int32_t cmd_HostNetGame(RuntimeString* game_name) {
    const std::string name = takeString(game_name);
    requireNoSession();
    multiplay().session = NetSession::host(name, multiplay().port);
    // 2 for hosting and 1 for joining are the same codes the dialog reports through finish.
    return multiplay().session ? 2 : 0;
}

std::int32_t cmd_JoinNetGame(RuntimeString* game_name, RuntimeString* ip_address) {
    const std::string name = takeString(game_name);
    const std::string address = takeString(ip_address);
    requireNoSession();
    const std::optional<std::uint32_t> ip = addressOf(address);
    if (!ip) return 0;
    // The joiner asks at the resolved address on the process-wide port, which must match the
    // host's.
    multiplay().session = NetSession::join(name, {*ip, multiplay().port});
    return multiplay().session ? 1 : 0;
}

void cmd_StopNetGame() { multiplay().session.reset(); }

std::int32_t cmd_CreateNetPlayer(RuntimeString* name) {
    const std::string text = takeString(name);
    return session().createPlayer(text);
}

void cmd_DeleteNetPlayer(std::int32_t player) { session().deletePlayer(player); }

RuntimeString* cmd_NetPlayerName(std::int32_t player) {
    // Id 0 stands for all players; it is also to_player's default in SendNetMsg.
    if (player == 0) return newString("<all>");
    const std::optional<SessionPlayer> p = playerOf(player);
    return newString(p ? p->name : "<unknown>");
}

std::int32_t cmd_NetPlayerLocal(std::int32_t player) {
    const std::optional<SessionPlayer> p = playerOf(player);
    return p && p->local ? 1 : 0;
}

std::int32_t cmd_SendNetMsg(std::int32_t type, RuntimeString* msg, std::int32_t from_player, std::int32_t to_player,
                            std::int32_t reliable) {
    std::string data = takeString(msg);
    // The type is cut to one byte: 300 goes out as 44, and 200 goes out as 200.
    GameMessage message{from_player, to_player, static_cast<std::uint8_t>(type), std::move(data)};
    return session().send(message, reliable != 0) ? 1 : 0;
}

std::int32_t cmd_RecvNetMsg() {
    NetSession& s = session();
    CurrentMessage& current = multiplay().current;
    // Clearing first means that a return of 0 leaves the getters reporting type 0 and from -1.
    current = CurrentMessage{};
    // The loop repeats only to skip messages of type 0; every other event fills current and
    // returns 1.
    for (;;) {
        std::optional<SessionEvent> event = s.next();
        if (!event) return 0;
        switch (event->kind) {
        case SessionEvent::Kind::Joined:
            current.type = kMsgPlayerJoined;
            current.from = event->player;
            return 1;
        case SessionEvent::Kind::Left:
            current.type = kMsgPlayerLeft;
            current.from = event->player;
            return 1;
        case SessionEvent::Kind::BecameHost:
            current.type = kMsgBecameHost;
            return 1;
        case SessionEvent::Kind::Lost:
            current.type = kMsgSessionLost;
            return 1;
        case SessionEvent::Kind::Message:
            // Types travel as one byte and come back signed; 0 is no message.
            if (event->message.type == 0) continue;
            // Read back as signed, a sent type of 200 arrives as -56, while types up to 127 arrive
            // unchanged.
            current.type = static_cast<std::int8_t>(event->message.type);
            current.from = event->message.from;
            current.to = event->message.to;
            current.data = std::move(event->message.data);
            return 1;
        }
    }
}

std::int32_t cmd_NetMsgType() { return multiplay().current.type; }
std::int32_t cmd_NetMsgFrom() { return multiplay().current.from; }
std::int32_t cmd_NetMsgTo() { return multiplay().current.to; }
RuntimeString* cmd_NetMsgData() { return newString(multiplay().current.data); }

}  // extern "C"

namespace {

void link(Registrar& r) {
    TRELM_COMMAND(r, "%StartNetGame", cmd_StartNetGame);
    TRELM_COMMAND(r, "%HostNetGame$game_name", cmd_HostNetGame);
    TRELM_COMMAND(r, "%JoinNetGame$game_name$ip_address", cmd_JoinNetGame);
    TRELM_COMMAND(r, "StopNetGame", cmd_StopNetGame);
    TRELM_COMMAND(r, "%CreateNetPlayer$name", cmd_CreateNetPlayer);
    TRELM_COMMAND(r, "DeleteNetPlayer%player", cmd_DeleteNetPlayer);
    TRELM_COMMAND(r, "$NetPlayerName%player", cmd_NetPlayerName);
    TRELM_COMMAND(r, "%NetPlayerLocal%player", cmd_NetPlayerLocal);
    TRELM_COMMAND(r, "%SendNetMsg%type$msg%from_player%to_player=0%reliable=1", cmd_SendNetMsg);
    TRELM_COMMAND(r, "%RecvNetMsg", cmd_RecvNetMsg);
    TRELM_COMMAND(r, "%NetMsgType", cmd_NetMsgType);
    TRELM_COMMAND(r, "%NetMsgFrom", cmd_NetMsgFrom);
    TRELM_COMMAND(r, "%NetMsgTo", cmd_NetMsgTo);
    TRELM_COMMAND(r, "$NetMsgData", cmd_NetMsgData);
}

// TRELM_SESSION_PORT moves every session of the process to another port, so
// that several hosts can run on one machine (tests, private deployments).
void takePortFromEnvironment() {
    const std::optional<std::string> text = environmentVariable("TRELM_SESSION_PORT");
    // The value must be 1 to 5 decimal digits in 1..65535: "8080" is taken, while "70000", "80a"
    // and "" leave the port alone. Five digits cannot overflow int32.
    if (!text || text->empty() || text->size() > 5) return;
    std::int32_t port = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return;
        port = port * 10 + (c - '0');
    }
    if (port >= 1 && port <= 65535) multiplay().port = port;
}

// Runs when the library is created. It clears the last message, and it replaces a port given
// earlier to setSessionPort only when the variable holds a valid port.
bool create() {
    multiplay().current = CurrentMessage{};
    takePortFromEnvironment();
    return true;
}

// Dropping the library ends any live game and forgets the message, so the next create starts with
// no session.
void destroy() {
    multiplay().session.reset();
    multiplay().current = CurrentMessage{};
}

}  // namespace

const CommandLibrary multiplayLibrary = {"multiplay", link, create, destroy};

}  // namespace trelm
