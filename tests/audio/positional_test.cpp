// The audio layer's 3D operations, as the 3D engine will use them: sounds
// played at a place, moved while they play, heard from a listener that turns,
// with roll-off, Doppler and distance factors.
#include "audio/audio_test_support.hpp"

namespace trelm::test {
namespace {

class Positional : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        tone_ = file("tone.wav");
        writeTone(tone_, 441, 22050, 1.0);
    }

    struct Scene {
        Vec3 listener, listenerVelocity, forward{0, 0, 1}, up{0, 1, 0};
        Vec3 source, sourceVelocity;
        float rolloff = 1, doppler = 1, distance = 1;
    };

    // What 150 ms of the tone sound like from the listener, past the first 20 ms.
    struct Heard {
        double left, right, level, frequency;
    };
    Heard hear(const Scene& s) {
        const Recording r = record([&] {
            AudioSystem& a = *audioSystem();
            a.set3DFactors(s.rolloff, s.doppler, s.distance);
            a.setListener(s.listener, s.listenerVelocity, s.forward, s.up);
            EXPECT_NE(a.play3D(cmd_Load3DSound(rs(tone_)), s.source, s.sourceVelocity), 0);
            sleepMs(400);  // room for the window below however late the sound starts
        });
        // Past the first mixer updates, which may still run with the settings
        // before the source's own (the mixer applies changes in batches).
        const std::size_t from = r.firstSound() + r.at(0.06), to = from + r.at(0.15);
        return {Recording::rms(r.left, from, to), Recording::rms(r.right, from, to), r.rms(from, to),
                r.frequency(from, to)};
    }

    std::string tone_;
};

TEST_F(Positional, TheSideASoundIsHeardOnFollowsTheListener) {
    const struct {
        Vec3 source, forward;
        double leftShare;
    } cases[] = {
        {{2, 0, 0}, {0, 0, 1}, 0.0},   // +x is to the right of a listener facing +z
        {{-2, 0, 0}, {0, 0, 1}, 1.0},
        {{0, 0, 2}, {0, 0, 1}, 0.5},   // straight ahead
        {{2, 0, 0}, {0, 0, -1}, 1.0},  // turned round, right becomes left
        {{0, 0, 2}, {1, 0, 0}, 1.0},   // facing +x, +z is on the left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source.x << "," << c.source.z << " facing " << c.forward.x
                                        << "," << c.forward.z);
        Scene s;
        s.source = c.source;
        s.forward = c.forward;
        const Heard h = hear(s);
        ASSERT_GT(h.left + h.right, 0.05);
        EXPECT_NEAR(h.left * h.left / (h.left * h.left + h.right * h.right), c.leftShare, 0.1);
    }
}

TEST_F(Positional, RollOffScalesTheFadeWithDistance) {
    const struct {
        float distanceAway, rolloff;
        double gain;  // 1 / (1 + rolloff x (distance - 1)) beyond 1 unit
    } cases[] = {{1, 1, 1.0}, {0.5f, 1, 1.0}, {4, 1, 0.25}, {4, 0, 1.0}, {4, 2, 1.0 / 7}};
    double reference = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distanceAway << " away, roll-off " << c.rolloff);
        Scene s;
        s.source = {0, 0, c.distanceAway};
        s.rolloff = c.rolloff;
        const double level = hear(s).level;
        if (reference == 0) reference = level;
        EXPECT_NEAR(level / reference, c.gain, 0.03);
    }
    EXPECT_GT(reference, 0.1);
}

TEST_F(Positional, AnApproachingSoundRisesInPitchByTheDopplerAndDistanceFactors) {
    const struct {
        float doppler, distance;
        double ratio;  // speed of sound 343.3 m/s x distance factor
    } cases[] = {
        {1, 1, 343.3 / (343.3 - 100)},
        {0, 1, 1.0},
        {1, 2, 686.6 / (686.6 - 100)},
        {0.5f, 1, 343.3 / (343.3 - 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "doppler " << c.doppler << ", distance " << c.distance);
        Scene s;
        s.source = {0, 0, 10};
        s.sourceVelocity = {0, 0, -100};  // toward the listener at 100 units a second
        s.rolloff = 0;
        s.doppler = c.doppler;
        s.distance = c.distance;
        EXPECT_NEAR(hear(s).frequency / 441, c.ratio, 0.03);
    }
}

TEST_F(Positional, AMovedChannelIsHeardAtItsNewPlaceAndTwoDChannelsIgnoreIt) {
    const Recording r = record([&] {
        AudioSystem& a = *audioSystem();
        const std::int32_t placed = a.play3D(cmd_Load3DSound(rs(tone_)), {-2, 0, 0}, {});
        sleepMs(100);
        a.channel(placed).set3D({2, 0, 0}, {});
        sleepMs(150);
    });
    const std::size_t start = r.firstSound();
    const std::size_t early = start + r.at(0.02), late = r.frames() - r.at(0.08);
    EXPECT_GT(Recording::rms(r.left, early, early + r.at(0.06)), 3 * Recording::rms(r.right, early, early + r.at(0.06)));
    EXPECT_GT(Recording::rms(r.right, late, r.frames()), 3 * Recording::rms(r.left, late, r.frames()));

    const Recording flat = record([&] {
        const std::int32_t channel = cmd_PlaySound(cmd_LoadSound(rs(tone_)));
        audioSystem()->channel(channel).set3D({-50, 0, 0}, {});
        sleepMs(150);
    });
    const std::size_t from = flat.firstSound() + flat.at(0.02), to = flat.endOfSound();
    EXPECT_NEAR(Recording::rms(flat.left, from, to), Recording::rms(flat.right, from, to), 0.01);
}

}  // namespace
}  // namespace trelm::test
