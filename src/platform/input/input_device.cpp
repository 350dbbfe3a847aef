/*
 * Holds one device's state, written by press, release, setState and setAxis, and read through
 * isDown, hits, nextQueued and axis, each of which first runs the poll callback so events that
 * arrived since the last read are applied. Down flags and axes stay until changed, hit counts
 * clear when read, and the queue is a 32-slot ring indexed by two free-running unsigned counters.
 */
#include "platform/input/input_device.hpp"

namespace trelm {

bool InputDevice::isDown(int code) {
    poll();
    return downNoPoll(code);
}

std::int32_t InputDevice::hits(int code) {
    poll();
    if (code < 0 || code > 255) return 0;
    const std::int32_t n = hits_[static_cast<std::size_t>(code)];
    hits_[static_cast<std::size_t>(code)] = 0;
    return n;
}

int InputDevice::nextQueued() {
    poll();
    if (take_ == put_) return 0;
    return queue_[take_++ % kQueueSize];
}

float InputDevice::axis(int index) {
    poll();
    return axisNoPoll(index);
}

void InputDevice::flush() {
    hits_.fill(0);
    take_ = put_;
}

void InputDevice::reset() {
    down_.fill(0);
    hits_.fill(0);
    take_ = put_ = 0;
    axes_.fill(0.0f);
}

void InputDevice::press(int code) {
    if (code < 0 || code > 255) return;
    if (code > 0) down_[static_cast<std::size_t>(code)] = 1;
    ++hits_[static_cast<std::size_t>(code)];
    // The unsigned difference stays right after the counters wrap, and 2^32 is a multiple of 32,
    // so the slot index stays in step. A press that arrives with 32 unread is still counted but is
    // not queued.
    if (put_ - take_ < kQueueSize) queue_[put_++ % kQueueSize] = code;
}

void InputDevice::release(int code) {
    if (code > 0 && code < 256) down_[static_cast<std::size_t>(code)] = 0;
}

void InputDevice::setState(int code, bool down) {
    if (code <= 0 || code > 255) return;
    if (down && !down_[static_cast<std::size_t>(code)]) press(code);
    else if (!down && down_[static_cast<std::size_t>(code)]) release(code);
}

}  // namespace trelm
