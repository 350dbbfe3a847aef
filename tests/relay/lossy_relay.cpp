// A relay for tests that puts a poor network between machines on loopback:
// it drops, delays, duplicates and holds back datagrams at given rates, from
// a seeded random sequence.
//
//   trelm-test-relay --to PORT [--loss PCT] [--delay MS] [--jitter MS]
//                    [--duplicate PCT] [--reorder PCT] [--seed N]
//
// It works as an address translator: every machine that sends to it gets an
// address of the relay's own (a port), and every other machine sees that
// machine only there. The first such address, printed as "relay PORT" on
// standard output, stands for the machine at 127.0.0.1:PORT given by --to;
// the others appear as machines send. Machines then learn each other's
// relay addresses from what they see, so all their traffic crosses it.
// SIGTERM or SIGINT ends it after it prints its counts on one line:
// "relayed N dropped D duplicated U held-back R".
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxMachines = 64;
constexpr std::size_t kMaxDatagram = 65536;
constexpr std::size_t kMaxWaiting = 100000;

struct Options {
    int to = 0;
    double loss = 0, duplicate = 0, reorder = 0;
    int delay = 0, jitter = 0;
    unsigned seed = 1;
};

volatile sig_atomic_t stopping = 0;
void stop(int) { stopping = 1; }

// A machine as the relay knows it: where it really is, and the relay's
// socket that stands for it.
struct Machine {
    std::uint16_t realPort = 0;
    int fd = -1;
    std::uint16_t relayPort = 0;
};

struct Waiting {
    Clock::time_point due;
    std::uint64_t order = 0;  // keeps equal times in arrival order
    std::size_t from = 0, to = 0;
    std::vector<std::uint8_t> bytes;
    bool operator>(const Waiting& o) const { return due != o.due ? due > o.due : order > o.order; }
};

int openSocket(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

class Relay {
public:
    explicit Relay(const Options& options) : o_(options), random_(options.seed) {}

    bool start() { return add(static_cast<std::uint16_t>(o_.to)) == 0; }
    std::uint16_t firstPort() const { return machines_.front().relayPort; }

    void run() {
        while (!stopping) {
            std::vector<pollfd> fds;
            for (const Machine& m : machines_) fds.push_back({m.fd, POLLIN, 0});
            int timeout = 100;
            if (!waiting_.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(waiting_.top().due - Clock::now());
                timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 100));
            }
            if (::poll(fds.data(), fds.size(), timeout) > 0)
                for (std::size_t i = 0; i < fds.size(); ++i)
                    if (fds[i].revents & POLLIN) receive(i);
            sendDue();
        }
        std::printf("relayed %llu dropped %llu duplicated %llu held-back %llu\n", relayed_, dropped_, duplicated_, heldBack_);
        std::fflush(stdout);
    }

private:
    // The machine at the real port, added when new; npos when full.
    std::size_t add(std::uint16_t realPort) {
        for (std::size_t i = 0; i < machines_.size(); ++i)
            if (machines_[i].realPort == realPort) return i;
        for (const Machine& m : machines_)
            if (m.relayPort == realPort) return std::string::npos;  // the relay's own socket: never a machine
        if (machines_.size() >= kMaxMachines) return std::string::npos;
        Machine m;
        m.realPort = realPort;
        m.fd = openSocket(m.relayPort);
        if (m.fd < 0) return std::string::npos;
        machines_.push_back(m);
        return machines_.size() - 1;
    }

    bool chance(double percent) { return std::uniform_real_distribution<double>(0, 100)(random_) < percent; }

    Clock::duration delay() {
        const int spread = o_.jitter > 0 ? std::uniform_int_distribution<int>(-o_.jitter, o_.jitter)(random_) : 0;
        return std::chrono::milliseconds(std::max(0, o_.delay + spread));
    }

    // A datagram arrived at the socket standing for machine `to`.
    void receive(std::size_t to) {
        std::vector<std::uint8_t> bytes(kMaxDatagram);
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(machines_[to].fd, bytes.data(), bytes.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) return;
            if (from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
            const std::size_t sender = add(ntohs(from.sin_port));
            if (sender == std::string::npos || sender == to) continue;
            if (chance(o_.loss)) {
                ++dropped_;
                continue;
            }
            const int copies = chance(o_.duplicate) ? 2 : 1;
            duplicated_ += static_cast<unsigned long long>(copies - 1);
            for (int c = 0; c < copies && waiting_.size() < kMaxWaiting; ++c) {
                Clock::duration wait = delay();
                // Held back by another delay, so that later datagrams overtake it.
                if (chance(o_.reorder)) {
                    wait += delay() + std::chrono::milliseconds(1);
                    ++heldBack_;
                }
                waiting_.push({Clock::now() + wait, ++order_, sender, to,
                               std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n)});
            }
        }
    }

    void sendDue() {
        const auto now = Clock::now();
        while (!waiting_.empty() && waiting_.top().due <= now) {
            const Waiting& w = waiting_.top();
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(machines_[w.to].realPort);
            ::sendto(machines_[w.from].fd, w.bytes.data(), w.bytes.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            ++relayed_;
            waiting_.pop();
        }
    }

    Options o_;
    std::mt19937 random_;
    std::vector<Machine> machines_;
    std::priority_queue<Waiting, std::vector<Waiting>, std::greater<Waiting>> waiting_;
    std::uint64_t order_ = 0;
    unsigned long long relayed_ = 0, dropped_ = 0, duplicated_ = 0, heldBack_ = 0;
};

bool number(const char* text, double& out, double high) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= 0 && out <= high;
}

int usage() {
    std::fprintf(stderr, "usage: trelm-test-relay --to PORT [--loss PCT] [--delay MS] [--jitter MS] "
                         "[--duplicate PCT] [--reorder PCT] [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    double to = 0, delay = 0, jitter = 0, seed = 1;
    const std::map<std::string, std::pair<double*, double>> flags{
        {"--to", {&to, 65535}},         {"--loss", {&o.loss, 100}},          {"--delay", {&delay, 60000}},
        {"--jitter", {&jitter, 60000}}, {"--duplicate", {&o.duplicate, 100}}, {"--reorder", {&o.reorder, 100}},
        {"--seed", {&seed, 4294967295.0}}};
    for (int i = 1; i < argc; i += 2) {
        const auto flag = flags.find(argv[i]);
        if (flag == flags.end() || i + 1 >= argc || !number(argv[i + 1], *flag->second.first, flag->second.second))
            return usage();
    }
    o.to = static_cast<int>(to);
    o.delay = static_cast<int>(delay);
    o.jitter = static_cast<int>(jitter);
    o.seed = static_cast<unsigned>(seed);
    if (o.to <= 0) return usage();
    struct sigaction action {};
    action.sa_handler = stop;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    Relay relay(o);
    if (!relay.start()) return 1;
    std::printf("relay %u\n", relay.firstPort());
    std::fflush(stdout);
    relay.run();
    return 0;
}
