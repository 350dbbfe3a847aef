/*
 * Keeps the game list in Redis. Add, refresh and remove each run one Lua script (a shared prelude
 * plus its body) through EVAL over six keys: the entry's string, per-game, per-address and overall
 * sorted sets scored by deadline, the game's version, and a global sequence. list runs its own
 * script over one game. Every call goes through call, which serializes use of the single hiredis
 * connection with a timed mutex and reconnects once after a dropped connection. On failure it
 * trips a breaker that makes calls fail fast for kRetryMs. The version is bumped from the sequence
 * when an entry is added, removed or its pass flag changes.
 */
#include "listd/redis_store.hpp"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <tuple>

namespace listd {

namespace {

// Unit separator: a control character, which names can never contain.
constexpr char kSep = '\x1f';

// KEYS: entry, game set, address set, global set, game version, sequence.
// A live entry has both its key and a score above now in the global set;
// the key alone may outlive its logical deadline when clocks differ.
constexpr const char* kPrelude = R"lua(
local now = tonumber(ARGV[1])
local ttl = tonumber(ARGV[2])
local function extend(key)
  if redis.call('PTTL', key) < ttl then redis.call('PEXPIRE', key, ttl) end
end
local function bump()
  local seq = redis.call('INCR', KEYS[6])
  redis.call('SET', KEYS[5], seq, 'KEEPTTL')
  extend(KEYS[5])
end
for i = 2, 4 do redis.call('ZREMRANGEBYSCORE', KEYS[i], '-inf', now) end
local old = redis.call('GET', KEYS[1])
local live = old and redis.call('ZSCORE', KEYS[4], ARGV[5])
)lua";

// ARGV: now, ttl, game member, address member, global member, pass, per-address, total.
constexpr const char* kAdd = R"lua(
local deadline = now + ttl
local result = 1
if live then
  redis.call('SET', KEYS[1], ARGV[6] .. string.sub(old, 2), 'PX', ttl)
  if string.sub(old, 1, 1) ~= ARGV[6] then bump() end
else
  if redis.call('ZCARD', KEYS[3]) >= tonumber(ARGV[7]) then return -1 end
  if redis.call('ZCARD', KEYS[4]) >= tonumber(ARGV[8]) then return -2 end
  redis.call('SET', KEYS[1], ARGV[6] .. '|' .. ARGV[1], 'PX', ttl)
  result = 0
  bump()
end
redis.call('ZADD', KEYS[2], deadline, ARGV[3])
redis.call('ZADD', KEYS[3], deadline, ARGV[4])
redis.call('ZADD', KEYS[4], deadline, ARGV[5])
for i = 2, 5 do extend(KEYS[i]) end
return result
)lua";

// Only a live entry is renewed. ZADD XX moves deadlines without re-adding a member the prelude has
// already pruned, and the version is not bumped.
constexpr const char* kRefresh = R"lua(
if not live then return 0 end
local deadline = now + ttl
redis.call('PEXPIRE', KEYS[1], ttl)
redis.call('ZADD', KEYS[2], 'XX', deadline, ARGV[3])
redis.call('ZADD', KEYS[3], 'XX', deadline, ARGV[4])
redis.call('ZADD', KEYS[4], 'XX', deadline, ARGV[5])
for i = 2, 5 do extend(KEYS[i]) end
return 1
)lua";

// Deletes the entry's key and its member in all three sets and bumps the version; an entry that is
// not live returns 0 and changes nothing.
constexpr const char* kRemove = R"lua(
if not live then return 0 end
redis.call('DEL', KEYS[1])
redis.call('ZREM', KEYS[2], ARGV[3])
redis.call('ZREM', KEYS[3], ARGV[4])
redis.call('ZREM', KEYS[4], ARGV[5])
bump()
return 1
)lua";

// KEYS: game set, game version. ARGV: now, entry key prefix of the game.
constexpr const char* kList = R"lua(
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', ARGV[1])
local out = { redis.call('GET', KEYS[2]) or '0' }
local members = redis.call('ZRANGEBYSCORE', KEYS[1], '(' .. ARGV[1], '+inf', 'WITHSCORES')
for i = 1, #members, 2 do
  local value = redis.call('GET', ARGV[2] .. members[i])
  if value then
    out[#out + 1] = members[i]
    out[#out + 1] = value
    out[#out + 1] = members[i + 1]
  end
end
return out
)lua";

// Parses a whole integer; any leftover text falls back to strtod and truncation, so
// "1700000000000.0" gives 1700000000000 and text with no number gives 0.
std::int64_t toInt(std::string_view text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        // Scores come back as doubles when Redis formats them.
        return static_cast<std::int64_t>(std::strtod(std::string(text).c_str(), nullptr));
    }
    return value;
}

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A reply with no str, such as nil, gives an empty string.
std::string replyString(const redisReply* r) {
    return r->str ? std::string(r->str, r->len) : std::string();
}

}  // namespace

