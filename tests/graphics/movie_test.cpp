// Movies: playing by the movie's own clock onto the current buffer, stretching
// and clipping, the end of a movie, bad files, handles and the display that
// owns its movies. The test movies are YUV4MPEG2 files (media_files.hpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "graphics/graphics_run.hpp"
#include "media_files.hpp"
#include "platform/graphics/canvas.hpp"
#include "platform/graphics/movie_clip.hpp"

namespace trelm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::y4m;

constexpr std::uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Red, green, blue, white: one solid colour a frame.
constexpr std::uint32_t kFourColours[] = {kRed, kGreen, kBlue, kWhite};
std::string fourColours() {
    return y4m(4, [](int f, int, int) { return kFourColours[f]; });
}

std::chrono::nanoseconds& testNow() {
    static std::chrono::nanoseconds now{};
    return now;
}

class Movies : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("trelm-movies-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        testNow() = 0ns;
        setMovieClock([] { return testNow(); });
    }
    void TearDown() override {
        setMovieClock(nullptr);
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir_;
};

#ifdef TRELM_HAVE_FFMPEG

// Whether a pixel shows the RGB colour, allowing for the YUV round trip and
// for the channels a 16-bit display drops.
bool shows(std::int32_t pixel, std::uint32_t rgb) {
    for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>((static_cast<std::uint32_t>(pixel) >> shift) & 0xFF);
        const int want = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(got - want) > 12) return false;
    }
    return true;
}

bool shows(int x, int y, std::uint32_t rgb) { return shows(ReadPixelFast(x, y), rgb); }

TEST_F(Movies, PlayByTheirOwnClockStraightOntoTheBuffer) {
    const std::string path = write("colours.y4m", fourColours());
    const auto errors = test::runGraphics([&] {
        const std::int32_t movie = OpenMovie(path);
        ASSERT_NE(movie, 0);
        EXPECT_EQ(MovieWidth(movie), 16);
        EXPECT_EQ(MovieHeight(movie), 8);
        EXPECT_EQ(MoviePlaying(movie), 1);
        // The name is resolved like every other: "\" and any letter case.
        EXPECT_NE(OpenMovie(dir_.string() + "\\COLOURS.Y4M"), 0);
        // Neither applies to a movie.
        Origin(50, 50);
        Viewport(100, 100, 10, 10);
        struct Step {
            std::chrono::milliseconds at;
            std::uint32_t colour;
        };
        // The latest frame whose time is at or before the clock: on time, held, skipped ahead.
        for (const Step& s : {Step{0ms, kRed}, {99ms, kRed}, {100ms, kGreen}, {350ms, kWhite}, {399ms, kWhite}}) {
            SCOPED_TRACE(s.at.count());
            testNow() = s.at;
            EXPECT_EQ(DrawMovie(movie, 10, 20), 1);
            EXPECT_EQ(MoviePlaying(movie), 1);
            EXPECT_TRUE(shows(10, 20, s.colour));
            EXPECT_TRUE(shows(25, 27, s.colour));
            EXPECT_TRUE(shows(26, 27, kBlack));
            EXPECT_TRUE(shows(25, 28, kBlack));
        }
        // The last frame's time is over: the movie has ended and draws nothing.
        testNow() = 400ms;
        EXPECT_EQ(DrawMovie(movie, 200, 200), 0);
        EXPECT_EQ(MoviePlaying(movie), 0);
        EXPECT_TRUE(shows(200, 200, kBlack));
        testNow() = 10s;
        EXPECT_EQ(DrawMovie(movie, 200, 200), 0);
        EXPECT_EQ(MovieWidth(movie), 16);  // still open until closed
    });
    EXPECT_TRUE(errors.empty());
}

TEST_F(Movies, StretchToTheRectangleAndClipToTheBuffer) {
    // Left half red, right half blue.
    const std::string path = write("halves.y4m", y4m(1, [](int, int x, int) { return x < 8 ? kRed : kBlue; }));
    const auto errors = test::runGraphics([&] {
        const std::int32_t movie = OpenMovie(path);
        ASSERT_NE(movie, 0);
        EXPECT_EQ(DrawMovie(movie, 0, 0, 32, 16), 1);
        EXPECT_TRUE(shows(15, 15, kRed));
        EXPECT_TRUE(shows(16, 0, kBlue));
        EXPECT_TRUE(shows(31, 15, kBlue));
        EXPECT_TRUE(shows(32, 0, kBlack));
        EXPECT_TRUE(shows(0, 16, kBlack));
        // A negative size is the movie's own.
        EXPECT_EQ(DrawMovie(movie, 100, 0, -1, 24), 1);
        EXPECT_TRUE(shows(107, 23, kRed));
        EXPECT_TRUE(shows(108, 0, kBlue));
        EXPECT_TRUE(shows(116, 0, kBlack));
        EXPECT_TRUE(shows(100, 24, kBlack));
        // Partly off the buffer.
        EXPECT_EQ(DrawMovie(movie, -8, 200), 1);
        EXPECT_TRUE(shows(0, 200, kBlue));
        EXPECT_TRUE(shows(8, 200, kBlack));
        // Far off, or so large that only a sliver of one pixel shows: clipped,
        // without overflow and without visiting what falls outside.
        EXPECT_EQ(DrawMovie(movie, 2147483000, 2147483000, 100000, 100000), 1);
        EXPECT_EQ(DrawMovie(movie, 0, 250, 2147483647, 2147483647), 1);
        EXPECT_TRUE(shows(399, 299, kRed));
        EXPECT_TRUE(shows(0, 249, kBlack));
    });
    EXPECT_TRUE(errors.empty());
}

