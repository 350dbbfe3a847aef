#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace listd {

// The service's log on a file descriptor (standard error: the journal, a
// pipe or a file). Writing it never blocks the caller: lines go into a
// bounded buffer that a thread of its own writes out. When the output stalls
// and the buffer is full, lines are dropped and counted, and the count is
// logged once the output takes lines again.
class Log {
public:
    static constexpr std::size_t kDefaultCapacity = 1 << 20;

    explicit Log(int fd, std::size_t capacity = kDefaultCapacity);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Whole lines, each ending in '\n'; those that do not fit are dropped.
    void write(std::string_view lines);
    // One message of the service itself: "kamiro-listd: " + text + "\n".
    void message(std::string_view text);
    // Writes what is buffered for up to `linger`, then gives up on an output
    // that does not move. Later lines are dropped.
    void stop(std::chrono::milliseconds linger);
    std::uint64_t dropped() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread writer_;
};

}  // namespace listd
