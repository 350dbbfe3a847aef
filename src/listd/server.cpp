/*
 * Runs the HTTP front end: several worker threads, each polling its own listening socket on one
 * shared port, the shared wake pipe and its own connections. Server holds the state the workers
 * share: the atomic count of open connections, checked against maxConnections before each accept,
 * and the per-address counts kept by admit and release. Bytes read go into a connection's
 * RequestStream; each parsed request goes to Service::handle, and the replies are queued as chunks
 * and written with sendmsg. After a reply that closes, the write side is shut and input is dropped
 * until the peer closes. start must run before stop; stop writes one byte to the pipe, and each
 * worker then stops accepting, gives queued output up to kLingerMs and returns.
 */
#include "listd/server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <stdexcept>

namespace listd {

namespace {

// Monotonic milliseconds, so time-outs and pauses are not moved by wall-clock changes.
std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Microseconds, used only to time Service::handle for the request log.
std::int64_t steadyUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The text is also the key for the per-address limit, so an IPv4 client reached through an IPv6
// socket is counted under its plain IPv4 form. An unknown family gives "-".
std::string peerName(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = "-";
    if (addr.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    } else if (addr.ss_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a))
            inet_ntop(AF_INET, &a.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &a, text, sizeof text);
    }
    return text;
}

// Log fields must stay one token each whatever a client sent.
void appendSanitized(std::string& out, std::string_view text, std::size_t max) {
    // An empty field is logged as '-' so every line keeps the same number of fields.
    if (text.empty()) {
        out += '-';
        return;
    }
    if (text.size() > max) text = text.substr(0, max);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // Control bytes, space, DEL and every byte of a non-ASCII character become '?': "a b" is
        // logged as "a?b".
        out += (c <= 0x20 || c >= 0x7f) ? '?' : ch;
    }
}

// The body is the reason phrase plus a newline, and close is set, so process parses nothing more
// on that connection.
Response errorReply(int status) {
    Response r;
    r.status = status;
    auto body = std::make_shared<std::string>(reasonPhrase(status));
    *body += '\n';
    r.head = responseHead(status, "text/plain", body->size(), true);
    r.body = std::move(body);
    r.close = true;
    return r;
}

// Size of one recv into a stack buffer; onReadable does at most four per event, 64 KiB in all.
constexpr std::size_t kReadChunk = 16 * 1024;
// Pipelined requests are parsed only while this little is queued for output;
// parsing resumes as it drains.
constexpr std::size_t kMaxQueuedOutput = 64 * 1024;
// How long a draining connection may go without data before it is dropped, and how long stop gives
// queued replies.
constexpr std::int64_t kLingerMs = 1000;
// Out of file descriptors (or kernel memory), accept fails at once while the
// connection stays queued: without a pause the loop would spin on it.
constexpr std::int64_t kAcceptPauseMs = 100;
// Refused connections are reported at most this often, with a count.
constexpr std::int64_t kRefusalReportMs = 1000;

// Errors that mean no descriptor or memory is left; they pause accepting, while other errors only
// end the current round.
bool outOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

}  // namespace

// One thread's poll loop and the connections it owns; only owner_'s counters and the service are
// touched by other threads too.
class Server::Worker {
public:
    // Takes ownership of listenFd; the destructor closes it and every connection still held.
    Worker(Server& owner, int listenFd) : owner_(owner), listenFd_(listenFd) {}
    ~Worker() {
        for (Conn& c : conns_) closeConn(c);
        if (listenFd_ >= 0) ::close(listenFd_);
    }
    void run();

private:
    // Holds either a shared buffer (a body or a whole reply) or an owned string (a head); offset
    // counts the bytes already sent.
    struct Chunk {
        std::shared_ptr<const std::string> shared;
        std::string own;
        std::size_t offset = 0;
        std::string_view bytes() const {
            // shared wins when set; own is used only when shared is null.
            std::string_view all = shared ? std::string_view(*shared) : std::string_view(own);
            return all.substr(offset);
        }
    };
    struct Conn {
        int fd = -1;
        std::string peer;
        bool proxy = false;    // a trusted proxy: X-Forwarded-For names the client
        bool counted = false;  // holds one of its address's connections
        RequestStream in;
        std::deque<Chunk> out;
        // Sum of unsent bytes over out; compared with kMaxQueuedOutput to pause reading and
        // parsing.
        std::size_t outBytes = 0;
        std::int64_t lastActivityMs = 0;
        // Start of the request being received; -1 when none is in progress.
        std::int64_t requestStartMs = -1;
        bool closing = false;   // close once the output is gone
        bool draining = false;  // output shut; reading and dropping until the peer closes
        bool peerClosed = false;
        // Marked for closing; the end of the loop iteration closes and erases it.
        bool dead = false;
    };

