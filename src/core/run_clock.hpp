// The clock a run reads: the machine's, or a fixed-step one that advances by
// exactly one period of the frame timer a program waits on (and by the time
// of each Delay), so that a program paced by a frame timer sees the same
// times on every run. With skipped waits the fixed-step clock does not wait
// in real time at all.
#pragma once

#include <cstdint>
#include <optional>

namespace trelm {

enum class ClockMode {
    Real,
    FixedStep,         // fixed-step times, real waiting
    FixedStepNoWaits,  // fixed-step times, no waiting
};

// The mode of the runs that start from now on: the one set here, else the
// environment's TRELM_CLOCK ("fixed" or "fixed-fast"), else Real.
void setClockMode(std::optional<ClockMode> mode);
ClockMode clockModeForNewRun();

// Whole milliseconds of the monotonic clock MilliSecs reads in real time;
// whatever waits for a number of them (Delay) counts on this one too, or it
// could end a millisecond short by MilliSecs.
std::int64_t steadyMilliseconds();

class RunClock {
public:
    explicit RunClock(ClockMode mode) : mode_(mode) {}

    ClockMode mode() const { return mode_; }
    bool fixedStep() const { return mode_ != ClockMode::Real; }
    bool waits() const { return mode_ != ClockMode::FixedStepNoWaits; }

    // MilliSecs: the machine's monotonic counter, or the fixed-step time.
    std::int32_t milliSecs() const;
    // A frame timer of this period was waited on, or a delay of this long passed.
    void advance(std::int32_t ms) { fixedMs_ += static_cast<std::uint32_t>(ms > 0 ? ms : 0); }

private:
    ClockMode mode_;
    // Starts well away from zero: programs take differences of it.
    std::uint32_t fixedMs_ = 100000;
};

}  // namespace trelm
