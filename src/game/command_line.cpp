/*
 * Reads the program's argument words into MatchOptions and supplies the usage text.
 * parseCommandLine walks the words in order. Each option either sets a field or uses the number or
 * value helpers to take the next word. The first problem is stored in error and stops the walk.
 * After the walk, unless --help was seen, the autopilot options are checked together. --players,
 * wherever it appears, also becomes the autopilot's player count.
 */
#include "command_line.hpp"

#include <exception>

namespace kamiro {

const char* usage() {
    return "usage: kamiro [--data DIR] [--fast] [--seed N] [--report]\n"
           "              [--demo [--variant 1-3] [--scene S] [--players 2-4] [--max-frames F]\n"
           "                      [--shots DIR] [--trace] [--profile] [--draw-every N]]\n"
           "              [--autopilot (--host | --join ADDRESS | --join-list) [--players 2-4]\n"
           "                           [--name NAME] [--password P] [--unlisted]]\n"
           "       kamiro --help\n";
}

MatchOptions parseCommandLine(const std::vector<std::string>& list) {
    MatchOptions o;
    auto fail = [&](const std::string& message) {
        // Only the first message is kept, so later checks cannot overwrite the reason the user
        // sees.
        if (o.error.empty()) o.error = message;
    };
    // A whole decimal integer within [low, high], else the option's error.
    auto number = [&](std::size_t& i, long long low, long long high) -> long long {
        const std::string& name = list[i];
        if (i + 1 >= list.size()) {
            fail(name + " needs a value");
            // When the value is missing, i is not advanced and low is returned; the stored error
            // stops the walk anyway.
            return low;
        }
        const std::string& text = list[++i];
        std::size_t used = 0;
        long long value = 0;
        try {
            // stoll stops at the first character that is not a digit, so "12x" gives used 2 and is
            // refused below. Text with no digits, or out of range for long long, throws and is
            // treated the same way.
            value = std::stoll(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // Out-of-range values are refused, not clamped: --variant 4 is an error.
        if (used != text.size() || value < low || value > high) {
            fail(name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + text);
            return low;
        }
        return value;
    };
    // A value that must follow its option, else the option's error.
    auto value = [&](std::size_t& i, const std::string& what) -> std::string {
        // The next word is taken even if it starts with "-", so "--data --fast" makes "--fast" the
        // data folder.
        if (i + 1 < list.size()) return list[++i];
        fail(list[i] + " needs " + what);
        return {};
    };
    for (std::size_t i = 0; i < list.size() && o.error.empty(); ++i) {
        const std::string& w = list[i];
        if (w == "--help" || w == "-h") o.help = true;
        else if (w == "--data") o.data = value(i, "a folder");
        else if (w == "--fast") o.fast = true;
        else if (w == "--demo") o.demo = true;
        else if (w == "--seed") o.seed = static_cast<int>(number(i, 0, 2147483647));
        else if (w == "--variant") o.variant = static_cast<int>(number(i, 1, 3));
        else if (w == "--scene") o.scene = static_cast<int>(number(i, 1, 2147483647));
        else if (w == "--players") o.players = static_cast<int>(number(i, 2, 4));
        else if (w == "--max-frames") o.maxFrames = number(i, 1, 1LL << 62);
        else if (w == "--shots") o.shots = value(i, "a folder");
        else if (w == "--trace") o.trace = true;
        else if (w == "--profile") o.profile = true;
        else if (w == "--draw-every") o.drawEvery = static_cast<int>(number(i, 1, 1000));
        else if (w == "--report") o.report = true;
        else if (w == "--autopilot") o.autopilot.on = true;
        else if (w == "--host") o.autopilot.host = true;
        else if (w == "--join-list") o.autopilot.joinList = true;
        else if (w == "--unlisted") o.autopilot.unlisted = true;
        else if (w == "--join") o.autopilot.join = value(i, "a value");
        else if (w == "--name") o.autopilot.name = value(i, "a value").substr(0, 32);
        else if (w == "--password") {
            const std::string password = value(i, "a value");
            // A password over 10 characters is refused, not shortened.
            if (password.size() > 10) fail("--password takes at most 10 characters");
            else o.autopilot.password = password;
        } else {
            // A word starting with "-" is reported as an unknown option; any other word is
            // reported as unexpected.
            fail(w.rfind('-', 0) == 0 ? "there is no option " + w : "unexpected word " + w);
        }
    }
    // --help skips the checks below, so "--help --host" is accepted.
    if (o.help) return o;
    AutopilotPlan& a = o.autopilot;
    // The three ways into a game are counted: "--autopilot --host --join-list" counts 2 and is
    // refused.
    const int ways = (a.host ? 1 : 0) + (a.join.empty() ? 0 : 1) + (a.joinList ? 1 : 0);
    if (a.on && ways != 1) fail("--autopilot needs one of --host, --join ADDRESS or --join-list");
    if (!a.on && (ways || a.unlisted || !a.name.empty() || !a.password.empty()))
        fail("--host, --join, --join-list, --name, --password and --unlisted go with --autopilot");
    if (a.on && o.demo) fail("--demo and --autopilot do not go together");
    // players stays 0 unless --players was given, and then the plan keeps its own count of 2.
    if (o.players > 0) a.players = o.players;
    return o;
}

}  // namespace kamiro
