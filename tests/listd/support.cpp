/*
 * Test helpers for the list service. They start child processes, including a private redis-server,
 * inside temporary directories. They open loopback TCP connections, build the raw HTTP requests a
 * game client sends, and parse replies the way that client would. Connection keeps one buffer
 * across calls, so readReply, replyWithin and closedByPeer can split pipelined replies; bytes read
 * early stay for the next read. Process reaps its child and kills it first if it is still running.
 */
#include "support.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace listd::test {

namespace {

constexpr const char* kHost = "list.kamiro.example";

// Returns -1 only when connect fails, for example when the connection is refused; a socket()
// failure throws instead. The five-second timeouts bound every later blocking send and recv on
// this fd, so a silent service makes reads return an error rather than hang.
int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may write only part of the buffer, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of SIGPIPE. A failed or short write is dropped silently.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Length of the first complete reply in `data`, or 0 when incomplete.
std::size_t replyLength(std::string_view data) {
    std::size_t end = data.find("\r\n\r\n");
    if (end == std::string_view::npos) return 0;
    std::string_view head = data.substr(0, end);
    std::size_t length = 0;
    // The leading \r\n keeps the status line from matching, and the header name is matched
    // case-sensitively. The offset 18 is the length of this pattern, and at most 12 characters are
    // parsed as the number.
    std::size_t at = head.find("\r\nContent-Length: ");
    if (at != std::string_view::npos) length = std::strtoul(std::string(head.substr(at + 18, 12)).c_str(), nullptr, 10);
    // Bytes that do not start with HTTP/ never frame a reply, so readReply then reads until close.
    if (head.substr(0, 5) != "HTTP/") return 0;
    // Replies to HEAD carry a length but no body; callers of HEAD read until close.
    std::size_t total = end + 4 + length;
    // Example: the blank line starts at 34 and Content-Length is 5, so total is 43. With 40 bytes
    // buffered this returns 0 and the caller reads more.
    return data.size() >= total ? total : 0;
}

// Drops every \r and splits on \n. Empty lines inside the text are kept, so addAccepted can see
// the header/body gap. A trailing newline adds no empty last line.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

long leadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // strtol yields 0 when no digits follow.
    return std::strtol(std::string(text.substr(i)).c_str(), nullptr, 10);
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "listd-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs the string's own buffer.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(path_, ec);
}

Process::Process(const std::vector<std::string>& argv, const std::string& outputFile, const ProcessSetup& setup) {
    std::vector<char*> args;
    // The pointers refer to the caller's strings. The child's copy of memory keeps them valid up
    // to execv.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Opened in append mode, so a restart that reuses the file adds to one log. If open fails,
        // the child keeps the parent's output.
        int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(setup.errorFd >= 0 ? setup.errorFd : fd, 2);
        }
        if (setup.fileLimit >= 0) {
            rlimit limit{static_cast<rlim_t>(setup.fileLimit),
                         static_cast<rlim_t>(setup.fileLimitHard >= 0 ? setup.fileLimitHard : setup.fileLimit)};
            // Exit codes 126 (limit not set) and 127 (exec failed) reach the test through wait.
            // execv does no PATH search, so argv[0] must be a path.
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
}

Process::~Process() {
    // wait(0) reaps a child that has already ended. Otherwise SIGKILL and up to five seconds of
    // waiting avoid leaving a zombie.
    if (wait(std::chrono::milliseconds(0)) == -1) {
        signal(SIGKILL);
        wait(std::chrono::milliseconds(5000));
    }
}

void Process::signal(int sig) {
    // After reaping, the pid may belong to another process, so no signal is sent then.
    if (pid_ > 0 && status_ == -1) ::kill(pid_, sig);
}