    void acceptAll(std::int64_t now);
    void refuse(const std::string& peer, std::int64_t now);
    void onReadable(Conn& c, std::int64_t now);
    void serve(Conn& c, std::int64_t now);
    void process(Conn& c, std::int64_t now);
    void enqueue(Conn& c, Response&& r);
    void flush(Conn& c, std::int64_t now);
    void checkTimeouts(Conn& c, std::int64_t now);
    void closeConn(Conn& c);
    void logRequest(std::string_view address, std::string_view method, std::string_view path, int status,
                    std::int64_t micros);
    void flushLog();

    Server& owner_;
    int listenFd_;
    // A deque, so the Conn pointers that run collects stay valid while acceptAll appends.
    std::deque<Conn> conns_;
    ListCache cache_;
    // Steady-clock time before which the listening socket is not polled after a resource error.
    std::int64_t acceptPausedUntilMs_ = 0;
    // Set for the length of a resource-error streak, so one message starts it and one ends it.
    bool acceptFailing_ = false;
    // Starts one interval in the past so the first refusal is reported at once.
    std::int64_t lastRefusalReportMs_ = -kRefusalReportMs;
    std::uint64_t refusedUnreported_ = 0;
    std::string log_;
    std::time_t logSecond_ = 0;
    // Text timestamp, rebuilt only when the second changes.
    char logStamp_[32] = {};
};

// Setting fd to -1 makes a second call do nothing, and it is what erase_if in run looks for.
void Server::Worker::closeConn(Conn& c) {
    if (c.fd >= 0) {
        ::close(c.fd);
        c.fd = -1;
        owner_.connections_.fetch_sub(1);
        if (c.counted) owner_.release(c.peer);
        c.counted = false;
    }
}

void Server::Worker::acceptAll(std::int64_t now) {
    Log* log = owner_.config_.log;
    // A few at a time so that one busy burst cannot starve the others.
    for (int i = 0; i < 32; ++i) {
        // The slot is taken before the accept: workers accepting at once must
        // not both take the last one (the limit is what the open-file limit allows).
        int open = owner_.connections_.load();
        // Example: maxConnections 1024, two workers both load 1023; one exchange succeeds, the
        // other fails, reloads 1024 and returns.
        do {
            if (open >= owner_.config_.maxConnections) return;
        } while (!owner_.connections_.compare_exchange_weak(open, open + 1));
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The slot taken above is handed back on every failure path.
            owner_.connections_.fetch_sub(1);
            int error = errno;
            // EAGAIN, when the queue is empty, is not among these and just ends the round.
            if (outOfResources(error)) {
                acceptPausedUntilMs_ = now + kAcceptPauseMs;
                if (!acceptFailing_ && log)
                    log->message(std::string("cannot accept connections: ") + std::strerror(error) +
                                 "; trying again every " + std::to_string(kAcceptPauseMs) + " ms");
                acceptFailing_ = true;
            }
            return;
        }
        // The first success after a failing streak says so once.
        if (acceptFailing_) {
            acceptFailing_ = false;
            if (log) log->message("accepting connections again");
        }
        std::string peer = peerName(addr);
        // Trusted proxies skip admit and are not counted, so closeConn does not release them.
        bool proxy = owner_.service_.trustedProxies().contains(addr);
        // The refused socket is closed at once and its slot handed back.
        if (!proxy && !owner_.admit(peer)) {
            ::close(fd);
            owner_.connections_.fetch_sub(1);
            refuse(peer, now);
            continue;
        }
        int one = 1;
        // Disables Nagle's algorithm so small replies are not held back.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Conn& c = conns_.emplace_back();
        c.fd = fd;
        c.peer = std::move(peer);
        c.proxy = proxy;
        c.counted = !proxy;
        c.lastActivityMs = now;
    }
}

