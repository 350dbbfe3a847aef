// The texts of the network messages: fields separated by the character 255,
// numbers in the language's own text, small integers as one character (value
// + 32). Every decoder takes untrusted bytes: a text that is short, long or
// holds something other than numbers where numbers belong gives nothing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kamiro {

inline constexpr char kFieldEnd = '\xFF';

// The widest a name travels in the player table, and the most a description carries.
inline constexpr std::size_t kTableNameWidth = 10;
inline constexpr std::size_t kMaxNameLength = 32;
// The most target marbles a record list may carry.
inline constexpr std::size_t kMaxMarbleRecords = 64;

// One slot of the player table (message 92).
struct TableRow {
    int texture = 0;
    int score = 0;
    std::string name;
    int netid = 0;
    float x = 0, z = 0;
    bool operator==(const TableRow&) const = default;
};
using PlayerTable = std::array<TableRow, 4>;

// One target marble (message 88).
struct MarbleRecord {
    float x = 0, z = 0;
    int texture = 0;
    bool inplay = false;
    bool operator==(const MarbleRecord&) const = default;
};

// The match's settings a host gives a newcomer (message 93).
struct MatchSettings {
    int gamemode = 0, curstage = 0, randomballs = 0, gamestart = 0;
    bool operator==(const MatchSettings&) const = default;
};

// A player describing itself (message 94).
struct PlayerDescription {
    int texture = 0;
    std::string name;
};

// A shot (message 89).
struct ShotMessage {
    float power = 0, vx = 0, vz = 0, x = 0, z = 0, yaw = 0;
};

// The answer to a rejoin (message 81): the current player and its turn
// state (none when the answer came during a synchronisation).
struct RejoinAnswer {
    int curplayer = 0;
    std::optional<int> state;
};

// A score as exactly three digits: 7 is "007", 1234 is "234".
std::string scoreField(int score);
// A name as exactly ten characters: padded with blanks, or its last ten.
std::string nameField(const std::string& name);

std::string encodePlayerTable(const PlayerTable& table);
std::optional<PlayerTable> decodePlayerTable(std::string_view text);

std::string encodeMarbles(const std::vector<MarbleRecord>& marbles);
std::optional<std::vector<MarbleRecord>> decodeMarbles(std::string_view text);

std::string encodeSettings(const MatchSettings& settings);
std::optional<MatchSettings> decodeSettings(std::string_view text);

std::string encodeDescription(const PlayerDescription& description);
std::optional<PlayerDescription> decodeDescription(std::string_view text);

std::string encodeShot(const ShotMessage& shot);
std::optional<ShotMessage> decodeShot(std::string_view text);

std::string encodeRejoinAnswer(const RejoinAnswer& answer);
std::optional<RejoinAnswer> decodeRejoinAnswer(std::string_view text);

// The host numbers each table and marble list it sends, and a client's
// acknowledgement names the number it answers: a late one then never ends
// the wait for the next. The number follows the text as "#" n Chr(255),
// which no field of either text starts with.
std::string withStep(std::string text, int step);
struct Stepped {
    std::string_view text;    // without the step
    std::optional<int> step;  // none when the text carries none
};
Stepped splitStep(std::string_view text);

// A whole decimal integer (an id, a count); nothing else.
std::optional<int> decodeWhole(std::string_view text);
// A finite number in the language's text, at most `limit` from 0.
std::optional<float> decodeNumber(std::string_view text, float limit);

}  // namespace kamiro
