// The game's side of the session: messages in and out, one at a time, and
// what was sent (for the figures of a match).
#pragma once

#include <optional>
#include <string>

namespace kamiro {

// The game's message types, and the session's own.
enum NetType : int {
    kNetAckMarbles = 77,
    kNetAckTable = 78,
    kNetCancel = 79,
    kNetRejoinRefused = 80,
    kNetRejoinAccepted = 81,
    kNetWrongPassword = 82,
    kNetPassword = 83,
    kNetPasswordNeeded = 84,
    kNetChat = 85,
    kNetHostAddress = 86,
    kNetRejoin = 87,
    kNetMarbles = 88,
    kNetShot = 89,
    kNetAimFixed = 90,
    kNetAim = 91,
    kNetTable = 92,
    kNetSettings = 93,
    kNetDescription = 94,
    kNetAdmitted = 95,
    kNetReady = 96,
    kNetStart = 98,
    kNetFull = 99,
    kNetJoined = 100,
    kNetLeft = 101,
    kNetBecameHost = 102,
    kNetSessionLost = 200,
};

struct NetMessage {
    int type = 0;
    int from = 0;
    int to = 0;
    std::string data;
};

// Whether this machine is in a session (messages can be read and sent).
bool netopen();
// Hosting or joining: the session the runtime opened, or none.
int nethost(const std::string& name);
int netjoin(const std::string& name, const std::string& address);
void netstop();
// CreateNetPlayer for this machine's player in the session just opened.
int netcreateplayer(const std::string& name);

// The next message the session delivers; none when nothing waits (or no session).
std::optional<NetMessage> takemessage();
// A turn message held back from the player whose turn it now is.
std::optional<NetMessage> takeheldmessage();
// Loops that do not play turns keep the turn messages (cancel, shot, aim
// fixed) for the turn they belong to: they are never sent twice.
void holdturnmessage(NetMessage message);
bool isturnmessage(int type);
// Forgets what was held (a new match; a player who left).
void forgetheld(int from = 0);

// SendNetMsg from this machine's player (`machineid`, unless `from` is given).
void netsend(int type, const std::string& text, int to = 0, bool reliable = true, int from = 0);
// A text written to the debug log: messages ignored, synchronisations.
void netlog(const std::string& text);

// What this machine sent since the match's start.
struct NetStats {
    long long messages = 0;
    long long bytes = 0;
    long long syncs = 0;       // synchronisations sent as host
    long long syncbytes = 0;   // their tables and marble records, every copy
    long long resent = 0;      // copies sent again for want of an answer
};
NetStats& netstats();

}  // namespace kamiro
