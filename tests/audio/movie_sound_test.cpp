// The sound of a movie plays with its pictures and stops with the movie.
#ifdef TRELM_HAVE_FFMPEG
#include <cmath>

#include "audio_test_support.hpp"
#include "graphics/graphics_run.hpp"
#include "movie_writer.hpp"

namespace trelm::test {
namespace {

class MovieSound : public AudioTest {};

double tone(double t) { return 0.5 * std::sin(2 * M_PI * 440 * t); }

// Black and silent for half a second, then white with a tone: the tone is
// heard when the picture turns white.
TEST_F(MovieSound, TheSoundPlaysInStepWithThePictures) {
    const std::string path = file("beep.avi");
    ASSERT_TRUE(writeMovie(path, {16, 8, 10, 1.0, [](double t) { return t < 0.5 ? 0x000000u : 0xFFFFFFu; },
                                  [](double t) { return t < 0.5 ? 0.0 : tone(t); }}));
    static int whiteAt;
    whiteAt = -1;
    static std::string movieFile;
    movieFile = path;
    const auto errors = runGraphics([] {
        Graphics(64, 32, 0, 2);
        const std::int32_t movie = OpenMovie(movieFile);
        ASSERT_NE(movie, 0);
        const std::int32_t start = MilliSecs();
        while (DrawMovie(movie, 0, 0) != 0) {
            if (whiteAt < 0 && (ReadPixel(4, 4) & 0xFFFFFF) == 0xFFFFFF) whiteAt = MilliSecs() - start;
            Delay(2);
        }
        CloseMovie(movie);
    });
    EXPECT_TRUE(errors.empty());
    const Recording r = recorded();
    // The device opens with the movie, so its recording starts with it.
    const std::size_t onset = r.firstSound(0.05f);
    ASSERT_LT(onset, r.frames()) << "the movie's sound was heard";
    const double onsetMs = 1000.0 * double(onset) / r.rate;
    EXPECT_NEAR(whiteAt, 500, 50);
    EXPECT_NEAR(onsetMs, whiteAt, 80) << "sound at " << onsetMs << " ms, picture at " << whiteAt << " ms";
    EXPECT_NEAR(r.frequency(onset + r.at(0.05), onset + r.at(0.35)), 440, 10);
}

TEST_F(MovieSound, ClosingTheMovieStopsItsSound) {
    const std::string path = file("long.avi");
    ASSERT_TRUE(writeMovie(path, {16, 8, 10, 3.0, [](double) { return 0x808080u; }, tone}));
    static std::string movieFile;
    movieFile = path;
    const auto errors = runGraphics([] {
        Graphics(64, 32, 0, 2);
        const std::int32_t movie = OpenMovie(movieFile);
        ASSERT_NE(movie, 0);
        for (const std::int32_t start = MilliSecs(); MilliSecs() - start < 400;) {
            DrawMovie(movie, 0, 0);
            Delay(5);
        }
        CloseMovie(movie);
        Delay(500);
    });
    EXPECT_TRUE(errors.empty());
    const Recording r = recorded();
    EXPECT_GT(r.rms(r.at(0.1), r.at(0.3)), 0.2);
    EXPECT_LT(r.rms(r.at(0.6), r.at(0.85)), 0.001);
}

}  // namespace
}  // namespace trelm::test
#endif
