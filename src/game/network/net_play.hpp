// Network play: the waiting room, the ready exchange, the host's
// synchronisation after every turn, the messages of a turn, players leaving
// and coming back, and the host's role moving to another machine.
#pragma once

#include <optional>
#include <string>

#include "net_inbox.hpp"
#include "records.hpp"

namespace kamiro {

// A network game (hosted here or joined).
bool networkgame();

// ---- the waiting room ----
// 1 to start the match, 0 to go back (the session is closed then).
int gamelobby();

// ---- the match ----
// Every machine ready for the next step (each announces it twice, again
// every 10 s). A match starts the count of these exchanges afresh.
void waitplayersready();
void resetready();
void noteready(const NetMessage& m);
// Host: the player table to every other connected player, each until it
// acknowledges. Client: takes in the table it was sent (false when none came).
void encodeplayerdata();
bool decodeplayerdata();
// Client: waits for the host's table and takes it in (the match's set-up).
void receiveplayerdata();
// Host: the target marbles to every other connected player, each until it
// acknowledges. Client: waits for them and builds them.
void encodeballdata();
void decodeballdata();
// The end of every turn: the host sends its table and marbles, a client takes
// them. False when this machine came back into the match meanwhile: the
// host's answer set whose turn is next.
bool syncgame();
// The host is inside its synchronisation.
bool hostsynchronising();
// A client acknowledges a table or marbles the moment they arrive, whatever
// it is doing, and keeps the last of each until it takes them in: true for
// those two messages. What a client kept is forgotten when a shot starts
// (it belonged to the turn before) and before a ready exchange.
bool notesyncmessage(const NetMessage& m);
void clearpendingsync();
// Within a turn, what came is taken in while nothing rolls.
void takesyncoutsideturn();
bool anyrolling();

// ---- players ----
// What every loop of a match handles alike: a chat line, the host's address,
// a rejoin, a player leaving, a newcomer (refused while a match runs). False
// for any other message.
bool commonmessage(const NetMessage& m);
// Marks every slot of a player who left; the last such slot, or -1.
int disconnectplayer(int id);
// This machine took over as host: announces its address, and synchronises
// when `synchronise` (during a match).
void becomehost(bool synchronise);
// The session was lost: joins again at the host and asks for its slot back.
// True when this machine is back in the match (the host's answer said whose
// turn it is); otherwise the match is over here.
bool reconnectplayer(int slot);
// A machine asks for its old slot (message 87).
void rejoinrequest(const NetMessage& m);
// Host: the rejoins accepted during the synchronisation learn whose turn is
// under way (the match's loop calls this once the turn has begun).
void answerrejoins();
// The match is over for this machine: off the list, goodbye, session closed.
void leavenetgame();

// ---- during a turn ----
// One message a call (each player's step takes one).
void turnmessage();
// What this machine's player did this step goes out: its aim, the aim fixed,
// a cancel, the shot.
void sendlocalturn(tplayerball& p, int stateBefore);
// A line typed on the console goes to everybody (and to the own console).
void sendchat(const std::string& line);

// The slot (1..maxplayers) of the player with this id in the match, or 0.
int slotofnetid(int id);

// The real time in milliseconds, for the network's time-outs and repeats,
// which must not run at the speed of a fixed-step clock.
long long netnow();
// One frame while a network wait goes on: the match is drawn; idles a moment.
void netwaitframe();

}  // namespace kamiro
