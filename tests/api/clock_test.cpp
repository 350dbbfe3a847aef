// The fixed-step clock: a program paced by a frame timer reads the same
// times on every run.
#include <gtest/gtest.h>

#include <vector>

#include "trelm/commands.hpp"
#include "trelm/program.hpp"

namespace {

std::vector<std::int32_t> g_times;
std::vector<std::int32_t> g_ticks;

void pacedProgram() {
    const std::int32_t timer = trelm::CreateTimer(45);
    g_times.push_back(trelm::MilliSecs());
    for (int frame = 0; frame < 10; ++frame) {
        g_ticks.push_back(trelm::WaitTimer(timer));
        g_times.push_back(trelm::MilliSecs());
    }
    trelm::Delay(500);
    g_times.push_back(trelm::MilliSecs());
    trelm::FreeTimer(timer);
}

std::vector<std::int32_t> runPaced(trelm::ProgramClock clock) {
    g_times.clear();
    g_ticks.clear();
    trelm::runProgram(pacedProgram, "", {false, clock});
    return g_times;
}

TEST(FixedStepClock, EveryWaitAdvancesOneTickAndEveryRunReadsTheSameTimes) {
    for (trelm::ProgramClock clock : {trelm::ProgramClock::FixedStepNoWaits, trelm::ProgramClock::FixedStep}) {
        const std::vector<std::int32_t> first = runPaced(clock);
        ASSERT_EQ(first.size(), 12u);
        for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(first[i] - first[i - 1], 1000 / 45) << i;
        EXPECT_EQ(first[11] - first[10], 500);
        EXPECT_EQ(g_ticks, std::vector<std::int32_t>(10, 1));
        EXPECT_EQ(runPaced(clock), first);
    }
}

}  // namespace
