#include "engine3d/loaders/x_compressed.hpp"

#include <zlib.h>

#include <algorithm>

#include "engine3d/loaders/byte_reader.hpp"
#include "engine3d/loaders/model_description.hpp"

namespace trelm::e3d::model {

namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kWindowBytes = 32768;

class RawInflate {
public:
    RawInflate() { ok_ = inflateInit2(&z_, -15) == Z_OK; }
    ~RawInflate() {
        if (ok_) inflateEnd(&z_);
    }
    RawInflate(const RawInflate&) = delete;
    RawInflate& operator=(const RawInflate&) = delete;

    // Inflates one whole stream of exactly `size` bytes onto `out`, with the
    // last window of `out` as its dictionary.
    bool block(std::string_view in, std::size_t size, std::string& out) {
        if (!ok_ || inflateReset(&z_) != Z_OK) return false;
        const std::size_t history = std::min(out.size(), kWindowBytes);
        if (history > 0 &&
            inflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(out.data() + out.size() - history),
                                 static_cast<uInt>(history)) != Z_OK)
            return false;
        const std::size_t at = out.size();
        out.resize(at + size);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(in.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        z_.avail_out = static_cast<uInt>(size);
        // All input and all room are given at once: anything but the stream's
        // end (more output wanted, input cut short, bad data) is a bad block.
        return inflate(&z_, Z_FINISH) == Z_STREAM_END && z_.avail_out == 0;
    }

private:
    z_stream z_{};
    bool ok_ = false;
};

}  // namespace

std::optional<std::string> inflateXBody(std::string_view afterHeader) {
    ByteReader r(afterHeader);
    const std::uint32_t total = r.u32();
    if (r.failed() || total < kHeaderBytes || total > kMaxFileBytes) return std::nullopt;
    const std::size_t bodySize = total - kHeaderBytes;
    RawInflate inflater;
    std::string body;
    while (!r.atEnd()) {
        const std::uint16_t size = r.u16(), packed = r.u16();
        const std::string_view block = r.bytes(packed);
        if (r.failed() || block.size() < 2 || block.substr(0, 2) != "CK" || size > bodySize - body.size() ||
            !inflater.block(block.substr(2), size, body))
            return std::nullopt;
    }
    if (body.size() != bodySize) return std::nullopt;
    return body;
}

}  // namespace trelm::e3d::model