RedisUrl parseRedisUrl(const std::string& url) {
    RedisUrl out;
    std::string_view rest(url);
    constexpr std::string_view scheme = "redis://";
    if (rest.substr(0, scheme.size()) != scheme) throw StoreError("redis URL must start with redis://: " + url);
    rest.remove_prefix(scheme.size());
    if (std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
        std::string_view db = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
        if (!db.empty()) {
            auto [end, ec] = std::from_chars(db.data(), db.data() + db.size(), out.db);
            if (ec != std::errc() || end != db.data() + db.size() || out.db < 0)
                throw StoreError("bad database number in redis URL: " + url);
        }
    }
    if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        std::string_view auth = rest.substr(0, at);
        rest.remove_prefix(at + 1);
        std::size_t colon = auth.find(':');
        if (colon == std::string_view::npos) {
            out.password = std::string(auth);
        } else {
            out.user = std::string(auth.substr(0, colon));
            out.password = std::string(auth.substr(colon + 1));
        }
    }
    std::string_view host = rest;
    std::string_view port;
    // A bracketed host such as "[::1]:6380" keeps its colons, and a trailing "]" with nothing
    // after it leaves the port at its default.
    if (!rest.empty() && rest.front() == '[') {
        std::size_t close = rest.find(']');
        if (close == std::string_view::npos) throw StoreError("bad host in redis URL: " + url);
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') throw StoreError("bad host in redis URL: " + url);
            port = rest.substr(close + 2);
        }
    } else if (std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    if (!host.empty()) out.host = std::string(host);
    if (!port.empty()) {
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), out.port);
        if (ec != std::errc() || end != port.data() + port.size() || out.port < 1 || out.port > 65535)
            throw StoreError("bad port in redis URL: " + url);
    }
    return out;
}

void RedisStore::ReplyDeleter::operator()(redisReply* r) const { freeReplyObject(r); }

// Connects at once under the lock, so an unreachable server or a refused AUTH or SELECT makes the
// constructor throw StoreError.
RedisStore::RedisStore(const RedisUrl& url, std::string prefix, int timeoutMs)
    : url_(url), prefix_(std::move(prefix)), timeout_(timeoutMs) {
    std::lock_guard lock(mutex_);
    std::string failure;
    if (!connect(std::chrono::steady_clock::now() + timeout_, failure)) throw StoreError("redis: " + failure);
}

RedisStore::~RedisStore() { disconnect(); }

void RedisStore::disconnect() {
    if (ctx_) redisFree(ctx_);
    ctx_ = nullptr;
}

// Sets the hiredis read and write timeout to the time left before deadline, at least 1 ms.
void RedisStore::setSocketTimeout(Deadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    int ms = static_cast<int>(std::max<std::int64_t>(left.count(), 1));
    // Only when it moved noticeably: a call that did not wait for the lock
    // costs no system call for this.
    if (socketTimeoutMs_ >= 0 && std::abs(ms - socketTimeoutMs_) <= 20) return;
    // Example: 1500 ms becomes 1 s and 500,000 µs.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    redisSetTimeout(ctx_, tv);
    socketTimeoutMs_ = ms;
}

// The connect, AUTH and SELECT all share the caller's deadline. Every failure path frees the
// context, so ctx_ is either null or ready for commands.
bool RedisStore::connect(Deadline deadline, std::string& failure) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    int ms = static_cast<int>(std::max<std::int64_t>(left.count(), 1));
    ctx_ = redisConnectWithTimeout(url_.host.c_str(), url_.port, timeval{ms / 1000, (ms % 1000) * 1000});
    if (!ctx_ || ctx_->err) {
        failure = "cannot connect to " + url_.host + ":" + std::to_string(url_.port) + ": " +
                  (ctx_ ? ctx_->errstr : "out of memory");
        disconnect();
        return false;
    }
    // The cached timeout belonged to the freed context; -1 makes setSocketTimeout always set it on
    // the new one.
    socketTimeoutMs_ = -1;
    setSocketTimeout(deadline);
    auto expectOk = [&](std::vector<std::string> args) {
        bool timedOut = false;
        Reply r = commandOnce(args, failure, timedOut);
        if (!r) return false;
        if (r->type == REDIS_REPLY_ERROR) {
            failure = args[0] + ": " + replyString(r.get());
            disconnect();
            return false;
        }
        return true;
    };
    if (!url_.password.empty()) {
        // AUTH takes the user only when the URL names one.
        bool ok = url_.user.empty() ? expectOk({"AUTH", url_.password}) : expectOk({"AUTH", url_.user, url_.password});
        if (!ok) return false;
    }
    // A new connection starts on database 0, so SELECT is sent only for another number.
    if (url_.db != 0 && !expectOk({"SELECT", std::to_string(url_.db)})) return false;
    return true;
}

