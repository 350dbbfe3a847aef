#include "frame_profile.hpp"

#include <algorithm>

namespace kamiro {

namespace {
constexpr const char* kNames[] = {"game step", "UpdateWorld", "RenderWorld", "display", "Flip"};
}

FrameProfile& frameProfile() {
    static FrameProfile profile;
    return profile;
}

void FrameProfile::stop() {
    if (running_ < 0) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    thisFrame_[static_cast<std::size_t>(running_)] += seconds;
    running_ = -1;
}

void FrameProfile::begin(FramePhase phase) {
    if (!enabled_) return;
    stop();
    running_ = static_cast<int>(phase);
    started_ = Clock::now();
}

void FrameProfile::endFrame() {
    if (!enabled_) return;
    stop();
    for (std::size_t i = 0; i < kPhases; ++i) {
        total_[i] += thisFrame_[i];
        worst_[i] = std::max(worst_[i], thisFrame_[i]);
        thisFrame_[i] = 0;
    }
    ++frames_;
}

void FrameProfile::menuFrameBegins() { menuFrameStart_ = Clock::now(); }

void FrameProfile::menuFrameShown() {
    const Clock::time_point now = Clock::now();
    if (firstMenuFrame_ < 0) firstMenuFrame_ = std::chrono::duration<double>(now - programStart_).count();
    const double seconds = std::chrono::duration<double>(now - menuFrameStart_).count();
    menuTotal_ += seconds;
    menuWorst_ = std::max(menuWorst_, seconds);
    ++menuFrames_;
}

void FrameProfile::print(std::FILE* out) const {
    if (!enabled_) return;
    if (menuFrames_ > 0)
        std::fprintf(out, "first menu frame shown %.0f ms after the start; %lld menu frames, mean %.3f ms, worst %.3f ms\n",
                     firstMenuFrame_ * 1000, menuFrames_, menuTotal_ * 1000 / static_cast<double>(menuFrames_),
                     menuWorst_ * 1000);
    if (frames_ == 0) return;
    double whole = 0;
    std::fprintf(out, "frame profile over %lld frames (ms per frame: mean, worst)\n", frames_);
    for (std::size_t i = 0; i < kPhases; ++i) {
        const double mean = total_[i] * 1000 / static_cast<double>(frames_);
        whole += mean;
        std::fprintf(out, "  %-12s %8.3f %8.3f\n", kNames[i], mean, worst_[i] * 1000);
    }
    std::fprintf(out, "  %-12s %8.3f\n", "whole frame", whole);
}

}  // namespace kamiro
