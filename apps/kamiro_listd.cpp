// kamiro-listd: the list of open network games that hosts announce
// themselves to and joining players download.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "listd/log.hpp"
#include "listd/open_files.hpp"
#include "listd/options.hpp"
#include "listd/redis_store.hpp"
#include "listd/server.hpp"
#include "listd/sqlite_store.hpp"

// Parses options, blocks the stop signals, starts the log, fits the open-file limit, opens the
// store, starts the server, and then sleeps until SIGTERM or SIGINT before stopping the server and
// the log.
int main(int argc, char** argv) {
    listd::Options options;
    try {
        options = listd::parseOptions(argc, argv);
    } catch (const listd::OptionError& e) {
        std::fprintf(stderr, "kamiro-listd: %s\nTry 'kamiro-listd --help'.\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(listd::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kamiro-listd %s\n", listd::kVersion);
        return 0;
    }

    // Signals are taken by sigwait below; every thread started later
    // inherits the mask, so none of them is interrupted.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The mask must be set before the log and server threads exist, because threads copy their
    // creator's mask; a thread created earlier could take the signal instead of sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Ignoring SIGPIPE makes a write to a closed connection fail with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    // From here on everything logged goes through the log's own thread, so a
    // stalled reader of standard error cannot stop the service.
    constexpr std::chrono::milliseconds kLogLinger(1000);
    listd::Log log(STDERR_FILENO);
    options.server.log = &log;
    // Every failure after the log starts goes through here: the message is queued, the log gets up
    // to a second to drain, and main returns 1.
    auto fail = [&](const std::string& text) {
        log.message(text);
        log.stop(kLogLinger);
        return 1;
    };

    try {
        // The limit is sized from the connection cap and the worker thread count; a non-empty note
        // is only logged, while a thrown error stops startup.
        std::string note =
            listd::fitOpenFileLimit(options.server.maxConnections, listd::workerThreads(options.server.threads));
        if (!note.empty()) log.message(note);
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    std::unique_ptr<listd::Store> store;
    std::string where;
    try {
        // A Redis URL takes precedence over the SQLite file; only StoreError is caught, so other
        // exceptions from either constructor are not handled here.
        if (!options.redis.empty()) {
            store = std::make_unique<listd::RedisStore>(listd::parseRedisUrl(options.redis), options.redisPrefix,
                                                        options.redisTimeoutMs);
            where = "redis " + options.redis;
        } else {
            store = std::make_unique<listd::SqliteStore>(options.db, options.sync);
            where = "sqlite " + options.db;
        }
    } catch (const listd::StoreError& e) {
        return fail(e.what());
    }

    listd::SystemClock clock;
    listd::Service service(*store, clock, options.service);
    // The lambda holds log by reference; log was declared before service, so it is destroyed after
    // it.
    service.onStoreError = [&log](const std::string& text) { log.message(text); };
    listd::Server server(service, options.server);
    try {
        server.start();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    const std::string& host = options.server.host;
    // A host containing a colon, as IPv6 addresses do, is bracketed so the port reads apart from
    // it, as in [::1]:8080.
    log.message(std::string("version ") + listd::kVersion + " listening on " +
                (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                std::to_string(server.port()) + ", store " + where + ", at most " +
                std::to_string(options.server.maxConnections) + " connections");

    int received = 0;
    // The main thread blocks here until one of the masked signals arrives; received says which
    // one.
    sigwait(&stopSignals, &received);
    log.message(std::string("stopping on ") + (received == SIGTERM ? "SIGTERM" : "SIGINT"));
    // The server stops before the log, so anything it logs while stopping is still written.
    server.stop();
    log.stop(kLogLinger);
    return 0;
}
