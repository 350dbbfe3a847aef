/*
 * Keeps a process-wide map from handle to live Stream. The Stream constructor adds to it and the
 * destructor removes from it, so commands can turn a handle into a stream or raise an error when
 * there is none.
 */
#include "commands/stream.hpp"

#include <unordered_map>

#include "core/handles.hpp"
#include "core/runtime_error.hpp"

namespace trelm {

namespace {

std::unordered_map<std::int32_t, Stream*>& registry() {
    static std::unordered_map<std::int32_t, Stream*> streams;
    return streams;
}

std::int32_t registerStream(Stream* stream) {
    auto& streams = registry();
    std::int32_t id = nextHandleId();
    while (streams.count(id)) id = nextHandleId();
    streams.emplace(id, stream);
    return id;
}

}  // namespace

Stream::Stream() : handle_(registerStream(this)) {}

Stream::~Stream() { registry().erase(handle_); }

Stream* findStream(std::int32_t handle) {
    auto& streams = registry();
    auto it = streams.find(handle);
    return it == streams.end() ? nullptr : it->second;
}

Stream& streamFor(std::int32_t handle) {
    Stream* stream = findStream(handle);
    if (!stream) raiseRuntimeError("Stream does not exist");
    return *stream;
}

std::size_t liveStreamCount() { return registry().size(); }

}  // namespace trelm
