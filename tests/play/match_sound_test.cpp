// A local match heard as a player hears it: the game's whole mix recorded
// while computer players play (in real time, as the device mixes it), and
// the scene's music and the effects found in it. The music plays from the
// match's start at the volume the settings give, the shots' sounds are in
// the mix over it, and the music stops when the window loses the focus (the
// pause screen opens) and goes on from where it stopped when play resumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "mixed_output.hpp"
#include "play_fixture.hpp"

namespace kamiro::test {
namespace {

constexpr std::size_t kWindow = kMixRate / 20;  // 50 ms

// The RMS of each 50 ms window of s.
std::vector<double> windowLevels(const Signal& s) {
    std::vector<double> levels;
    for (std::size_t at = 0; at + kWindow <= s.size(); at += kWindow) levels.push_back(rmsOf(s, at, at + kWindow));
    return levels;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// For the waits in which the game reports nothing: what it prints meanwhile
// stays in the pipe for the next wait on the report.
template <typename Done>
bool pollUntil(Done done, int ms, int everyMs = 100) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
    return true;
}

// Until the mix holds `frames` frames: the device writes in real time.
bool waitForMix(MixFile& mix, std::size_t frames) {
    return pollUntil([&] { return mix.frames() >= frames; }, 120000);
}

struct Effect {
    std::string name;
    Signal sound;
};

struct Heard {
    std::string name;
    std::size_t at = 0;  // mix frame
    Occurrence match;
};

// The effect that starts within 50 ms of `onset` in the mix once the music is
// taken out, when one matches all but certainly (its first 100 ms, so that
// what follows it soon does not hide it).
std::optional<Heard> identify(const Signal& mix, const LoopedPiece& piece, const MusicFit& music,
                              const std::vector<Effect>& effects, std::size_t onset) {
    const std::size_t from = onset - framesOf(0.05);
    const Signal rest = piece.without(mix, from, onset + framesOf(0.25), music);
    std::optional<Heard> best;
    for (const Effect& e : effects) {
        Signal start(e.sound.begin(), e.sound.begin() + static_cast<std::ptrdiff_t>(std::min(e.sound.size(), framesOf(0.1))));
        const Occurrence o = findSound(rest, start, 0, framesOf(0.1));
        if (o.correlation > 0.9 && (!best || o.correlation > best->match.correlation)) best = Heard{e.name, from + o.at, o};
    }
    return best;
}

using MatchSound = Play;

TEST_F(MatchSound, TheMusicPlaysUnderTheShotsAndPausesWhileTheWindowHasNoFocus) {
    set("Tutorial", "0");
    set("AI1", "1");
    set("Width", "400");
    set("Height", "300");
    set("MusicVol", "70");
    set("SoundVol", "80");
    const std::filesystem::path wav = folder_.root() / "mix.wav";
    PlayedProgram game(display_.name(), folder_.data(), folder_.root() / "stderr.txt", {"--seed", "3"},
                       recordingEnvironment(wav));
    MixFile mix(wav);
    const Item middle{"", 200, 150, ""};
    clickOn(game, "title", text(kEnglish, 2));
    clickOn(game, "gametype", text(kEnglish, 41));
    clickOn(game, "players", text(kEnglish, 48));
    ASSERT_TRUE(game.waitForScreen("level")) << game.tail();
    const std::size_t chosen = mix.frames();
    clickOn(game, "level", text(kEnglish, 48));
    // The scene's music starts as its level loads, before the match is reported.
    ASSERT_TRUE(game.waitFor([&] { return !game.last("match").empty(); }, 120000)) << game.tail();
    const std::size_t loaded = mix.frames();

    // The drawn order stands until a click: three seconds of the music alone.
    ASSERT_TRUE(game.waitForScreen("order", 120000)) << game.tail();
    const std::size_t orderFrom = mix.frames();
    ASSERT_GT(orderFrom, chosen) << "no sound device wrote " << wav;
    ASSERT_TRUE(waitForMix(mix, orderFrom + framesOf(3)));
    const std::size_t orderTo = mix.frames();
    ASSERT_TRUE(game.click(middle));
    ASSERT_TRUE(game.waitForScreen("match", 120000)) << game.tail();
    const std::size_t matchFrom = mix.frames();
    const std::string scene = game.last("match").substr(0, game.last("match").find(" players"));
    ASSERT_EQ(scene, "match variant 1 scene 1");

    // The piece the settings name for the scene, and where it started: after
    // the level was chosen, before the match was reported.
    std::smatch key;
    const std::string ini = settings();
    ASSERT_TRUE(std::regex_search(ini, key, std::regex("\\[Scene 1\\][^[]*\nMusic=([^\r\n]*)")));
    LoopedPiece piece(decodeMono((folder_.data() / "music" / key[1].str()).string()));
    ASSERT_GT(piece.length(), framesOf(60)) << key[1] << " does not decode as a sound file";
    Signal heard = mix.read();
    // (The file holds what was mixed a period or two before.)
    const MusicFit music = piece.find(heard, orderFrom, orderFrom + framesOf(1), static_cast<long long>(chosen),
                                      static_cast<long long>(loaded + framesOf(0.5)));
    ASSERT_GT(music.correlation, 0.99) << "the order screen's sound is not the scene's music";

    // Play goes on until the throw and a collision have been heard over the
    // music: each new sound that rises out of what the music leaves is
    // matched against the effects.
    std::vector<Effect> effects;
    for (const char* name : {"throw", "B2BCol-Weak", "B2BCol-Medium", "B2BCol-Strong", "B2SCol-Weak", "B2SCol-Medium",
                             "B2SCol-Strong"})
        effects.push_back({name, decodeMono((folder_.data() / "sounds" / (std::string(name) + ".wav")).string())});
    std::vector<Heard> found;
    const auto seen = [&](bool collision) {
        return std::any_of(found.begin(), found.end(), [&](const Heard& h) { return (h.name != "throw") == collision; });
    };
    std::size_t scanned = matchFrom;
    double before = 1;
    ASSERT_TRUE(pollUntil(
        [&] {
            heard = mix.read();
            for (; scanned + framesOf(0.3) <= heard.size(); scanned += kWindow) {
                const double level = rmsOf(piece.without(heard, scanned, scanned + kWindow, music), 0, kWindow);
                if (level > 0.01 && level > 2 * before)
                    if (std::optional<Heard> h = identify(heard, piece, music, effects, scanned)) found.push_back(*h);
                before = level;
            }
            return seen(false) && seen(true);
        },
        240000, 500))
        << "heard " << found.size() << " effects, not the throw and a collision";

    // The focus goes to the screen's root window: the pause screen opens.
    // Five seconds of it, then the focus comes back and a click goes on with
    // the match, for three seconds more.
    ASSERT_TRUE(game.unfocus());
    ASSERT_TRUE(game.waitForScreen("pause")) << game.tail();
    const std::size_t pausedFrom = mix.frames();
    ASSERT_TRUE(waitForMix(mix, pausedFrom + framesOf(5)));
    const std::size_t pausedTo = mix.frames();
    ASSERT_TRUE(game.focus());
    ASSERT_TRUE(game.click(middle));
    ASSERT_TRUE(game.waitForScreen("match")) << game.tail();
    const std::size_t resumed = mix.frames();
    ASSERT_TRUE(waitForMix(mix, resumed + framesOf(4)));
    heard = mix.read();

    // (a) The music goes on through the match at one gain: taken out, it
    // leaves silence but for the effects. (It stopped a frame before the
    // pause screen was reported.)
    const double musicAlone = rmsOf(heard, orderFrom, orderTo);
    const std::size_t matchTo = pausedFrom - framesOf(0.5);
    const MusicFit during = piece.fitAt(heard, matchFrom, matchTo, music.start);
    EXPECT_NEAR(during.gain, music.gain, 0.02 * music.gain);
    const Signal rest = piece.without(heard, matchFrom, matchTo, music);
    EXPECT_LT(median(windowLevels(rest)), 0.02 * musicAlone);

    // (b) At the music volume: MusicVol 70 is ChannelVolume 0.7, which the
    // mixer takes as 178 / 255 of the piece's own level.
    EXPECT_NEAR(music.gain, 178.0 / 255, 0.02);

    // (c) The throw and a collision were heard (the wait above found them).
    const auto named = [&](bool collision) {
        return *std::find_if(found.begin(), found.end(), [&](const Heard& h) { return (h.name != "throw") == collision; });
    };
    const Heard thrown = named(false), hit = named(true);
    const double duringThrow = rmsOf(heard, thrown.at, thrown.at + framesOf(0.3));

    // (d) Silent while the window had no focus (what still rang of the
    // effects, two seconds at most, has died away) ...
    const double paused = rmsOf(heard, pausedFrom + framesOf(2.5), pausedTo);
    EXPECT_LT(paused, 1e-3);
    // ... and the music on again from where it stopped, not from its start:
    // it was held for at least the five seconds of the pause screen, and at
    // most until the match was reported again.
    const auto held = [&](std::size_t frames) { return music.start + static_cast<long long>(frames); };
    const MusicFit after = piece.find(heard, resumed + framesOf(0.5), resumed + framesOf(3.5),
                                      held(pausedTo - pausedFrom - framesOf(0.5)), held(resumed - pausedFrom + framesOf(0.5)));
    EXPECT_NEAR(after.gain, music.gain, 0.05 * music.gain);
    const Signal restAfter = piece.without(heard, resumed + framesOf(0.5), resumed + framesOf(3.5), after);
    EXPECT_LT(median(windowLevels(restAfter)), 0.02 * musicAlone) << "the music did not go on";

    std::printf("RMS: music alone %.4f (%.3f of the file's own level); the throw over it %.4f (the throw x%.3f, r %.3f; "
                "%s x%.3f, r %.3f); paused %.6f; after %.2f s the music went on from where it stopped\n",
                musicAlone, music.gain, duringThrow, thrown.match.gain, thrown.match.correlation, hit.name.c_str(),
                hit.match.gain, hit.match.correlation, paused, secondsOf(static_cast<std::size_t>(after.start - music.start)));

    if (const char* keep = std::getenv("KAMIRO_PLAY_KEEP")) {
        std::filesystem::create_directories(keep);
        std::filesystem::copy_file(wav, std::filesystem::path(keep) / "match-mix.wav",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The game is left running: ending a match and the program is the other
    // play tests' walk.
}

}  // namespace
}  // namespace kamiro::test
