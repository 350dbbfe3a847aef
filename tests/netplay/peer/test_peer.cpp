// A scripted machine for the network tests: it joins a game of the marbles
// game with the runtime's session commands and speaks the game's messages by
// hand, so a test can send what a real machine rarely sends (a cancel, a
// rejoin nobody knows, a wrong password) and see every payload it gets.
//
//   kamiro-test-peer --join ADDRESS --name NAME [--texture T] [--password P]
//                    [--chat TEXT] [--bogus-rejoin] [--play] [--cancel-once]
//                    [--forge] [--stale-acks]
//   kamiro-test-peer --host-refusing in-room|starting|started --name NAME
//
// As a host that refuses the first machine to join, it hosts the game and
// answers that machine's arrival as the real host does when its game is
// full, at one moment of its start: before it (99 alone), in the middle of
// it (the start, 98 to everybody, then 99 to the newcomer), or after it
// (98 when hosting, 99 on the arrival). It says "hosting", then exits 0
// once the refused machine has left (7 when it did not leave in time).
//
// Standard output, one line a message: "recv TYPE FROM TO DATA" (DATA with
// bytes outside printable ASCII as \xHH), and "shot N" for each of its own
// shots. --forge: once the match starts, it sends everybody what only the
// host may send (a table, marbles, an address). --stale-acks: the first copy
// of every table after the first is answered with the previous table's
// number, and only a repeat with its own. Exit status: 0 after the host left or the match ended, 3 wrong
// password (82), 4 game full (99), 5 could not join, 6 time-out.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "network/net_codec.hpp"
#include "trelm/commands.hpp"

namespace {
std::string stepOf(const kamiro::Stepped& stepped) { return stepped.step ? std::to_string(*stepped.step) : ""; }
}  // namespace
#include "trelm/numbers.hpp"
#include "trelm/program.hpp"

