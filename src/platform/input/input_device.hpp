// One input device (the keyboard, the mouse, each joystick): down flags, hit
// counters, a queue of up to 32 presses for character input, and axes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace trelm {

class InputDevice {
public:
    static constexpr int kQueueSize = 32;
    static constexpr int kAxes = 32;

    // Run before every read: delivers what happened since the last one.
    void setPoll(std::function<void()> poll) { poll_ = std::move(poll); }
    void poll() {
        if (poll_) poll_();
    }

    bool isDown(int code);
    // The presses since the last call; the count starts again at 0.
    std::int32_t hits(int code);
    // The oldest queued press, or 0.
    int nextQueued();
    float axis(int index);

    // Hit counters and the queue; down flags stay.
    void flush();
    // Everything, without a poll.
    void reset();

    void press(int code);
    void release(int code);
    void setState(int code, bool down);
    void setAxis(int index, float value) {
        if (index >= 0 && index < kAxes) axes_[static_cast<std::size_t>(index)] = value;
    }
    float axisNoPoll(int index) const {
        return index >= 0 && index < kAxes ? axes_[static_cast<std::size_t>(index)] : 0.0f;
    }
    bool downNoPoll(int code) const { return code > 0 && code < 256 && down_[static_cast<std::size_t>(code)]; }

private:
    std::array<std::uint8_t, 256> down_{};
    std::array<std::int32_t, 256> hits_{};
    std::array<int, kQueueSize> queue_{};
    std::uint32_t put_ = 0, take_ = 0;
    std::array<float, kAxes> axes_{};
    std::function<void()> poll_;
};

}  // namespace trelm
