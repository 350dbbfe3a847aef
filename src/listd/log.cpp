#include "listd/log.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

namespace listd {

namespace {

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint64_t countLines(std::string_view text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

struct Log::State {
    int fd;
    std::size_t capacity;
    // A write of at most PIPE_BUF bytes to a pipe that poll calls writable
    // does not block, so the writer can always notice a stop in time.
    std::size_t chunk;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::string pending;
    std::uint64_t dropped = 0;
    std::uint64_t reported = 0;
    bool closed = false;  // the writer is gone or going: nothing more is taken
    bool done = false;
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> deadlineMs{0};

    bool pastDeadline() const { return stopping.load() && steadyMs() >= deadlineMs.load(); }

    // False when the output failed or did not drain before the deadline.
    bool writeOut(std::string_view bytes) {
        while (!bytes.empty()) {
            if (pastDeadline()) return false;
            pollfd p{fd, POLLOUT, 0};
            int ready = ::poll(&p, 1, 100);
            if (ready < 0 && errno != EINTR) return false;
            if (ready <= 0) continue;
            if (p.revents & (POLLERR | POLLNVAL)) return false;
            ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), chunk));
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    void run() {
        std::string batch;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return !pending.empty() || dropped != reported || stopping.load(); });
                if (dropped != reported) {
                    pending += "kamiro-listd: " + std::to_string(dropped - reported) +
                               " log lines dropped: the log output was blocked\n";
                    reported = dropped;
                }
                if (pending.empty()) break;  // stopping, and all is written
                batch.swap(pending);
            }
            bool written = writeOut(batch);
            if (!written) {
                std::lock_guard lock(mutex);
                dropped += countLines(batch);
                reported = dropped;  // nobody would read the report now
                if (pastDeadline()) break;
            }
            batch.clear();
        }
        std::lock_guard lock(mutex);
        closed = true;
        done = true;
        finished.notify_all();
    }
};

Log::Log(int fd, std::size_t capacity) : state_(std::make_shared<State>()) {
    state_->fd = fd;
    state_->capacity = capacity;
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    state_->chunk = regular ? 64 * 1024 : PIPE_BUF;
    writer_ = std::thread([state = state_] { state->run(); });
}

Log::~Log() { stop(std::chrono::milliseconds(1000)); }

void Log::write(std::string_view lines) {
    if (lines.empty()) return;
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    std::size_t room = s.closed ? 0 : s.capacity - std::min(s.capacity, s.pending.size());
    std::size_t taken = lines.size() <= room ? lines.size() : 0;
    if (taken == 0 && room > 0) {
        std::size_t lastEnd = lines.rfind('\n', room - 1);
        if (lastEnd != std::string_view::npos) taken = lastEnd + 1;
    }
    bool wasEmpty = s.pending.empty();
    s.pending.append(lines.substr(0, taken));
    s.dropped += countLines(lines.substr(taken));
    // The writer sleeps only with nothing pending: one wake-up per batch.
    if (wasEmpty || taken < lines.size()) s.wake.notify_one();
}

void Log::message(std::string_view text) {
    std::string line = "kamiro-listd: ";
    line.append(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += '\n';
    write(line);
}

void Log::stop(std::chrono::milliseconds linger) {
    if (!writer_.joinable()) return;
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.deadlineMs = steadyMs() + linger.count();
    s.stopping = true;
    s.wake.notify_one();
    // The writer may be inside a write() that a stalled reader never
    // completes; then it is left behind rather than waited for.
    if (s.finished.wait_for(lock, linger + std::chrono::milliseconds(500), [&] { return s.done; })) {
        lock.unlock();
        writer_.join();
    } else {
        s.closed = true;
        lock.unlock();
        writer_.detach();
    }
}

std::uint64_t Log::dropped() const {
    std::lock_guard lock(state_->mutex);
    return state_->dropped;
}

}  // namespace listd
