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

void FrameProfile::print(std::FILE* out) const {
    if (!enabled_ || frames_ == 0) return;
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