// Sends one command with explicit lengths, so arguments may hold any bytes, kSep included. When no
// reply comes, errno separates a read or write that ran out of time (EAGAIN, EWOULDBLOCK,
// ETIMEDOUT) from other errors, and the context is freed either way.
RedisStore::Reply RedisStore::commandOnce(const std::vector<std::string>& args, std::string& failure,
                                          bool& timedOut) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    // Cleared so that an errno left over from earlier calls cannot make another failure look like
    // a timeout.
    errno = 0;
    auto* raw = static_cast<redisReply*>(
        redisCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    if (!raw) {
        int error = errno;
        timedOut = ctx_->err == REDIS_ERR_IO && (error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT);
        failure = ctx_->errstr;
        if (timedOut) failure = "no answer in time";
        disconnect();
    }
    return Reply(raw);
}

// 0 means the breaker is not tripped. Until the stored time, every call fails here without taking
// the lock or touching the socket.
void RedisStore::checkBreaker() const {
    std::int64_t until = downUntilMs_.load(std::memory_order_relaxed);
    if (until != 0 && steadyMs() < until) throw StoreError("redis: down, trying again within a second");
}

void RedisStore::tripBreaker() { downUntilMs_.store(steadyMs() + kRetryMs); }

// The deadline is fixed first, so time spent waiting for the mutex counts against the same
// timeout_ as the command itself.
RedisStore::Reply RedisStore::call(const std::vector<std::string>& args) {
    Deadline deadline = std::chrono::steady_clock::now() + timeout_;
    checkBreaker();
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!lock.try_lock_until(deadline)) throw StoreError("redis: no answer in time");
    // Another thread may have found Redis down while this one waited.
    checkBreaker();
    return command(args, deadline);
}

// At most two attempts. The second follows only a failure on a connection that existed before this
// call, that was not a timeout, and that left time before deadline. Any reply clears the breaker,
// and a Redis error reply becomes StoreError without tripping it.
RedisStore::Reply RedisStore::command(const std::vector<std::string>& args, Deadline deadline) {
    std::string failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = ctx_ != nullptr;
        if (!ctx_ && !connect(deadline, failure)) break;
        setSocketTimeout(deadline);
        bool timedOut = false;
        Reply r = commandOnce(args, failure, timedOut);
        if (r) {
            if (downUntilMs_.load(std::memory_order_relaxed) != 0) downUntilMs_.store(0);
            if (r->type == REDIS_REPLY_ERROR) throw StoreError("redis: " + replyString(r.get()));
            return r;
        }
        // A connection that Redis closed (it restarted) is worth a new one,
        // every script being safe to run twice; a wait that ran out is not.
        if (!reused || timedOut || std::chrono::steady_clock::now() >= deadline) break;
    }
    // Failed connects, timeouts and a second failure all end here, and calls for the next kRetryMs
    // then fail fast.
    tripBreaker();
    throw StoreError("redis: " + failure);
}

// Builds the EVAL arguments: the prelude followed by body, the key count, six keys in the order
// the prelude reads them, then ARGV. extra must hold at least now and ttl, which become ARGV 1 and
// 2. Any further values, such as add's pass flag and limits, follow the three members as ARGV 6
// onward.
std::int64_t RedisStore::script(const char* body, const EntryKey& key, const std::vector<std::string>& extra) {
    std::string tail = key.name + kSep + key.address;
    std::vector<std::string> args = {
        "EVAL",
        std::string(kPrelude) + body,
        "6",
        prefix_ + "e:" + key.game + kSep + tail,
        prefix_ + "g:" + key.game,
        prefix_ + "a:" + key.address,
        prefix_ + "all",
        prefix_ + "v:" + key.game,
        prefix_ + "seq",
    };
    args.insert(args.end(), extra.begin(), extra.begin() + 2);
    // With game g, name n and address a, joined by kSep: the game set member is n,a, the address
    // set member is g,n and the global member is g,n,a.
    args.push_back(tail);
    args.push_back(key.game + kSep + key.name);
    args.push_back(key.game + kSep + tail);
    args.insert(args.end(), extra.begin() + 2, extra.end());
    Reply r = call(args);
    // Every script here returns an integer; any other type is treated as a broken reply.
    if (r->type != REDIS_REPLY_INTEGER) throw StoreError("redis: unexpected script reply");
    return r->integer;
}

