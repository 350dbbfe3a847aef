// Where a match frame's time goes: the game's own step, UpdateWorld,
// RenderWorld, the in-match display and Flip, measured on the wall clock
// (never the program's clock, which a fixed-step run makes up).
#pragma once

#include <array>
#include <chrono>
#include <cstdio>

namespace kamiro {

enum class FramePhase { Step, UpdateWorld, RenderWorld, Display, Flip, Count };

class FrameProfile {
public:
    void enable(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // Ends the running phase (if any) and starts `phase`.
    void begin(FramePhase phase);
    // Ends the running phase; the frame counts once all its phases ran.
    void endFrame();
    void print(std::FILE* out) const;

    // The menus: when the process started, and each menu frame's span.
    void programStarted() { programStart_ = Clock::now(); }
    void menuFrameBegins();
    void menuFrameShown();

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kPhases = static_cast<std::size_t>(FramePhase::Count);
    void stop();

    bool enabled_ = false;
    int running_ = -1;
    Clock::time_point started_{};
    std::array<double, kPhases> total_{};  // seconds
    std::array<double, kPhases> worst_{};
    std::array<double, kPhases> thisFrame_{};
    long long frames_ = 0;
    Clock::time_point programStart_ = Clock::now();
    Clock::time_point menuFrameStart_{};
    double firstMenuFrame_ = -1;  // seconds from the start to the first menu frame shown
    double menuTotal_ = 0, menuWorst_ = 0;
    long long menuFrames_ = 0;
};

FrameProfile& frameProfile();

}  // namespace kamiro
