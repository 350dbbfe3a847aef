// The fixed-step clock: a program paced by a frame timer reads the same
// times on every run.
#include <gtest/gtest.h>

#include <chrono>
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

// Each of these waits two seconds or more in real time; skipping the waits,
// all of them together take far less.
void waitingProgram() {
    trelm::Graphics(160, 120, 0, 2);
    const std::int32_t timer = trelm::CreateTimer(45);
    for (int frame = 0; frame < 90; ++frame) trelm::WaitTimer(timer);
    trelm::Delay(2000);
    trelm::VWait(120);
    for (int frame = 0; frame < 120; ++frame) {
        trelm::Cls();
        trelm::Flip(1);
    }
    trelm::FreeTimer(timer);
}

TEST(FixedStepClock, WithoutWaitsNoTimerDelayOrVerticalBlankIsWaitedFor) {
    const auto started = std::chrono::steady_clock::now();
    trelm::runProgram(waitingProgram, "", {false, trelm::ProgramClock::FixedStepNoWaits});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

}  // namespace
