// Where a match frame's time goes: the game's own step, UpdateWorld,
// RenderWorld, the in-match display and Flip, measured on the wall clock
// (never the program's clock, which a fixed-step run makes up). The GPU draws
// a frame while the program goes on; Flip waits for it, so its share holds
// the drawing. A scene load and the first frame after it (which sends the
// scene's textures and shaders to the GPU) are counted apart from play.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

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
    // A scene is loaded between these; the frame after it counts with it.
    void sceneLoadBegins();
    void sceneLoadEnds();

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
    std::vector<float> frameTimes_;  // ms, play frames
    Clock::time_point loadStart_{};
    double loadSeconds_ = -1;  // the load under way, until its first frame ends
    std::vector<double> loads_;  // ms, each load with its first frame
    Clock::time_point programStart_ = Clock::now();
    Clock::time_point menuFrameStart_{};
    double firstMenuFrame_ = -1;  // seconds from the start to the first menu frame shown
    double menuTotal_ = 0, menuWorst_ = 0;
    long long menuFrames_ = 0;
};

FrameProfile& frameProfile();

}  // namespace kamiro
