// Little-endian reading of a byte range that never passes its end: a read
// beyond it gives zero and marks the reader failed, so a parser checks once
// per chunk instead of once per value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace trelm::e3d::model {

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : data_(bytes.data()), end_(bytes.size()) {}
    ByteReader(std::string_view bytes, std::size_t from, std::size_t to) : data_(bytes.data()), pos_(from), end_(to) {}

    std::size_t position() const { return pos_; }
    std::size_t end() const { return end_; }
    std::size_t remaining() const { return end_ - pos_; }
    bool atEnd() const { return pos_ >= end_; }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }
    void seek(std::size_t to) {
        if (to > end_) {
            failed_ = true;
            to = end_;
        }
        pos_ = to;
    }
    void skip(std::size_t n) {
        if (n > remaining()) {
            failed_ = true;
            pos_ = end_;
        } else {
            pos_ += n;
        }
    }

    std::uint8_t u8() { return take<std::uint8_t>(); }
    std::uint16_t u16() { return take<std::uint16_t>(); }
    std::uint32_t u32() { return take<std::uint32_t>(); }
    std::int32_t i32() { return static_cast<std::int32_t>(take<std::uint32_t>()); }
    float f32() { return take<float>(); }
    double f64() { return take<double>(); }
    // Whether `n` items of `size` bytes fit in what is left.
    bool fits(std::uint64_t n, std::size_t size) const { return n <= remaining() / size; }

    // A NUL-terminated text; without its NUL the reader fails.
    std::string text() {
        const void* nul = std::memchr(data_ + pos_, 0, remaining());
        if (!nul) {
            failed_ = true;
            pos_ = end_;
            return {};
        }
        const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nul) - (data_ + pos_));
        std::string s(data_ + pos_, n);
        pos_ += n + 1;
        return s;
    }
    std::string_view bytes(std::size_t n) {
        if (n > remaining()) {
            failed_ = true;
            pos_ = end_;
            return {};
        }
        std::string_view v(data_ + pos_, n);
        pos_ += n;
        return v;
    }

private:
    template <typename T>
    T take() {
        T value{};
        if (remaining() < sizeof(T)) {
            failed_ = true;
            pos_ = end_;
            return value;
        }
        std::memcpy(&value, data_ + pos_, sizeof(T));  // the hosts we build for are little-endian
        pos_ += sizeof(T);
        return value;
    }

    const char* data_;
    std::size_t pos_ = 0;
    std::size_t end_;
    bool failed_ = false;
};

}  // namespace trelm::e3d::model
