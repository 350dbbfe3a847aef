// Little-endian bytes appended to a string: what the model and level writers
// (and the tests' small file writers) build their files with.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

class ByteOut {
public:
    template <typename T>
    ByteOut& put(T value) {
        char b[sizeof(T)];
        std::memcpy(b, &value, sizeof(T));
        s.append(b, sizeof(T));
        return *this;
    }
    ByteOut& u16(int v) { return put<std::uint16_t>(static_cast<std::uint16_t>(v)); }
    ByteOut& u32(std::uint32_t v) { return put(v); }
    ByteOut& i32(std::int32_t v) { return put(v); }
    ByteOut& f32(float v) { return put(v); }
    template <std::size_t N>
    ByteOut& floats(const std::array<float, N>& a) {
        for (float f : a) f32(f);
        return *this;
    }
    // NUL-terminated.
    ByteOut& text(const std::string& t) {
        s += t;
        s.push_back('\0');
        return *this;
    }
    // Padded with NULs (or cut) to n bytes.
    ByteOut& fixed(const std::string& t, std::size_t n) {
        std::string padded = t;
        padded.resize(n, '\0');
        s += padded;
        return *this;
    }
    ByteOut& raw(const std::string& t) {
        s += t;
        return *this;
    }

    std::string s;
};
