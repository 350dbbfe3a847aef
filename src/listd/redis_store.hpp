#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "listd/store.hpp"

struct redisContext;
struct redisReply;

namespace listd {

struct RedisUrl {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string user;
    std::string password;
    int db = 0;
};

// redis://[[user]:password@]host[:port][/db]
RedisUrl parseRedisUrl(const std::string& url);

// Several front ends share one list through a standalone Redis. Every entry
// is a key with a TTL; per-game, per-address and global sorted sets scored by
// deadline make listing and the limits cheap, and each operation is one Lua
// script so the limit checks hold across front ends.
//
// Every call waits at most `timeoutMs` in all (for the connection, for other
// threads' calls, for Redis). Once Redis fails to answer, it is taken as down:
// calls fail at once, without waiting, and one call a second tries again.
class RedisStore final : public Store {
public:
    static constexpr int kDefaultTimeoutMs = 1000;
    static constexpr int kRetryMs = 1000;

    RedisStore(const RedisUrl& url, std::string prefix, int timeoutMs = kDefaultTimeoutMs);
    ~RedisStore() override;
    RedisStore(const RedisStore&) = delete;
    RedisStore& operator=(const RedisStore&) = delete;

    AddResult add(const EntryKey& key, bool pass, std::int64_t nowMs, const Limits& limits) override;
    bool refresh(const EntryKey& key, std::int64_t nowMs, const Limits& limits) override;
    bool remove(const EntryKey& key, std::int64_t nowMs, const Limits& limits) override;
    Listing list(const std::string& game, std::int64_t nowMs) override;
    std::uint64_t version(const std::string& game) override;
    bool healthy() override;
    const char* kind() const override { return "redis"; }

private:
    struct ReplyDeleter {
        void operator()(redisReply* r) const;
    };
    using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

    using Deadline = std::chrono::steady_clock::time_point;
    // Runs a command under the lock with the breaker and the time bound.
    Reply call(const std::vector<std::string>& args);
    Reply command(const std::vector<std::string>& args, Deadline deadline);
    // Null when the connection failed (it is then closed), with `failure`
    // telling why and `timedOut` whether it was a wait that ran out.
    Reply commandOnce(const std::vector<std::string>& args, std::string& failure, bool& timedOut);
    bool connect(Deadline deadline, std::string& failure);
    void setSocketTimeout(Deadline deadline);
    void disconnect();
    std::int64_t script(const char* body, const EntryKey& key, const std::vector<std::string>& extra);
    void checkBreaker() const;
    void tripBreaker();

    RedisUrl url_;
    std::string prefix_;
    std::chrono::milliseconds timeout_;
    std::timed_mutex mutex_;
    redisContext* ctx_ = nullptr;
    int socketTimeoutMs_ = -1;
    // Steady-clock milliseconds until which Redis counts as down; 0: up.
    std::atomic<std::int64_t> downUntilMs_{0};
};

}  // namespace listd
