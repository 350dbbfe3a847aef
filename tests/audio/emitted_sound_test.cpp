// Sounds emitted by 3D entities: heard from the listener entity, fading with
// the distance between them by the listener's roll-off.
#include "audio/audio_test_support.hpp"
#include "engine3d/world.hpp"
#include "trelm/commands.hpp"

namespace trelm::test {
namespace {

// Before each test, the fixture writes a one-second 441 Hz tone at 22050 Hz into tone_, which
// every case loads as a 3D sound.
class EmittedSound : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        tone_ = file("tone.wav");
        writeTone(tone_, 441, 22050, 1.0);
    }
    std::string tone_;
};

TEST_F(EmittedSound, FallsOffWithTheDistanceFromTheListener) {
    const struct {
        float away, rolloff;
        // Each gain is relative to the first case. The expected gains follow 1 / (1 + rolloff x
        // (distance - 1)): 4 away with roll-off 2 gives 1 / (1 + 6) = 1/7.
        double gain;
    } cases[] = {{1, 1, 1.0}, {4, 1, 0.25}, {4, 2, 1.0 / 7}};
    double reference = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.away << " away, roll-off " << c.rolloff);
        e3d::World world(nullptr, nullptr);
        // Each case gets a fresh world. It must be made active before the commands run, and
        // cleared before it goes out of scope.
        e3d::World::setActive(&world);
        const Recording r = record([&] {
            CreateListener(0, c.rolloff);
            const std::int32_t source = CreatePivot();
            PositionEntity(source, 0, 0, c.away);
            EXPECT_NE(EmitSound(Load3DSound(tone_), source), 0);
            sleepMs(400);
        });
        e3d::World::setActive(nullptr);
        // The window skips the first 60 ms after the onset and measures the next 150 ms.
        const std::size_t from = r.firstSound() + r.at(0.06), to = from + r.at(0.15);
        const double level = r.rms(from, to);
        // The first case, at one unit, is the reference. The check after the loop makes sure it
        // was loud enough for the ratios to mean anything.
        if (reference == 0) reference = level;
        EXPECT_NEAR(level / reference, c.gain, 0.03);
    }
    EXPECT_GT(reference, 0.1);
}

}  // namespace
}  // namespace trelm::test
