// The music, rendered by our own sequencer: four scene pieces, each its own
// place and mood, as seamless Ogg Vorbis loops (the game loops them as
// sounds), and the title theme as MP3.
#include <string>

#include "audio/composer.hpp"
#include "audio/instruments.hpp"
#include "audio/song_renderer.hpp"
#include "audio/sound_file.hpp"
#include "generators.hpp"

namespace assets {

namespace {

using namespace audio;

const std::vector<int> kMajor = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> kMinor = {0, 2, 3, 5, 7, 8, 10};
const std::vector<int> kDorian = {0, 2, 3, 5, 7, 9, 10};

Style common() {
    Style s;
    s.pad = softPad(128);
    s.bass = pluckedBass();
    s.kickDrum = kickDrum();
    s.snareDrum = snareDrum();
    s.hat = hiHat(160);
    return s;
}

// A sunny garden: bright F major, marimba tune over a bell arpeggio, light beat.
Style garden() {
    Style s = common();
    s.name = "Sunny Garden";
    s.seed = 0x6A4D;
    s.bpm = 118;
    s.tonic = 65;
    s.scale = kMajor;
    s.progressionA = {0, 4, 5, 3};
    s.progressionB = {3, 0, 1, 4};
    s.lead = marimba(110);
    s.counter = bellLead(170);
    s.bassSteps = "x.....x.f.......";
    s.kickSteps = "x.......x.......";
    s.snareSteps = "....x.......x...";
    s.hat = shaker(160);
    s.hatSteps = "..x...x...x...x.";
    s.arpeggio = "x.x.x.x.x.x.x.x.";
    s.melodyRhythms = {"x.x.x...x.x.x...", "x...x.x.x...x...", "x.xxx...x...x.x."};
    return s;
}

// A beach: easy G major with a lilting bass and a steel pan singing.
Style beach() {
    Style s = common();
    s.name = "Beach";
    s.seed = 0xBEAC;
    s.bpm = 104;
    s.tonic = 67;
    s.scale = kMajor;
    s.progressionA = {0, 3, 4, 3};
    s.progressionB = {5, 3, 0, 4};
    s.lead = steelDrum(100);
    s.counter = marimba(180);
    s.bassSteps = "x..x..f.x..x..f.";
    s.kickSteps = "x..x....x..x....";
    s.snareSteps = "....x.......x...";
    s.hat = shaker(170);
    s.hatSteps = "x.xx..x.x.xx..x.";
    s.arpeggio = "..x...x...x...x.";
    s.melodyRhythms = {"x..x..x.x.x.....", "x.x.x..x..x.x...", "x..x..x...x.x.x."};
    s.drumVolume = 34;
    return s;
}

// A night courtyard: slow A minor, a bell over a soft pad, only a rim and a
// quiet pulse for a beat.
Style courtyard() {
    Style s = common();
    s.name = "Night Courtyard";
    s.seed = 0x716E;
    s.bpm = 84;
    s.tonic = 69;
    s.scale = kMinor;
    s.progressionA = {0, 5, 2, 6};
    s.progressionB = {3, 0, 5, 4};
    s.lead = bellLead(110);
    s.counter = marimba(170);
    s.snareDrum = rimClick(150);
    s.bassSteps = "x.......x.......";
    s.kickSteps = "x..........x....";
    s.snareSteps = "....x.......x...";
    s.hat = hiHat(100);
    s.hatSteps = "x...x...x...x...";
    s.arpeggio = "x...x...x...x...";
    s.melodyRhythms = {"x.....x.x.......", "x...x...x.....x.", "x.......x...x..."};
    s.padVolume = 30;
    s.leadVolume = 44;
    s.drumVolume = 30;
    return s;
}

// A mountain: D dorian, a flute over open chords and a steady, wide beat.
Style mountain() {
    Style s = common();
    s.name = "Mountain";
    s.seed = 0x3047;
    s.bpm = 96;
    s.tonic = 62;
    s.scale = kDorian;
    s.progressionA = {0, 3, 0, 6};
    s.progressionB = {2, 6, 0, 4};
    s.lead = breathyFlute(120);
    s.counter = bellLead(175);
    s.bassSteps = "x.....x...x.....";
    s.kickSteps = "x.....x...x.....";
    s.snareSteps = "........x.......";
    s.hat = hiHat(90);
    s.hatSteps = "x.x.x.x.x.x.x.x.";
    s.arpeggio = "x.x...x.x...x...";
    s.melodyRhythms = {"x.......x...x...", "x...x.x.x.......", "x.....x.x...x..."};
    s.leadVolume = 42;
    return s;
}

// The title: C major, everything playing, bright and forward.
Style title() {
    Style s = common();
    s.name = "Kamiro Vesta";
    s.seed = 0x717E;
    s.bpm = 120;
    s.tonic = 72;
    s.scale = kMajor;
    s.progressionA = {0, 5, 3, 4};
    s.progressionB = {3, 4, 2, 5};
    s.lead = marimba(128);
    s.counter = bellLead(170);
    s.bassSteps = "x.....x.f...x...";
    s.kickSteps = "x.......x.x.....";
    s.snareSteps = "....x.......x...";
    s.hat = hiHat(100);
    s.hatSteps = "x.x.x.x.x.x.x.x.";
    s.arpeggio = "x.x.x.x.x.x.x.x.";
    s.melodyRhythms = {"x.x.x...x.x.x...", "x...x.x.x.x.x...", "x.xx..x.x...x..."};
    s.minimumSeconds = 70;
    return s;
}

}  // namespace

void makeMusic(DataFolder& out) {
    const Style scenes[] = {garden(), beach(), courtyard(), mountain()};
    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        Samples loop = renderLoop(compose(scenes[i]), 44100, 0.25);
        // Below the effects, which are normalised to -1 dBFS.
        normalise(loop, -3);
        writeOgg(out, "music/scene" + std::to_string(i + 1) + ".ogg", loop, 44100, 0.4);
    }

    Samples theme = renderSong(compose(title()), 44100, 2.5);
    addRoom(theme, 44100, 0.35);
    normalise(theme, -1.5);  // the encoder's filters overshoot a little
    writeMp3(out, "music/title.mp3", theme, 44100, 0.75);  // about 96 kbps
}

}  // namespace assets
