// The tutorial over a real scene of the data folder: its page by variant, and
// the rings it shows in variant 2 released afterwards.
#include "display/bitmap_font.hpp"
#include "effects_test_support.hpp"
#include "profile.hpp"
#include "scene_setup.hpp"
#include "settings.hpp"
#include "tutorial.hpp"

namespace kamiro {
namespace {

// Each case gives a variant's first, fifth and last line. In all three the fifth message is the
// first plus 4, and the last line is message 127 at 13. The fifth line's time is 6, except in
// variant 3 where it is 7.
TEST(Tutorial, EachVariantHasItsPageOfNineLines) {
    struct Case {
        int variant;
        TutorialLine first, fifth, last;
    };
    for (const Case& c : {Case{1, {119, 0.5f}, {123, 6}, {127, 13}}, Case{2, {128, 0.5f}, {132, 6}, {127, 13}},
                          Case{3, {136, 0.5f}, {140, 7}, {127, 13}}}) {
        TutorialLine lines[9];
        // An ASSERT inside the loop ends the whole test on a wrong count, so the indexing below
        // never reads entries that tutoriallines left unfilled.
        ASSERT_EQ(tutoriallines(c.variant, lines), 9);
        EXPECT_EQ(lines[0].message, c.first.message) << c.variant;
        EXPECT_EQ(lines[4].message, c.fifth.message) << c.variant;
        EXPECT_FLOAT_EQ(lines[4].at, c.fifth.at) << c.variant;
        // The eighth line is the first message plus 7, at time 10, in every variant. For variant 1
        // that is 119 + 7 = 126.
        EXPECT_EQ(lines[7].message, c.first.message + 7) << c.variant;
        EXPECT_FLOAT_EQ(lines[7].at, 10) << c.variant;
        EXPECT_EQ(lines[8].message, c.last.message) << c.variant;
        EXPECT_FLOAT_EQ(lines[8].at, c.last.at) << c.variant;
    }
}

TEST(Tutorial, ShowsThePageOverTheSceneAndReleasesTheRings) {
    // inGameData reports whether the body ran at all. When it did not, the test is skipped rather
    // than failed.
    const bool ran = test::inGameData([] {
        Game& g = game();
        getlanguage();
        g.curstage = 1;
        g.frametimer = trelm::CreateTimer(1000);
        // The font scale follows the display width over 640: a 1280-wide display gives 2.0.
        g.gamefont = loadbmpfont("txtGame", 0, static_cast<float>(trelm::GraphicsWidth()) / 640);
        initlevel();
        for (int variant : {1, 2, 3}) {
            g.gamemode = variant;
            tutorial(60);
            // This check runs after each variant, so rings left over from one variant would fail
            // that variant's message.
            EXPECT_EQ(g.ecircles[1], 0) << variant << ": the rings are released";
            if (variant == 2) trelm::SaveBuffer(trelm::FrontBuffer(), "/tmp/kamiro-tutorial-variant2.bmp");
        }
        freebmpfont(g.gamefont);
        releaselevel();
    });
    if (!ran) GTEST_SKIP() << "no display";
}

}  // namespace
}  // namespace kamiro