void Server::Worker::refuse(const std::string& peer, std::int64_t now) {
    // One line a second at most, however fast an address reconnects.
    ++refusedUnreported_;
    Log* log = owner_.config_.log;
    // Refusals inside the interval are only counted; run reports the leftover count once the
    // interval has passed.
    if (!log || now - lastRefusalReportMs_ < kRefusalReportMs) return;
    std::string line = "refused a connection from ";
    appendSanitized(line, peer, 64);
    line += ": " + std::to_string(owner_.config_.maxConnectionsPerAddress) + " already open from that address";
    if (refusedUnreported_ > 1) line += " (" + std::to_string(refusedUnreported_) + " refused since the last report)";
    log->message(line);
    refusedUnreported_ = 0;
    lastRefusalReportMs_ = now;
}

// At most four reads per event so one busy peer cannot hold the thread; a short read means the
// socket has been emptied for now.
void Server::Worker::onReadable(Conn& c, std::int64_t now) {
    char buf[kReadChunk];
    for (int round = 0; round < 4; ++round) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.lastActivityMs = now;
            // While draining, data is dropped, but it still counts as activity and so extends the
            // linger.
            if (c.draining) continue;
            if (c.requestStartMs < 0) c.requestStartMs = now;
            c.in.append(std::string_view(buf, static_cast<std::size_t>(n)));
            // Fewer bytes than the buffer holds: nothing more is waiting, so no further recv is
            // needed.
            if (static_cast<std::size_t>(n) < sizeof buf) break;
            continue;
        }
        if (n == 0) {
            c.peerClosed = true;
            // The peer's close is what draining waited for.
            if (c.draining) c.dead = true;
            break;
        }
        if (errno == EINTR) continue;
        // EAGAIN ends this round; any other error kills the connection.
        if (errno != EAGAIN && errno != EWOULDBLOCK) c.dead = true;
        break;
    }
}

void Server::Worker::serve(Conn& c, std::int64_t now) {
    if (c.dead || c.draining) return;
    // Parse while the output has room, write, and parse on as it drains:
    // pipelined requests already read get no new readable event.
    for (;;) {
        process(c, now);
        flush(c, now);
        // Stops once the connection ends or closes, input cannot advance, or the output is full;
        // otherwise a flush may have made room for more parsing.
        if (c.dead || c.closing || c.in.waiting() || c.outBytes >= kMaxQueuedOutput) break;
    }
    if (!c.dead && !c.closing && c.peerClosed && c.in.waiting()) {
        // Whatever the peer sent before closing has been answered; an
        // unfinished request never will be.
        c.closing = true;
        c.in.clear();
        flush(c, now);
    }
    // With no bytes left unparsed, no request is in progress, so the request timer is off.
    if (c.in.empty()) c.requestStartMs = -1;
}

// Parses and answers requests until the output reaches its bound, a reply closes, or the stream
// reports waiting.
void Server::Worker::process(Conn& c, std::int64_t now) {
    while (!c.closing && c.outBytes < kMaxQueuedOutput && !c.in.waiting()) {
        ParseResult parsed = c.in.next(owner_.config_.http);
        // Needs more bytes; the next readable event continues.
        if (parsed.status == ParseResult::Incomplete) break;
        // Logged with '-' for method and path; the reply closes, so nothing after the bad request
        // is parsed.
        if (parsed.status == ParseResult::Error) {
            logRequest(c.peer, "-", "-", parsed.errorStatus, 0);
            enqueue(c, errorReply(parsed.errorStatus));
            break;
        }
        std::int64_t t0 = steadyUs();
        // The logged address is the one the reply carries, which for a proxy connection may differ
        // from the peer.
        Response r = owner_.service_.handle(parsed.request, c.peer, c.proxy, cache_);
        logRequest(r.address, parsed.request.method, parsed.request.path, r.status, steadyUs() - t0);
        enqueue(c, std::move(r));
        // Restarts the request timer for the next pipelined request; serve turns it off if the
        // buffer is empty.
        c.requestStartMs = now;
    }
}

