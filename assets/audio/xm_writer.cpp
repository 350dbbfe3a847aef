/*
 * Serialises a Song into XM module bytes held in memory. xmModule checks the format's limits, then
 * appends the header with its 256-entry order table, every pattern and then every instrument to
 * one Bytes buffer, in the order a reader expects them. Patterns are packed cell by cell behind
 * flag bytes. Each instrument holds one sample header and delta-coded 16-bit frames, tuned by
 * tuningOf. Any limit breach ends the run through fail.
 */
#include "audio/xm_writer.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "data_folder.hpp"

namespace assets::audio {

namespace {

// Growing little-endian buffer: u16 writes the low byte then the high, so u16(0x0104) appends 04
// 01.
class Bytes {
public:
    void u8(int v) { b.push_back(static_cast<std::uint8_t>(v)); }
    void u16(int v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); }
    void u32(std::uint32_t v) { u16(static_cast<int>(v & 0xFFFF)), u16(static_cast<int>(v >> 16)); }
    void text(const std::string& s, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? s[i] : 0);
    }
    void zeros(std::size_t n) { b.insert(b.end(), n, 0); }
    std::vector<std::uint8_t> b;
};

// Rows packed the tracker's way: a flag byte naming the fields that follow.
void writePattern(Bytes& out, const Pattern& pattern, int channels) {
    Bytes data;
    for (const Cell& c : cellsOf(pattern, channels)) {
        // Bit 7 marks a packed cell, so an empty cell still costs this one byte. A cell with note
        // 49, no instrument and volume 32 becomes 0x85, 49, 0x30.
        int flags = 0x80;
        if (c.note) flags |= 0x01;
        if (c.instrument) flags |= 0x02;
        if (c.volume >= 0) flags |= 0x04;
        data.u8(flags);
        if (c.note) data.u8(c.note);
        if (c.instrument) data.u8(c.instrument);
        if (c.volume >= 0) data.u8(0x10 + c.volume);
    }
    if (data.b.size() > 0xFFFF) fail("a pattern is too large for the tracker format");
    // The pattern header gives its own length of 9 bytes, packing type 0, the row count, then the
    // packed size in 16 bits, which is why data over 0xFFFF bytes is refused above.
    out.u32(9);
    out.u8(0);
    out.u16(pattern.rows);
    out.u16(static_cast<int>(data.b.size()));
    out.b.insert(out.b.end(), data.b.begin(), data.b.end());
}

std::int16_t pcm16(float v) {
    // Clamping keeps the product within int16: 0.5 gives 16384 after rounding, and -1 gives
    // -32767.
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

void writeInstrument(Bytes& out, const Instrument& in) {
    if (in.envelope.size() > 12) fail("an envelope has more than 12 points");
    // 263 equals the bytes written before the sample header: 4+22+1+2+4+96+48+48, ten single
    // bytes, 4+2+22.
    out.u32(263);
    out.text(in.name, 22);
    out.u8(0);
    out.u16(1);   // one sample
    out.u32(40);  // sample header size
    out.zeros(96);  // every note plays sample 0
    for (std::size_t i = 0; i < 12; ++i) {
        const auto p = i < in.envelope.size() ? in.envelope[i] : std::pair<int, int>{0, 0};
        out.u16(p.first), out.u16(p.second);
    }
    out.zeros(48);  // no panning envelope
    out.u8(static_cast<int>(in.envelope.size()));
    out.u8(0);
    out.u8(std::max(in.sustain, 0));
    out.u8(0), out.u8(0);  // no envelope loop
    out.u8(0), out.u8(0), out.u8(0);
    // The envelope is on only when it has points, and the sustain bit is set only for a
    // non-negative sustain, so the 0 written above for a negative sustain goes unused.
    out.u8(in.envelope.empty() ? 0 : (1 | (in.sustain >= 0 ? 2 : 0)));
    out.u8(0);
    out.u8(0), out.u8(0), out.u8(0), out.u8(0);  // no auto-vibrato
    out.u16(0);    // no fadeout: the envelope ends the note
    out.zeros(22);

    const Tuning tuning = tuningOf(in);
    const std::size_t frames = in.data.size();
    out.u32(static_cast<std::uint32_t>(frames * 2));
    out.u32(static_cast<std::uint32_t>(in.loopStart * 2));
    out.u32(static_cast<std::uint32_t>(in.loopLength * 2));
    out.u8(64);
    out.u8(tuning.finetune & 0xFF);
    out.u8((in.loopLength ? 1 : 0) | 0x10);  // forward loop, 16-bit
    out.u8(in.panning);
    out.u8(tuning.relativeNote & 0xFF);
    out.u8(0);
    out.text(in.name, 22);
    // Stored as differences from the previous value.
    std::int16_t previous = 0;
    for (float v : in.data) {
        const std::int16_t s = pcm16(v);
        // The difference is taken in int and wrapped to 16 bits: going from 100 to 50 writes
        // 0xFFCE, which adding deltas modulo 65536 turns back into 50.
        out.u16(static_cast<std::uint16_t>(s - previous));
        previous = s;
    }
}

}  // namespace

Tuning tuningOf(const Instrument& in) {
    // Semitones of the sample above C-4 at 8363 Hz, less the root's offset from note 60. Rate
    // 44100 with root 60 gives 28.78, so relative is 29 and finetune is lround(-0.216*128) = -28.
    const double semitones = 12 * std::log2(in.rate / 8363.0) - (in.rootNote - 60);
    int relative = static_cast<int>(std::lround(semitones));
    int fine = static_cast<int>(std::lround((semitones - relative) * 128));
    if (fine > 127) fine -= 128, ++relative;
    if (fine < -128) fine += 128, --relative;
    if (relative < -96 || relative > 95) fail("an instrument's tuning is out of range");
    return {relative, fine};
}

std::vector<std::uint8_t> xmModule(const Song& song) {
    if (song.order.empty() || song.order.size() > 256 || song.patterns.size() > 256 || song.instruments.size() > 128 ||
        song.channels < 1 || song.channels > 32)
        fail("a song does not fit the tracker format");
    Bytes out;
    out.text("Extended Module: ", 17);
    out.text(song.name, 20);
    out.u8(0x1A);
    out.text("trelm-assets", 20);
    out.u16(0x0104);
    // 276 counts from this field through the order table: 4 bytes, eight 16-bit fields, then 256.
    out.u32(276);
    out.u16(static_cast<int>(song.order.size()));
    out.u16(0);  // loops back to the start
    out.u16(song.channels);
    out.u16(static_cast<int>(song.patterns.size()));
    out.u16(static_cast<int>(song.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(song.speed);
    out.u16(song.bpm);
    for (int i = 0; i < 256; ++i) out.u8(i < static_cast<int>(song.order.size()) ? song.order[static_cast<std::size_t>(i)] : 0);
    for (const Pattern& p : song.patterns) writePattern(out, p, song.channels);
    for (const Instrument& in : song.instruments) writeInstrument(out, in);
    return std::move(out.b);
}

}  // namespace assets::audio
