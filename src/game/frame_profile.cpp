/*
 * Adds wall-clock time for each frame phase into per-frame slots. Each finished frame then goes
 * into the play statistics (totals, worst cases and a list of frame times) or, when a scene load
 * is pending, into that load's record. begin switches phases through stop, endFrame closes a
 * frame, and the scene-load pair brackets a load; all of these do nothing while profiling is
 * disabled. print turns what was gathered into a report.
 */
#include "frame_profile.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace kamiro {

namespace {
constexpr const char* kNames[] = {"game step", "UpdateWorld", "RenderWorld", "display", "Flip"};
}

FrameProfile& frameProfile() {
    static FrameProfile profile;
    return profile;
}

void FrameProfile::stop() {
    // running_ is -1 when no phase is running, so a second stop adds nothing.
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
    double whole = 0;
    for (double t : thisFrame_) whole += t;
    // The first frame after a load is added to the load's span in ms and kept out of the play
    // statistics; resetting loadSeconds_ to -1 means only that one frame is folded in.
    if (loadSeconds_ >= 0) {
        loads_.push_back((loadSeconds_ + whole) * 1000);
        loadSeconds_ = -1;
        thisFrame_ = {};
        return;
    }
    for (std::size_t i = 0; i < kPhases; ++i) {
        total_[i] += thisFrame_[i];
        worst_[i] = std::max(worst_[i], thisFrame_[i]);
        thisFrame_[i] = 0;
    }
    frameTimes_.push_back(static_cast<float>(whole * 1000));
    ++frames_;
}

void FrameProfile::sceneLoadBegins() {
    if (!enabled_) return;
    stop();
    loadStart_ = Clock::now();
}

void FrameProfile::sceneLoadEnds() {
    if (!enabled_) return;
    loadSeconds_ = std::chrono::duration<double>(Clock::now() - loadStart_).count();
    // Phase time measured during the load is dropped, because the load's own span already covers
    // it.
    thisFrame_ = {};
}

// Menu timing does not check enabled_, so it is recorded even when profiling is off, although
// print then shows nothing.
void FrameProfile::menuFrameBegins() { menuFrameStart_ = Clock::now(); }

void FrameProfile::menuFrameShown() {
    const Clock::time_point now = Clock::now();
    // Only the first menu frame shown sets this, measured from programStart_.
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
    // With no play frames, the loads and the resident-set line are not printed either.
    if (frames_ == 0) return;
    double whole = 0;
    std::fprintf(out, "frame profile over %lld frames (ms per frame: mean, worst)\n", frames_);
    for (std::size_t i = 0; i < kPhases; ++i) {
        const double mean = total_[i] * 1000 / static_cast<double>(frames_);
        whole += mean;
        std::fprintf(out, "  %-12s %8.3f %8.3f\n", kNames[i], mean, worst_[i] * 1000);
    }
    // The sum of the phase means equals the mean whole frame, because each frame adds all of its
    // phases.
    std::fprintf(out, "  %-12s %8.3f\n", "whole frame", whole);
    std::vector<float> sorted = frameTimes_;
    std::sort(sorted.begin(), sorted.end());
    // Nearest-rank percentile: with 200 frames, at(0.5) reads index ceil(100)-1 = 99 and at(0.99)
    // reads index 197, and the min keeps the index in range. sorted is not empty here, because
    // frames_ and frameTimes_ grow together.
    const auto at = [&](double share) {
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size()))) - 1)];
    };
    // lower_bound finds the first time of at least 16 ms, so this counts only frames strictly
    // under 16 ms.
    const auto under16 = std::lower_bound(sorted.begin(), sorted.end(), 16.0f) - sorted.begin();
    std::fprintf(out, "play frames: median %.3f ms, 99%% under %.3f ms, %.2f%% under 16 ms\n", at(0.5), at(0.99),
                 100.0 * static_cast<double>(under16) / static_cast<double>(sorted.size()));
    for (double load : loads_) std::fprintf(out, "scene load with its first frame: %.0f ms\n", load);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
    std::fprintf(out, "peak resident set: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024);
}

}  // namespace kamiro
