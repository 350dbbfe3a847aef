// The built program as it is deployed: durability, signals, the request log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support.hpp"

namespace listd {
namespace {

using namespace std::chrono_literals;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, so the
// tests can read a log or output file before anything has written to it.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program on a free port; waits until it serves.
struct Program {
    // Makes up to three attempts. Each attempt takes a free port, starts the binary with the
    // database in `dir`, then polls about every 10 ms, 500 times at most (roughly five seconds),
    // until the port accepts a connection. If the process exits first, for instance because the
    // port was taken after freePort returned it, the inner loop ends and the next attempt uses
    // another port.
    Program(const test::TempDir& dir, std::vector<std::string> extra, const test::ProcessSetup& setup = {})
        : log(dir.file("listd.log")) {
        for (int attempt = 0; attempt < 3 && !process; ++attempt) {
            port = test::freePort();
            std::vector<std::string> argv = {KAMIRO_LISTD_PATH, "--listen", "127.0.0.1:" + std::to_string(port),
                                             "--db", dir.file("list.db")};
            argv.insert(argv.end(), extra.begin(), extra.end());
            auto p = std::make_unique<test::Process>(argv, log, setup);
            // `wait(0ms)` returning -1 is taken to mean the process is still running; any other
            // value ends the polling for this attempt.
            for (int i = 0; i < 500 && p->wait(0ms) == -1; ++i) {
                if (test::canConnect(port)) {
                    // Keeping the process only once it accepts connections means a constructed
                    // Program is known to be serving.
                    process = std::move(p);
                    break;
                }
                std::this_thread::sleep_for(10ms);
            }
        }
        // All three attempts failed, so the log, which every attempt wrote to, is put in the error
        // to show why.
        if (!process) throw std::runtime_error("kamiro-listd did not start:\n" + readFile(log));
    }
    // Every attempt and every Program made on the same TempDir write to this one path.
    std::string log;
    int port = 0;
    std::unique_ptr<test::Process> process;
};

// Runs the binary to completion, waiting at most ten seconds, and returns its exit status while
// its combined output goes into `output`. The static counter gives each call its own output file,
// so later calls on the same `dir` do not overwrite earlier ones.
int run(const std::vector<std::string>& args, const test::TempDir& dir, std::string& output) {
    std::vector<std::string> argv = {KAMIRO_LISTD_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    static int runs = 0;
    std::string file = dir.file("out-" + std::to_string(++runs));
    test::Process p(argv, file);
    int status = p.wait(10s);
    output = readFile(file);
    return status;
}

TEST(ProgramTest, HelpVersionAndBadOptions) {
    test::TempDir dir;
    std::string out;
    EXPECT_EQ(run({"--help"}, dir, out), 0);
    // Every option the program takes must be named in the `--help` text.
    for (const char* option : {"--listen", "--db", "--redis", "--ttl", "--max-entries-per-address", "--rate",
                               "--burst", "--max-entries", "--max-request-line", "--max-header-bytes",
                               "--idle-timeout", "--trust-proxy", "--max-connections-per-address",
                               "--redis-timeout", "--request-timeout"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    EXPECT_EQ(run({"--version"}, dir, out), 0);
    // `rfind` from position 0 checks that the version text starts with the program name.
    EXPECT_EQ(out.rfind("kamiro-listd ", 0), 0u);
    // A bad option value must end the run with status 2 even though `--help` is also given, and
    // the message must name the option at fault.
    EXPECT_EQ(run({"--ttl", "soon", "--help"}, dir, out), 2);
    EXPECT_NE(out.find("--ttl"), std::string::npos);
    // A database in a directory that does not exist, and a Redis URL on a free port where nothing
    // listens, are both start-up failures with status 1.
    EXPECT_EQ(run({"--db", dir.file("no/such/dir/x.db"), "--listen", "127.0.0.1:0"}, dir, out), 1);
    EXPECT_EQ(run({"--redis", "redis://127.0.0.1:" + std::to_string(test::freePort())}, dir, out), 1);
}

TEST(ProgramTest, LogsEachRequestAndStopsCleanlyOnSigterm) {
    test::TempDir dir;
    {
        Program p(dir, {});
        EXPECT_TRUE(test::addAccepted(test::exchange(p.port, test::gameAdd("Survivor", true))));
        EXPECT_EQ(test::statusOf(test::exchange(p.port, "GET /nope HTTP/1.1\r\n\r\n")), 404);
        // This connection is opened and never used; exit status 0 after SIGTERM shows that
        // shutdown does not wait on it.
        test::Connection open(p.port);  // an idle client must not hold up the stop
        p.process->signal(SIGTERM);
        EXPECT_EQ(p.process->wait(5s), 0);
        std::string log = readFile(p.log);
        // Expected log line: a UTC timestamp with milliseconds, the client address, method, path,
        // status, and the time taken in milliseconds with three decimals.
        const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 POST /add\.php 200 \d+\.\d{3}ms)");
        EXPECT_TRUE(std::regex_search(log, line)) << log;
        // The path is logged as requested, and unknown paths are logged like any other request.
        EXPECT_NE(log.find(" 127.0.0.1 GET /nope 404 "), std::string::npos) << log;
        EXPECT_NE(log.find("stopping on SIGTERM"), std::string::npos) << log;
    }
    // A restart serves the list it had.
    Program again(dir, {});
    auto seen = test::readAsGame(test::exchange(again.port, test::gameList()));
    EXPECT_EQ(seen.entries, (std::vector<test::GameEntry>{{"Survivor", true, "127.0.0.1"}}));
}

// Adds keep arriving while the service is killed; every add that was
// answered with 200 must be on the list after a restart.
class KillTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KillTest, NoAcknowledgedEntryIsLost) {
    test::TempDir dir;
    // Both instances use the parameter as the `--sync` mode. The limits are set so that thousands
    // of adds from the one loopback address are accepted.
    const std::vector<std::string> options = {"--sync", GetParam(), "--rate", "0", "--max-entries-per-address",
                                              "100000", "--quiet"};
    std::vector<std::string> acknowledged;
    {
        Program p(dir, options);
        std::atomic<int> acks{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        // Each client thread records only into its own vector, so no locking is needed; the
        // vectors are merged after the threads are joined.
        std::vector<std::vector<std::string>> mine(2);
        for (int t = 0; t < 2; ++t) {
            // `t` is captured by value because the loop variable changes while the threads run.
            clients.emplace_back([&, t] {
                for (int i = 0; i < 2000 && !stop; ++i) {
                    std::string name = "game " + std::to_string(t) + "-" + std::to_string(i);
                    std::string reply;
                    try {
                        reply = test::exchange(p.port, test::gameAdd(name, i % 2 == 0));
                    } catch (const std::exception&) {
                        // Once the process is killed, the connection fails; that client stops and
                        // records nothing more.
                        return;  // the service is gone
                    }
                    // A name is recorded only after its add was answered as accepted, so
                    // `acknowledged` holds exactly the adds the service confirmed.
                    if (!test::addAccepted(reply)) return;
                    mine[static_cast<std::size_t>(t)].push_back(name);
                    ++acks;
                }
            });
        }
        // Kills once at least 150 adds have been acknowledged, or after about ten seconds.
        for (int i = 0; i < 1000 && acks < 150; ++i) std::this_thread::sleep_for(10ms);
        p.process->signal(SIGKILL);
        // The expected status, 128 plus the signal number, is 137 for SIGKILL.
        EXPECT_EQ(p.process->wait(5s), 128 + SIGKILL);
        // Set after the kill, so any client still looping ends at its next check if it has not
        // already failed.
        stop = true;
        for (auto& c : clients) c.join();
        for (auto& m : mine) acknowledged.insert(acknowledged.end(), m.begin(), m.end());
    }
    // Fewer than 100 acknowledged adds would make the durability check below too weak to mean
    // anything.
    ASSERT_GE(acknowledged.size(), 100u);
    Program again(dir, options);
    auto seen = test::readAsGame(test::exchange(again.port, test::gameList()));
    std::set<std::string> listed;
    for (const auto& e : seen.entries) listed.insert(e.name);
    for (const std::string& name : acknowledged) EXPECT_TRUE(listed.count(name)) << name << " was lost";
}

// Acknowledged adds must survive a kill under both the full and the normal sync mode.
INSTANTIATE_TEST_SUITE_P(Sync, KillTest, ::testing::Values("full", "normal"));

// Waits up to `limit` for `text` to show in the file.
bool appears(const std::string& file, std::string_view text, std::chrono::milliseconds limit) {
    // Re-reads the whole file every 20 ms. The file is checked before the deadline is tested, so
    // even a zero limit reads it once.
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (readFile(file).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

TEST(ProgramTest, SecondInstanceOnThePortOrTheDatabaseIsRefused) {
    test::TempDir dir;
    Program first(dir, {"--quiet"});
    ASSERT_TRUE(test::addAccepted(test::exchange(first.port, test::gameAdd("First", false))));
    // A second path to the same database file, to check that the database lock does not depend on
    // the name used.
    std::filesystem::create_symlink(dir.file("list.db"), dir.file("other-name.db"));
    test::TempDir elsewhere;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    } const cases[] = {
        {"same port", {"--listen", "127.0.0.1:" + std::to_string(first.port), "--db", elsewhere.file("x.db")},
         "already in use"},
        {"same port, any address", {"--listen", "0.0.0.0:" + std::to_string(first.port), "--db", elsewhere.file("y.db")},
         "already in use"},
        {"same database", {"--listen", "127.0.0.1:0", "--db", dir.file("list.db")}, "in use by another process"},
        {"same database by another name", {"--listen", "127.0.0.1:0", "--db", dir.file("other-name.db")},
         "in use by another process"},
    };
    // Each second instance must give up within three seconds with status 1 and a message naming
    // the conflict.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {KAMIRO_LISTD_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The case description becomes part of the output file name, so each case gets its own
        // file.
        std::string out = dir.file(std::string("second-") + c.what);
        test::Process second(argv, out);
        EXPECT_EQ(second.wait(3s), 1);
        EXPECT_NE(readFile(out).find(c.says), std::string::npos) << readFile(out);
    }
    // The first one serves on, alone, with its list whole.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(test::readAsGame(test::exchange(first.port, test::gameList())).entries,
                  (std::vector<test::GameEntry>{{"First", false, "127.0.0.1"}}));
}

TEST(ProgramTest, BlockedStandardErrorNeitherStopsServiceNorShutdown) {
    // 20,000 requests log far more than the pipe and the log buffer hold.
    std::string burst;
    // 2,000 pipelined requests per write; ten rounds in `flood` make the 20,000.
    for (int i = 0; i < 2000; ++i) burst += "GET /health HTTP/1.1\r\n\r\n";
    // Returns how many requests got 200. A reply that does not come within two seconds ends the
    // count early, so a service stalled on its log shows up as a short count instead of a hang.
    auto flood = [&](int port) {
        int answered = 0;
        for (int round = 0; round < 10; ++round) {
            test::Connection c(port);
            c.send(burst);
            for (int i = 0; i < 2000; ++i) {
                if (!c.replyWithin(2s)) return answered;  // stalled
                answered += test::statusOf(c.readReply()) == 200;
            }
        }
        return answered;
    };
    // Reads what comes until `done` holds or the time is up (a loaded machine
    // writes its log late, not less).
    auto drain = [](int fd, std::string& into, std::chrono::milliseconds limit,
                    const std::function<bool(const std::string&)>& done = {}) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        char buf[65536];
        while (std::chrono::steady_clock::now() < deadline && !(done && done(into))) {
            pollfd p{fd, POLLIN, 0};
            // A timeout or a poll error only goes around again; the loop ends at the deadline.
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return;
            into.append(buf, static_cast<std::size_t>(n));
        }
    };
    for (bool readerComesBack : {false, true}) {
        SCOPED_TRACE(readerComesBack ? "the reader comes back" : "the reader never reads");
        test::TempDir dir;
        int pipeFds[2];
        // O_CLOEXEC on both ends keeps these descriptors from leaking into other processes; the
        // child gets the write end through `setup.errorFd`.
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        test::ProcessSetup setup;
        setup.errorFd = pipeFds[1];
        Program p(dir, {}, setup);
        ::close(pipeFds[1]);
        // Nothing has read the pipe yet, so it fills up long before 20,000 requests; every one
        // must still be answered.
        EXPECT_EQ(flood(p.port), 20000);
        std::string log;
        if (readerComesBack) {
            // Emptying the pipe for 500 ms gives the service room to write again.
            drain(pipeFds[0], log, 500ms);
            EXPECT_EQ(test::statusOf(test::exchange(p.port, "GET /after HTTP/1.1\r\n\r\n")), 404);
            // Once it can write again, the program must report how many log lines it dropped while
            // blocked, and then log new requests.
            const std::regex dropped(R"(kamiro-listd: \d+ log lines dropped)");
            drain(pipeFds[0], log, 8000ms, [&](const std::string& text) {
                return std::regex_search(text, dropped) && text.find(" GET /after 404 ") != std::string::npos;
            });
            EXPECT_TRUE(std::regex_search(log, dropped)) << log.substr(0, 300);
            EXPECT_NE(log.find(" GET /after 404 "), std::string::npos);
        }
        // In both cases, SIGTERM must still end the process with status 0, including when the pipe
        // is full and never read.
        p.process->signal(SIGTERM);
        EXPECT_EQ(p.process->wait(4s), 0) << "SIGTERM did not stop it";
        ::close(pipeFds[0]);
    }
}

TEST(ProgramTest, OpenFileLimitIsCheckedAtStart) {
    test::TempDir dir;
    {
        // Room to raise the soft limit: it is raised.
        test::ProcessSetup setup;
        setup.fileLimit = 64;
        setup.fileLimitHard = 4096;
        Program p(dir, {"--max-connections", "200", "--threads", "2"}, setup);
        // The expected numbers agree on 34 descriptors kept beside the connections when two
        // threads are used: 200 + 34 = 234 here, 64 − 34 = 30 in the next block, and 20 leaves
        // nothing in the last.
        EXPECT_TRUE(appears(p.log, "open-file limit raised from 64 to 234", 2s)) << readFile(p.log);
        EXPECT_TRUE(appears(p.log, "at most 200 connections", 2s)) << readFile(p.log);
    }
    {
        // No room: fewer connections, and they still wait in the kernel's
        // queue rather than fail.
        test::ProcessSetup setup;
        setup.fileLimit = 64;
        // The per-address cap is raised so that it does not close any of the 40 loopback
        // connections below; only the open-file limit is tested.
        Program p(dir, {"--threads", "2", "--max-connections-per-address", "100", "--quiet"}, setup);
        EXPECT_TRUE(appears(p.log, "--max-connections lowered from 1024 to 30", 2s)) << readFile(p.log);
        std::vector<std::unique_ptr<test::Connection>> open;
        // 40 connections against a cap of 30: ten must wait in the listen queue unanswered, not be
        // accepted and dropped.
        for (int i = 0; i < 40; ++i) {
            open.push_back(std::make_unique<test::Connection>(p.port));
            open.back()->send("GET /health HTTP/1.1\r\n\r\n");
        }
        // Every connection is looked at again and again until `expected` have
        // answered or the time is up, then a little longer to see that no
        // more do: a loaded machine answers late, not less.
        std::vector<bool> replied(open.size(), false);
        // Polls each open connection that has not yet replied, 10 ms at a time. Once `expected`
        // have replied, it keeps watching for 300 ms more to catch any extra replies, then returns
        // the indices that replied during this call. `replied` persists across calls, so the
        // second call counts only new replies.
        auto answered = [&](std::size_t expected, std::chrono::milliseconds limit) {
            std::vector<std::size_t> done;
            const auto deadline = std::chrono::steady_clock::now() + limit;
            auto settleUntil = deadline;
            while (std::chrono::steady_clock::now() < std::min(deadline, settleUntil)) {
                for (std::size_t i = 0; i < open.size(); ++i)
                    if (open[i] && !replied[i] && open[i]->replyWithin(10ms)) {
                        replied[i] = true;
                        done.push_back(i);
                    }
                if (done.size() >= expected && settleUntil == deadline)
                    settleUntil = std::chrono::steady_clock::now() + 300ms;
            }
            return done;
        };
        std::vector<std::size_t> first = answered(30, 5s);
        EXPECT_EQ(first.size(), 30u);
        // Closing ten answered connections frees ten slots for the ten waiting ones.
        for (std::size_t i = 0; i < 10 && i < first.size(); ++i) open[first[i]].reset();
        std::this_thread::sleep_for(200ms);
        // Drops the rest of the first 30, so the next call looks only at the ten that waited;
        // resetting the first ten again has no effect.
        for (std::size_t i : first) open[i].reset();  // answered and counted
        EXPECT_EQ(answered(10, 5s).size(), 10u) << "the waiting ten once slots are free";
        // "cannot accept" in the log would mean the program ran out of descriptors while accepting
        // instead of leaving connections queued.
        EXPECT_EQ(readFile(p.log).find("cannot accept"), std::string::npos) << readFile(p.log);
    }
    // No room for even one connection: it says so and does not start.
    test::ProcessSetup tight;
    tight.fileLimit = 20;
    std::string out = dir.file("tight.out");
    // Started directly instead of through Program, which would throw when the port never accepts.
    test::Process p({KAMIRO_LISTD_PATH, "--listen", "127.0.0.1:0", "--db", dir.file("tight.db"), "--threads", "2"},
                    out, tight);
    EXPECT_EQ(p.wait(3s), 1);
    EXPECT_NE(readFile(out).find("leaves no room for connections"), std::string::npos) << readFile(out);
}

TEST(ProgramTest, BlankLinesAndRefusedConnectionsAreLogged) {
    test::TempDir dir;
    // An idle timeout of 0.2 s and a request timeout of 0.3 s, with at most two connections per
    // address.
    Program p(dir, {"--request-timeout", "0.3", "--idle-timeout", "0.2", "--max-connections-per-address", "2"});
    test::Connection blank(p.port);
    bool closed = false;
    for (int i = 0; i < 30 && !closed; ++i) {
        // A blank line every 100 ms arrives before the 200 ms idle timeout each time, so only the
        // request timeout can close this connection.
        blank.send("\r\n");
        closed = blank.closedByPeer(100ms);
    }
    EXPECT_TRUE(closed);
    // A request with no request line is logged with `-` for the method and the path.
    EXPECT_TRUE(appears(p.log, " 127.0.0.1 - - 408 ", 2s)) << readFile(p.log);

    // `blank` is closed by now, so `a` and `b` fill the cap of two and the third connection is
    // closed at once.
    test::Connection a(p.port), b(p.port), refused(p.port);
    EXPECT_TRUE(refused.closedByPeer(2s));
    EXPECT_TRUE(appears(p.log, "refused a connection from 127.0.0.1: 2 already open from that address", 2s))
        << readFile(p.log);
}

}  // namespace
}  // namespace listd