// kAdd returns 0 for a new entry, 1 for a renewed one, -1 when the address already holds
// maxPerAddress live games and -2 when the list holds maxEntries. Every value other than 0, 1 and
// -1 maps to StoreFull.
AddResult RedisStore::add(const EntryKey& key, bool pass, std::int64_t nowMs, const Limits& limits) {
    std::int64_t r = script(kAdd, key,
                            {std::to_string(nowMs), std::to_string(limits.ttlMs), pass ? "1" : "0",
                             std::to_string(limits.maxPerAddress), std::to_string(limits.maxEntries)});
    switch (r) {
        case 0: return AddResult::Added;
        case 1: return AddResult::Renewed;
        case -1: return AddResult::AddressFull;
        default: return AddResult::StoreFull;
    }
}

// False when the entry was not live, so nothing was renewed.
bool RedisStore::refresh(const EntryKey& key, std::int64_t nowMs, const Limits& limits) {
    return script(kRefresh, key, {std::to_string(nowMs), std::to_string(limits.ttlMs)}) == 1;
}

bool RedisStore::remove(const EntryKey& key, std::int64_t nowMs, const Limits& limits) {
    return script(kRemove, key, {std::to_string(nowMs), std::to_string(limits.ttlMs)}) == 1;
}

// kList prunes expired members of the game set and returns the version, then a member, entry value
// and score for each member whose entry key still exists.
Listing RedisStore::list(const std::string& game, std::int64_t nowMs) {
    std::vector<std::string> args = {
        "EVAL", kList, "2", prefix_ + "g:" + game, prefix_ + "v:" + game,
        std::to_string(nowMs), prefix_ + "e:" + game + kSep,
    };
    Reply r = call(args);
    if (r->type != REDIS_REPLY_ARRAY || r->elements < 1) throw StoreError("redis: unexpected list reply");
    Listing out;
    out.version = static_cast<std::uint64_t>(toInt(replyString(r->element[0])));
    // Reads whole triples only; i + 2 < elements stops before a partial one.
    for (std::size_t i = 1; i + 2 < r->elements; i += 3) {
        std::string member = replyString(r->element[i]);
        std::string value = replyString(r->element[i + 1]);
        std::size_t sep = member.find(kSep);
        // An entry value is the pass flag, one separator character, then the creation time, as
        // kAdd writes it. Values shorter than two characters and members without kSep are skipped.
        if (sep == std::string::npos || value.size() < 2) continue;
        Entry e;
        e.game = game;
        e.name = member.substr(0, sep);
        e.address = member.substr(sep + 1);
        e.pass = value[0] == '1';
        e.createdMs = toInt(std::string_view(value).substr(2));
        e.expiresMs = toInt(replyString(r->element[i + 2]));
        // validUntilMs ends at the earliest deadline among the listed entries, or keeps the
        // Listing default when none is earlier.
        if (e.expiresMs < out.validUntilMs) out.validUntilMs = e.expiresMs;
        out.entries.push_back(std::move(e));
    }
    // Ordered by creation time, then name and address, so the order does not follow the set's
    // scores, which change on every renewal.
    std::sort(out.entries.begin(), out.entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.createdMs, a.name, a.address) < std::tie(b.createdMs, b.name, b.address);
    });
    return out;
}

// A game with no version key reports 0, the same value kList returns for it.
std::uint64_t RedisStore::version(const std::string& game) {
    Reply r = call({"GET", prefix_ + "v:" + game});
    if (r->type == REDIS_REPLY_NIL) return 0;
    return static_cast<std::uint64_t>(toInt(replyString(r.get())));
}

// Any StoreError counts as unhealthy, including an open breaker or a lock not won in time; PING
// answers with a status reply.
bool RedisStore::healthy() {
    try {
        Reply r = call({"PING"});
        return r->type == REDIS_REPLY_STATUS;
    } catch (const StoreError&) {
        return false;
    }
}

}  // namespace listd