namespace {

struct Script {
    std::string join = "127.0.0.1", name = "Peer", password, chat, hostRefusing;
    int texture = 7;
    bool bogusRejoin = false, play = false, cancelOnce = false, forge = false, staleAcks = false;
};

Script script;
int exitCode = 0;

long long now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string printable(const std::string& data) {
    std::string out;
    for (unsigned char c : data) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The host of a full game, refusing the first machine that joins.
void hostRefusing() {
    if (trelm::HostNetGame("KAMIRO VESTA") != 2) {
        exitCode = 5;
        return;
    }
    const int me = trelm::CreateNetPlayer(script.name);
    const bool started = script.hostRefusing == "started";
    if (started) trelm::SendNetMsg(98, "4", me, 0, 1);
    say("hosting");
    int refused = 0;
    const long long start = now();
    while (now() - start < 60000) {
        if (!trelm::RecvNetMsg()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const int type = trelm::NetMsgType(), from = trelm::NetMsgFrom();
        say("recv " + std::to_string(type) + " " + std::to_string(from) + " " + std::to_string(trelm::NetMsgTo()) +
            " " + printable(trelm::NetMsgData()));
        if (type == 100 && from != me && !refused) {
            refused = from;
            if (script.hostRefusing == "starting") trelm::SendNetMsg(98, "4", me, 0, 1);
            trelm::SendNetMsg(99, "", me, from, 1);
        } else if (type == 101 && refused && from == refused) {
            return;
        }
    }
    exitCode = 7;
}

void run() {
    if (!script.hostRefusing.empty()) return hostRefusing();
    int me = 0;
    const long long start = now();
    while (now() - start < 30000) {
        if (trelm::JoinNetGame("KAMIRO VESTA", script.join) == 1) {
            me = trelm::CreateNetPlayer(script.name);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!me) {
        exitCode = 5;
        return;
    }
    say("joined " + std::to_string(me));
    auto send = [&](int type, const std::string& text, int to = 0, bool reliable = true) {
        trelm::SendNetMsg(type, text, me, to, reliable ? 1 : 0);
    };
    bool started = false, haveMarbles = false, shotSinceSync = false, cancelled = false, rejoinAsked = false,
         chatted = false, myTurnPlayed = false;
    int curplayer = 1, shots = 0, host = 0, lastTableStep = 0;
    kamiro::PlayerTable table{};
    long long turnReady = 0;
    // The turn order: the drawn order table's rows, lowest draw first (ties in
    // slot order), as every machine sorts it.
    std::vector<int> order;
    auto mySlot = [&] {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == me) return static_cast<int>(i) + 1;
        return 0;
    };
    auto myRow = [&]() -> const kamiro::TableRow& {
        for (const auto& row : table)
            if (row.netid == me) return row;
        return table[0];
    };
    auto players = [&] {
        int n = 0;
        for (const auto& row : table) n += row.netid != 0 ? 1 : 0;
        return n;
    };
    while (now() - start < 600000) {
        if (!trelm::RecvNetMsg()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Its own turn: aim, fix the aim, maybe take it back, and shoot.
            if (script.play && haveMarbles && !myTurnPlayed && mySlot() == curplayer && turnReady && now() > turnReady) {
                const auto& row = myRow();
                const float length = std::max(1.0f, std::sqrt(row.x * row.x + row.z * row.z));
                const float vx = -row.x / length * 12, vz = -row.z / length * 12;
                for (float yaw : {10.0f, 20.0f, 30.0f}) send(91, trelm::floatToText(yaw), 0, false);
                send(90, "30.0");
                if (script.cancelOnce && !cancelled) {
                    send(79, "");
                    cancelled = true;
                    send(90, "35.0");
                }
                send(89, kamiro::encodeShot({0.5f, vx, vz, row.x, row.z, 35.0f}));
                say("shot " + std::to_string(++shots));
                myTurnPlayed = true;
                shotSinceSync = true;
            }
            continue;
        }
        const int type = trelm::NetMsgType(), from = trelm::NetMsgFrom(), to = trelm::NetMsgTo();
        const std::string data = trelm::NetMsgData();
        say("recv " + std::to_string(type) + " " + std::to_string(from) + " " + std::to_string(to) + " " + printable(data));
        switch (type) {
        case 84: send(83, script.password, from); break;
        case 82: exitCode = 3; return;
        case 99: exitCode = 4; return;
        case 93: host = from; break;
        case 95:
            send(94, std::string(1, static_cast<char>(script.texture + 32)) + script.name, from);
            if (!script.chat.empty() && !chatted) {
                send(85, "<" + script.name + "> " + script.chat);
                chatted = true;
            }
            break;
        case 98:
            started = true;
            send(96, "");
            send(96, "");
            if (script.forge) {
                kamiro::PlayerTable forged{};
                forged[0] = {1, 999, "Forger", me, 0, 0};
                send(92, kamiro::withStep(kamiro::encodePlayerTable(forged), 1));
                send(88, kamiro::withStep(kamiro::encodeMarbles({{0, 0, 1, true}}), 2));
                send(86, "6.6.6.6");
            }
            break;
        case 96: send(96, ""); break;
        case 92: {
            // Acknowledged by the number the host gave it.
            const kamiro::Stepped stepped = kamiro::splitStep(data);
            if (script.staleAcks && stepped.step && *stepped.step != lastTableStep && lastTableStep) {
                send(78, std::to_string(lastTableStep));
                lastTableStep = *stepped.step;
                break;
            }
            lastTableStep = stepped.step.value_or(0);
            send(78, stepOf(stepped));
            if (const auto decoded = kamiro::decodePlayerTable(stepped.text)) {
                table = *decoded;
                // A synchronisation after a shot ends that turn (repeats of it do not).
                if (haveMarbles && shotSinceSync) {
                    curplayer = curplayer % std::max(1, players()) + 1;
                    shotSinceSync = false;
                    myTurnPlayed = false;
                    turnReady = now() + 300;
                }
            }
            break;
        }
        case 88:
            send(77, stepOf(kamiro::splitStep(data)));
            if (!haveMarbles) {
                haveMarbles = true;
                std::vector<kamiro::TableRow> rows;
                for (const auto& row : table)
                    if (row.netid) rows.push_back(row);
                std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.score < b.score; });
                for (const auto& row : rows) order.push_back(row.netid);
                turnReady = now() + 300;
                if (script.bogusRejoin && !rejoinAsked) {
                    send(87, "999999");
                    rejoinAsked = true;
                }
            }
            break;
        case 89: shotSinceSync = true; break;
        case 101:
            if (from == host || !started) return;
            break;
        case 200: return;  // the session was lost
        default: break;
        }
    }
    exitCode = 6;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
        if (a == "--join") script.join = value();
        else if (a == "--name") script.name = value();
        else if (a == "--texture") script.texture = std::stoi(value());
        else if (a == "--password") script.password = value();
        else if (a == "--chat") script.chat = value();
        else if (a == "--bogus-rejoin") script.bogusRejoin = true;
        else if (a == "--play") script.play = true;
        else if (a == "--cancel-once") script.cancelOnce = true;
        else if (a == "--forge") script.forge = true;
        else if (a == "--stale-acks") script.staleAcks = true;
        else if (a == "--host-refusing") script.hostRefusing = value();
    }
    trelm::runProgram(run, "");
    return exitCode;
}