// Zero-length chunks are never queued, so every chunk in out has bytes to send.
void Server::Worker::enqueue(Conn& c, Response&& r) {
    auto push = [&](Chunk chunk) {
        std::size_t size = chunk.bytes().size();
        if (size == 0) return;
        c.outBytes += size;
        c.out.push_back(std::move(chunk));
    };
    // A reply comes either as one prebuilt buffer or as a head plus an optional body.
    if (r.whole) {
        push(Chunk{std::move(r.whole), {}, 0});
    } else {
        push(Chunk{nullptr, std::move(r.head), 0});
        if (r.body) push(Chunk{std::move(r.body), {}, 0});
    }
    // Closing stops further parsing; flush starts the shutdown once the queue is empty.
    if (r.close) c.closing = true;
}

// Sends up to 16 chunks per sendmsg; MSG_NOSIGNAL turns writing to a closed peer into an error
// instead of SIGPIPE.
void Server::Worker::flush(Conn& c, std::int64_t now) {
    while (!c.out.empty()) {
        iovec iov[16];
        int count = 0;
        for (auto it = c.out.begin(); it != c.out.end() && count < 16; ++it, ++count) {
            std::string_view b = it->bytes();
            iov[count].iov_base = const_cast<char*>(b.data());
            iov[count].iov_len = b.size();
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<std::size_t>(count);
        ssize_t n = ::sendmsg(c.fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) c.dead = true;
            return;
        }
        c.lastActivityMs = now;
        // Example: chunks of 100 and 50 bytes, 120 sent: the first is popped and the second's
        // offset becomes 20.
        auto left = static_cast<std::size_t>(n);
        c.outBytes -= left;
        while (left > 0) {
            Chunk& front = c.out.front();
            std::size_t size = front.bytes().size();
            if (left < size) {
                front.offset += left;
                break;
            }
            left -= size;
            c.out.pop_front();
        }
    }
    // Reached only when the queue is empty; a connection already draining is left alone.
    if (c.closing && !c.draining) {
        // The peer is already gone, so there is nothing to drain.
        if (c.peerClosed) {
            c.dead = true;
            return;
        }
        // Shut our side and read until the peer closes, so that data it sent
        // after the last request cannot turn into a reset that destroys the
        // reply before it was read.
        ::shutdown(c.fd, SHUT_WR);
        c.draining = true;
        c.lastActivityMs = now;
        // Unparsed input is dropped; no further request will be answered.
        c.in.clear();
    }
}

// Checks in order of state, so only one time limit applies to a connection at a time.
void Server::Worker::checkTimeouts(Conn& c, std::int64_t now) {
    const ServerConfig& cfg = owner_.config_;
    if (c.draining) {
        // Draining ends after kLingerMs without data even if the peer never closes.
        if (now - c.lastActivityMs > kLingerMs) c.dead = true;
    } else if (!c.out.empty()) {
        // Output waits but the peer has not read any for idleTimeoutMs.
        if (now - c.lastActivityMs > cfg.idleTimeoutMs) c.dead = true;
    } else if (c.requestStartMs >= 0) {
        // Answers 408 and closes; the flush sends it and may start draining.
        if (now - c.requestStartMs > cfg.requestTimeoutMs) {
            logRequest(c.peer, "-", "-", 408, 0);
            enqueue(c, errorReply(408));
            c.in.clear();
            c.requestStartMs = -1;
            flush(c, now);
        }
    } else if (now - c.lastActivityMs > cfg.idleTimeoutMs) {
        c.dead = true;
    }
}

// One line per request: UTC time with milliseconds, address, method, path, status and duration;
// 1234 µs is written as "1.234ms".
void Server::Worker::logRequest(std::string_view address, std::string_view method, std::string_view path,
                                int status, std::int64_t micros) {
    if (!owner_.config_.log || !owner_.config_.requestLog) return;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t second = system_clock::to_time_t(now);
    // strftime runs once per second; other lines reuse the stamp.
    if (second != logSecond_) {
        logSecond_ = second;
        std::tm tm{};
        gmtime_r(&second, &tm);
        std::strftime(logStamp_, sizeof logStamp_, "%Y-%m-%dT%H:%M:%S", &tm);
    }
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%03dZ ", static_cast<int>(millis));
    log_ += logStamp_;
    log_ += tail;
    appendSanitized(log_, address, 64);
    log_ += ' ';
    appendSanitized(log_, method, 16);
    log_ += ' ';
    appendSanitized(log_, path, 80);
    std::snprintf(tail, sizeof tail, " %d %lld.%03lldms\n", status, static_cast<long long>(micros / 1000),
                  static_cast<long long>(micros % 1000));
    log_ += tail;
    // The buffer goes out at 32 KiB, or at the end of each loop iteration at the latest.
    if (log_.size() > 32 * 1024) flushLog();
}