// Polls waitpid every 10 ms until the deadline; a zero limit makes a single check. The result is
// cached because a second waitpid on a reaped child fails.
int Process::wait(std::chrono::milliseconds limit) {
    if (status_ != -1) return status_;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Example: a child killed by SIGKILL (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Binding port 0 lets the kernel choose. The socket is closed before returning, so the port is
// only free at that moment. Errors from bind and getsockname are not checked.
int freePort(int socketType) {
    int fd = ::socket(AF_INET, socketType, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool canConnect(int port) {
    int fd = connectTo(port);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

RedisServer& RedisServer::shared() {
    // Built on first call and destroyed at exit. Its Process destructor then kills the server.
    static RedisServer server;
    return server;
}

RedisServer::RedisServer() {
    // A port picked free can be taken before redis binds it: try again.
    for (int attempt = 0; attempt < 3 && !process_; ++attempt) start(freePort());
    if (!process_) throw std::runtime_error("redis-server did not start");
}

bool RedisServer::start(int port) {
    // --save "" and --appendonly no keep no data on disk, so a restart comes up empty.
    const char* binary = "/usr/bin/redis-server";
    if (::access(binary, X_OK) != 0) throw std::runtime_error("redis-server is not installed");
    port_ = port;
    auto p = std::make_unique<Process>(
        std::vector<std::string>{binary, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                                 "--appendonly", "no", "--dir", dir_.path(), "--daemonize", "no"},
        dir_.file("redis.log"));
    // Up to 500 rounds of 10 ms, about five seconds. The loop stops early once the child has
    // exited, for example because the port was taken. On failure p is destroyed, which kills and
    // reaps the child, and process_ stays empty.
    for (int i = 0; i < 500; ++i) {
        if (canConnect(port_)) {
            process_ = std::move(p);
            return true;
        }
        if (p->wait(std::chrono::milliseconds(0)) != -1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void RedisServer::restart() {
    process_->signal(SIGKILL);
    // Waiting for the killed server releases the port before start binds it again. If something
    // else takes the port meanwhile, this throws.
    process_->wait(std::chrono::milliseconds(5000));
    process_.reset();
    if (!start(port_)) throw std::runtime_error("redis-server did not start again");
}

std::string uniquePrefix() {
    static std::atomic<int> counter{0};
    // Process id plus a per-process counter, e.g. "t4211-0:" then "t4211-1:". The atomic gives
    // parallel threads distinct numbers.
    return "t" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ":";
}

// Example: "My 'Srv' & co" becomes "My%20Srv%20%20co".
std::string gameEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&' || c == '%' || c == '\'' || c == '"') continue;
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string gameAdd(std::string_view server, bool pass) {
    return "POST /add.php?server=" + gameEscape(server) + "&game=KAMIRO%20VESTA" + (pass ? "&pass=true" : "") +
           " HTTP/1.1\r\nHOST: " + kHost + "\r\n\r\n";
}

std::string gameRefresh(std::string_view server) {
    return "POST /refresh.php?server=" + gameEscape(server) + "&game=KAMIRO%20VESTA HTTP/1.1\r\nHOST: " + kHost +
           "\r\n\r\n";
}

std::string gameRemove(std::string_view server) {
    // Unlike add and refresh, the game parameter comes before the server.
    return "POST /remove.php?game=" + gameEscape("KAMIRO VESTA") + "&server=" + gameEscape(server) +
           " HTTP/1.1\r\nHOST: " + kHost + "\r\n\r\n";
}

std::string gameList() {
    return std::string("POST /list.php?out=plain&game=KAMIRO%20VESTA HTTP/1.1\r\nHOST: ") + kHost + "\r\n\r\n";
}

std::string exchange(int port, std::string_view bytes) {
    // The connection closes when this returns. A reply cut short by the timeout comes back
    // partial.
    Connection c(port);
    c.send(bytes);
    return c.readReply();
}

Connection::Connection(int port) : fd_(connectTo(port)) {
    if (fd_ < 0) throw std::runtime_error("cannot connect to port " + std::to_string(port));
}

Connection::~Connection() {
    if (fd_ >= 0) ::close(fd_);
}

void Connection::send(std::string_view bytes) { sendAll(fd_, bytes); }

void Connection::shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

std::string Connection::readReply() {
    char buf[65536];
    for (;;) {
        // A complete reply already buffered is returned first, so several replies taken in one
        // recv are handed out one per call.
        if (std::size_t n = replyLength(buffered_); n > 0) {
            std::string reply = buffered_.substr(0, n);
            buffered_.erase(0, n);
            return reply;
        }
        ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
        // On EOF, timeout or error, returns whatever is buffered, possibly partial or empty, and
        // empties the buffer.
        if (got <= 0) {
            std::string rest = std::move(buffered_);
            buffered_.clear();
            return rest;
        }
        buffered_.append(buf, static_cast<std::size_t>(got));
    }
}

std::string Connection::readAll() {
    char buf[65536];
    // Starts with bytes left over from earlier reads. The loop also ends on the five-second
    // receive timeout, not only on close.
    std::string out = std::move(buffered_);
    buffered_.clear();
    for (;;) {
        ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
        if (got <= 0) return out;
        out.append(buf, static_cast<std::size_t>(got));
    }
}

bool Connection::closedByPeer(std::chrono::milliseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        // Checks in 50 ms steps. Data that arrives is kept for later reads and does not count as a
        // close; a reset does.
        if (::poll(&p, 1, 50) > 0) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n == 0) return true;
            if (n < 0) return errno == ECONNRESET;
            buffered_.append(buf, static_cast<std::size_t>(n));
        }
    }
    return false;
}

bool Connection::replyWithin(std::chrono::milliseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    // Returns true at once if a whole reply is already buffered. Each poll waits only for the time
    // left, and EOF means false while keeping the bytes.
    while (replyLength(buffered_) == 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        buffered_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

int statusOf(std::string_view reply) {
    // Only "HTTP/1.1 " counts; e.g. "HTTP/1.1 404 Not Found" gives 404, and anything else gives 0.
    if (reply.substr(0, 9) != "HTTP/1.1 ") return 0;
    return std::atoi(std::string(reply.substr(9, 3)).c_str());
}

std::string bodyOf(std::string_view reply) {
    std::size_t end = reply.find("\r\n\r\n");
    // Everything after the first blank line, or empty when there is none.
    return end == std::string_view::npos ? std::string() : std::string(reply.substr(end + 4));
}

GameList readAsGame(std::string_view reply) {
    GameList out;
    // Header and body lines are scanned alike, up to the first line containing </html>.
    for (const std::string& line : linesOf(reply)) {
        std::string_view l = line;
        if (l.starts_with("Content-Length:")) out.expectedLength = leadingInt(l.substr(15));
        if (l == "Content-Type: text/html") out.sawContentType = true;
        if (l.starts_with("Total de servidores:")) {
            out.count = static_cast<int>(leadingInt(l.substr(20)));
            // A later count line starts the list over.
            out.entries.clear();
        }
        // Entries count only after a positive total, and at most that many are kept. Example: ">>
        // A;true;B;C" gives name A, pass true, address "B;C".
        if (out.count > 0 && l.starts_with(">> ")) {
            std::string_view rest = l.substr(3);
            std::size_t a = rest.find(';');
            std::string_view name = rest.substr(0, a);
            // Without a semicolon, flag and address come out empty; pass is true only for exactly
            // "true".
            rest = a == std::string_view::npos ? std::string_view() : rest.substr(a + 1);
            std::size_t b = rest.find(';');
            std::string_view flag = rest.substr(0, b);
            std::string_view address = b == std::string_view::npos ? std::string_view() : rest.substr(b + 1);
            if (static_cast<int>(out.entries.size()) < out.count)
                out.entries.push_back({std::string(name), flag == "true", std::string(address)});
        }
        if (l.find("</html>") != std::string_view::npos) break;
    }
    return out;
}

void PrintTo(const GameEntry& e, std::ostream* os) {
    *os << '"' << e.name << "\";" << (e.pass ? "true" : "false") << ";" << e.address;
}

// Looks only at header lines: the first empty line ends the search. A case-insensitive "200 OK"
// anywhere in such a line is enough.
bool addAccepted(std::string_view reply) {
    for (const std::string& line : linesOf(reply)) {
        if (line.empty()) break;
        std::string upper = line;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("200 OK") != std::string::npos) return true;
    }
    return false;
}

}  // namespace listd::test