// Each display depth's pixel layout (full-screen displays are not opened here:
// two of them at once on one screen suspend each other).
TEST_F(Movies, PicturesTakeTheDisplaysFormat) {
    const std::string path = write("halves.y4m", y4m(1, [](int, int x, int) { return x < 8 ? kRed : kGreen; }));
    for (const PixelFormat& format : {PixelFormat::rgb565(), PixelFormat::rgb888(), PixelFormat::xrgb8888()}) {
        SCOPED_TRACE(format.depth());
        const std::unique_ptr<MovieClip> movie = MovieClip::open(path, format);
        ASSERT_TRUE(movie);
        movie->advance();
        ASSERT_TRUE(movie->playing());
        Canvas& picture = movie->picture();
        EXPECT_EQ(picture.format(), format);
        EXPECT_TRUE(shows(static_cast<std::int32_t>(picture.getPixelFast(0, 0)), kRed));
        EXPECT_TRUE(shows(static_cast<std::int32_t>(picture.getPixelFast(15, 7)), kGreen));
    }
}

TEST_F(Movies, FollowTheSteadyClockByDefault) {
    setMovieClock(nullptr);
    const std::string path = write("two.y4m", y4m(2, [](int, int, int) { return kWhite; }));
    const auto errors = test::runGraphics([&] {
        const std::int32_t movie = OpenMovie(path);
        ASSERT_NE(movie, 0);
        // Two frames at 10 a second: over after 0.2 s of real time.
        const auto giveUp = std::chrono::steady_clock::now() + 800ms;
        while (DrawMovie(movie) && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(MoviePlaying(movie), 0);
    });
    EXPECT_TRUE(errors.empty());
}

TEST_F(Movies, BadFilesOpenNoMovie) {
    const std::string good = fourColours();
    std::mt19937 random(7);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // A sound file: a stream, but no picture.
    std::string wav = "RIFF" + std::string("\x24\x10\0\0", 4) + "WAVEfmt " + std::string("\x10\0\0\0\x01\0\x01\0", 8) +
                      std::string("\x44\xAC\0\0\x88\x58\x01\0\x02\0\x10\0", 12) + "data" +
                      std::string("\0\x10\0\0", 4) + std::string(4096, '\0');
    const std::vector<std::string> files = {
        (dir_ / "missing.y4m").string(),
        dir_.string(),  // a folder
        write("empty.y4m", ""),
        write("noise.avi", noise),
        write("noise.mpg", noise),
        write("noise.mp4", noise),
        write("sound.wav", wav),
        write("cut-header.y4m", good.substr(0, 12)),
        write("huge.y4m", "YUV4MPEG2 W100000 H100000 F10:1 C444\nFRAME\n" + noise),
    };
    const auto errors = test::runGraphics([&] {
        for (const std::string& f : files) EXPECT_EQ(OpenMovie(f), 0) << f;
    });
    EXPECT_TRUE(errors.empty());
}

TEST_F(Movies, BrokenMoviesStopPlaying) {
    const std::string good = fourColours();
    const std::size_t header = good.find('\n') + 1, frame = (good.size() - header) / 4;
    std::mt19937 random(11);
    std::string garbled = good;
    for (std::size_t i = header + frame / 2; i < garbled.size(); ++i) garbled[i] = static_cast<char>(random());
    const std::vector<std::string> files = {
        write("cut.y4m", good.substr(0, header + frame + frame / 2)),
        write("no-frames.y4m", good.substr(0, header)),
        write("garbled.y4m", garbled),
    };
    const auto errors = test::runGraphics([&] {
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            testNow() = 0ns;
            const std::int32_t movie = OpenMovie(f);
            if (movie == 0) continue;  // refusing it at once is as good
            int drawn = 0;
            while (DrawMovie(movie) && drawn < 100) {
                ++drawn;
                testNow() += 100ms;
            }
            EXPECT_EQ(MoviePlaying(movie), 0);
            EXPECT_LE(drawn, 4);
            CloseMovie(movie);
        }
    });
    EXPECT_TRUE(errors.empty());
}

TEST_F(Movies, UnknownHandlesAreIgnoredAndTheDisplayOwnsItsMovies) {
    const std::string path = write("colours.y4m", fourColours());
    const auto errors = test::runGraphics([&] {
        EXPECT_EQ(MovieWidth(12345), 0);
        EXPECT_EQ(MovieHeight(12345), 0);
        EXPECT_EQ(MoviePlaying(12345), 0);
        EXPECT_EQ(DrawMovie(12345), 0);
        CloseMovie(12345);
        const std::int32_t closed = OpenMovie(path);
        ASSERT_NE(closed, 0);
        CloseMovie(closed);
        EXPECT_EQ(MovieWidth(closed), 0);
        CloseMovie(closed);
        // A display change takes the movies with it.
        const std::int32_t movie = OpenMovie(path);
        ASSERT_NE(movie, 0);
        EndGraphics();
        EXPECT_EQ(MovieWidth(movie), 0);
        EXPECT_EQ(MoviePlaying(movie), 0);
        EXPECT_EQ(DrawMovie(movie), 0);
        EXPECT_NE(OpenMovie(path), 0);  // left open: the end of the run frees it
    });
    EXPECT_TRUE(errors.empty());
}

#else

TEST_F(Movies, NoMovieOpensWithoutAVideoDecoder) {
    const std::string path = write("colours.y4m", fourColours());
    const auto errors = test::runGraphics([&] {
        EXPECT_EQ(OpenMovie(path), 0);
        EXPECT_EQ(DrawMovie(1), 0);
        EXPECT_EQ(MoviePlaying(1), 0);
    });
    EXPECT_TRUE(errors.empty());
}

#endif

}  // namespace
}  // namespace trelm