void Server::Worker::flushLog() {
    if (log_.empty()) return;
    // Never blocks: a stalled log output costs log lines, not service.
    owner_.config_.log->write(log_);
    log_.clear();
}

void Server::Worker::run() {
    std::vector<pollfd> fds;
    std::vector<Conn*> polled;
    bool stopping = false;
    std::int64_t stopDeadline = 0;
    for (;;) {
        std::int64_t now = steadyMs();
        fds.clear();
        polled.clear();
        // The wake pipe is always fds[0]. Its byte is never read, so every worker sees it; it is
        // left out once stopping, since it would stay readable.
        if (!stopping) fds.push_back({owner_.wakeRead_, POLLIN, 0});
        bool full = owner_.connections_.load() >= owner_.config_.maxConnections;
        bool paused = now < acceptPausedUntilMs_;
        // With every slot taken or accepting paused, the listening socket is not polled and new
        // connections wait in the kernel backlog.
        bool listening = !stopping && !full && !paused;
        std::size_t firstConn = fds.size() + (listening ? 1 : 0);
        if (listening) fds.push_back({listenFd_, POLLIN, 0});
        for (Conn& c : conns_) {
            short events = 0;
            // Read interest only when the input would be used, or while draining to see the close;
            // this is how full output holds the peer back.
            if (c.draining || (!c.closing && !c.peerClosed && c.outBytes < kMaxQueuedOutput)) events |= POLLIN;
            if (!c.out.empty()) events |= POLLOUT;
            fds.push_back({c.fd, events, 0});
            polled.push_back(&c);
        }
        // Time-outs are checked at least once a second, which is as precise
        // as they need to be; more often while the connection table is full.
        int timeout = std::min({1000, owner_.config_.idleTimeoutMs, owner_.config_.requestTimeoutMs});
        // Short waits while stopping so the stop deadline is met closely.
        if (stopping) timeout = 50;
        if (full && !stopping) timeout = std::min(timeout, 100);
        // The +1 makes poll return just after the pause ends, not just before it.
        if (paused && !stopping) timeout = std::min(timeout, static_cast<int>(acceptPausedUntilMs_ - now) + 1);
        int ready = ::poll(fds.data(), fds.size(), timeout);
        // A poll failure other than EINTR ends this worker.
        if (ready < 0 && errno != EINTR) break;
        now = steadyMs();
        if (ready > 0) {
            // Connections with nothing queued close at once; the rest get until stopDeadline.
            if (!stopping && (fds[0].revents & POLLIN)) {
                stopping = true;
                stopDeadline = now + kLingerMs;
                for (Conn& c : conns_)
                    if (c.out.empty()) c.dead = true;
            }
            // The listening socket sits just before the first connection's entry.
            if (listening && (fds[firstConn - 1].revents & POLLIN)) acceptAll(now);
            // Only connections polled this round are visited; ones just accepted start next round.
            for (std::size_t i = 0; i < polled.size(); ++i) {
                Conn& c = *polled[i];
                short re = fds[firstConn + i].revents;
                if (c.dead || !re) continue;
                // Hang-up and errors go through recv too, which reports them as a close or an
                // error.
                if (re & (POLLIN | POLLHUP | POLLERR)) onReadable(c, now);
                // Runs on output-only events as well, to flush and resume parsing as the queue
                // drains.
                serve(c, now);
            }
        }
        for (Conn& c : conns_)
            if (!c.dead) checkTimeouts(c, now);
        // Reports refusals left over from the last interval even when no new connection comes.
        if (refusedUnreported_ > 0 && now - lastRefusalReportMs_ >= kRefusalReportMs && owner_.config_.log) {
            owner_.config_.log->message(std::to_string(refusedUnreported_) +
                                        " more connections refused: their addresses had their share open");
            refusedUnreported_ = 0;
            lastRefusalReportMs_ = now;
        }
        if (stopping)
            for (Conn& c : conns_)
                if (c.out.empty() || now > stopDeadline) c.dead = true;
        for (Conn& c : conns_)
            if (c.dead) closeConn(c);
        // Removes every connection closed above.
        std::erase_if(conns_, [](const Conn& c) { return c.fd < 0; });
        flushLog();
        if (stopping && conns_.empty()) break;
    }
    flushLog();
}

int workerThreads(int configured) {
    // hardware_concurrency may report 0, hence the floor of one thread.
    int threads = configured > 0 ? configured : static_cast<int>(std::thread::hardware_concurrency());
    return std::max(threads, 1);
}

Server::Server(Service& service, ServerConfig config) : service_(service), config_(std::move(config)) {}

// operator[] inserts a zero count for a new address; a refused one is erased again so the map does
// not grow, as when the limit is 0.
bool Server::admit(const std::string& address) {
    std::lock_guard lock(addressesMutex_);
    int& open = perAddress_[address];
    // Example: limit 32 and 32 open: refused with the count left at 32.
    if (open >= config_.maxConnectionsPerAddress) {
        if (open == 0) perAddress_.erase(address);
        return false;
    }
    ++open;
    return true;
}

// Counts are erased at zero, so the map holds only addresses with open connections.
void Server::release(const std::string& address) {
    std::lock_guard lock(addressesMutex_);
    auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
}

// Workers are joined before the pipe they poll is closed.
Server::~Server() {
    stop();
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void Server::start() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(config_.port);
    const char* host = config_.host.empty() ? nullptr : config_.host.c_str();
    if (int rc = getaddrinfo(host, service.c_str(), &hints, &found); rc != 0)
        throw std::runtime_error("cannot resolve " + config_.host + ": " + gai_strerror(rc));
    // Only the first address getaddrinfo returns is used.
    sockaddr_storage addr{};
    socklen_t addrLen = static_cast<socklen_t>(found->ai_addrlen);
    std::memcpy(&addr, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);

    // IPv6 hosts are bracketed so the port stays readable in messages.
    const std::string where = (config_.host.find(':') != std::string::npos ? "[" + config_.host + "]" : config_.host) +
                              ":" + std::to_string(config_.port);
    {
        // SO_REUSEPORT would let a second instance join this port silently
        // and take half the connections (and, on its own database, show half
        // the list). A socket without it cannot bind where anything listens.
        int probe = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        int one = 1, zero = 0;
        setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Also accepts IPv4 on an IPv6 socket; peerName shows those peers as IPv4.
        if (addr.ss_family == AF_INET6) setsockopt(probe, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        if (::bind(probe, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0) {
            int error = errno;
            ::close(probe);
            throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(error) +
                                     (error == EADDRINUSE ? " (another kamiro-listd, or another program, listens there)"
                                                          : ""));
        }
        ::close(probe);
    }

    int pipeFds[2];
    // Nonblocking so the write in stop cannot block.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];

    int threads = workerThreads(config_.threads);
    for (int i = 0; i < threads; ++i) {
        int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        // The Worker owns the socket before bind, so a throw below closes it through the
        // unique_ptr.
        auto worker = std::make_unique<Worker>(*this, fd);
        int one = 1, zero = 0;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        if (addr.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        // A backlog of 1024 pending connections per worker socket.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0 || ::listen(fd, 1024) != 0) {
            throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(errno));
        }
        // The first socket fixes the port; with port 0 the kernel chose it, and the rest bind to
        // the same one.
        if (i == 0) {
            // Port 0 picks a free port; the other sockets join that one.
            sockaddr_storage bound{};
            socklen_t len = sizeof bound;
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
            port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                      : reinterpret_cast<sockaddr_in&>(bound).sin_port);
            if (addr.ss_family == AF_INET6)
                reinterpret_cast<sockaddr_in6&>(addr).sin6_port = htons(static_cast<std::uint16_t>(port_));
            else
                reinterpret_cast<sockaddr_in&>(addr).sin_port = htons(static_cast<std::uint16_t>(port_));
        }
        workers_.push_back(std::move(worker));
    }
    // Threads start only once every socket is bound, so a failure above leaves no thread running.
    for (auto& w : workers_) threads_.emplace_back([worker = w.get()] { worker->run(); });
}

// Does nothing before start or after a previous stop; one byte wakes every worker, then joining
// and destroying them closes the listening sockets.
void Server::stop() {
    if (threads_.empty()) return;
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    workers_.clear();
}

}  // namespace listd
