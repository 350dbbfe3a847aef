/*
 * Exposes banks to programs as commands that take integer handles. Every command resolves its
 * handle through one registry, which raises a runtime error for an unknown handle, and checks the
 * byte range before touching memory. Peeks and pokes move 1, 2 or 4 bytes in little-endian order,
 * and ReadBytes and WriteBytes move bytes between a bank and a stream. link registers the commands
 * with their signatures, and destroy drops CallDLL's libraries before the banks.
 */
#include <bit>
#include <cstring>

#include "commands/banks.hpp"
#include "commands/call_dll.hpp"
#include "commands/stream.hpp"
#include "core/handles.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"

namespace trelm {

namespace {

HandleRegistry<kxBank>& banks() {
    // Function-local static, so the registry is built on first use.
    static HandleRegistry<kxBank> registry;
    return registry;
}

kxBank& bankFor(std::int32_t handle) {
    kxBank* bank = banks().find(handle);
    if (!bank) raiseRuntimeError("kxBank does not exist");
    return *bank;
}

// Bytes [offset, offset + count) must lie inside the bank; negative offsets
// and counts never do.
void checkRange(const kxBank& bank, std::int32_t offset, std::int64_t count) {
    // count is 64-bit so offset + count cannot overflow for any 32-bit pair; offset 4 with count 4
    // fits an 8-byte bank, and offset 5 does not.
    if (offset < 0 || count < 0 || offset + count > bank.size()) raiseRuntimeError("Offset out of range");
}

std::uint8_t* at(std::int32_t handle, std::int32_t offset, std::int32_t width) {
    kxBank& bank = bankFor(handle);
    checkRange(bank, offset, width);
    return bank.data() + offset;
}

std::uint32_t load(const std::uint8_t* p, std::int32_t width) {
    std::uint32_t value = 0;
    // Byte i supplies bits 8i and up, so bytes 0x34 0x12 read as 0x1234.
    for (std::int32_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return value;
}

void store(std::uint8_t* p, std::uint32_t value, std::int32_t width) {
    // Keeps only the low width bytes of value, so poking 0x1234 as a byte stores 0x34.
    for (std::int32_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// Handle 0 means no bank, so CallDLL can be given none.
kxBank* findBank(std::int32_t handle) { return handle == 0 ? nullptr : &bankFor(handle); }

std::size_t liveBankCount() { return banks().size(); }

extern "C" {

std::int32_t cmd_CreateBank(std::int32_t size) { return banks().add(std::make_unique<kxBank>(size)); }

void cmd_FreeBank(std::int32_t bank) { banks().remove(bank); }

std::int32_t cmd_BankSize(std::int32_t bank) { return bankFor(bank).size(); }

void cmd_ResizeBank(std::int32_t bank, std::int32_t size) { bankFor(bank).resize(size); }

void cmd_CopyBank(std::int32_t src_bank, std::int32_t src_offset, std::int32_t dest_bank, std::int32_t dest_offset,
                  std::int32_t count) {
    kxBank& source = bankFor(src_bank);
    // Both ranges are checked before anything is copied; memmove allows overlapping ranges within
    // the same bank.
    checkRange(source, src_offset, count);
    kxBank& destination = bankFor(dest_bank);
    checkRange(destination, dest_offset, count);
    std::memmove(destination.data() + dest_offset, source.data() + src_offset, static_cast<std::size_t>(count));
}

std::int32_t cmd_PeekByte(std::int32_t bank, std::int32_t offset) {
    // Bytes and shorts come back zero-extended, so 0xFF reads as 255 and not -1.
    return static_cast<std::int32_t>(load(at(bank, offset, 1), 1));
}

std::int32_t cmd_PeekShort(std::int32_t bank, std::int32_t offset) {
    return static_cast<std::int32_t>(load(at(bank, offset, 2), 2));
}

std::int32_t cmd_PeekInt(std::int32_t bank, std::int32_t offset) {
    // All four bytes land in the int, so 0xFFFFFFFF reads as -1.
    return static_cast<std::int32_t>(load(at(bank, offset, 4), 4));
}

float cmd_PeekFloat(std::int32_t bank, std::int32_t offset) {
    // The bit pattern is reinterpreted as a float, not converted from an integer.
    return std::bit_cast<float>(load(at(bank, offset, 4), 4));
}

void cmd_PokeByte(std::int32_t bank, std::int32_t offset, std::int32_t value) {
    store(at(bank, offset, 1), static_cast<std::uint32_t>(value), 1);
}

void cmd_PokeShort(std::int32_t bank, std::int32_t offset, std::int32_t value) {
    store(at(bank, offset, 2), static_cast<std::uint32_t>(value), 2);
}

void cmd_PokeInt(std::int32_t bank, std::int32_t offset, std::int32_t value) {
    store(at(bank, offset, 4), static_cast<std::uint32_t>(value), 4);
}

void cmd_PokeFloat(std::int32_t bank, std::int32_t offset, float value) {
    store(at(bank, offset, 4), std::bit_cast<std::uint32_t>(value), 4);
}

std::int32_t cmd_ReadBytes(std::int32_t bank, std::int32_t file, std::int32_t offset, std::int32_t count) {
    kxBank& b = bankFor(bank);
    checkRange(b, offset, count);
    // Returns whatever count the stream reports, which may be less than count.
    return streamFor(file).read(b.data() + offset, count);
}

std::int32_t cmd_WriteBytes(std::int32_t bank, std::int32_t file, std::int32_t offset, std::int32_t count) {
    kxBank& b = bankFor(bank);
    checkRange(b, offset, count);
    return streamFor(file).write(b.data() + offset, count);
}

}  // extern "C"

namespace {

void link(Registrar& r) {
    // In these strings a leading % or # gives an int or float result, %, # and $ before a name
    // give int, float and string parameters, and =0 gives a default.
    TRELM_COMMAND(r, "%CreateBank%size=0", cmd_CreateBank);
    TRELM_COMMAND(r, "FreeBank%bank", cmd_FreeBank);
    TRELM_COMMAND(r, "%BankSize%bank", cmd_BankSize);
    TRELM_COMMAND(r, "ResizeBank%bank%size", cmd_ResizeBank);
    TRELM_COMMAND(r, "CopyBank%src_bank%src_offset%dest_bank%dest_offset%count", cmd_CopyBank);
    TRELM_COMMAND(r, "%PeekByte%bank%offset", cmd_PeekByte);
    TRELM_COMMAND(r, "%PeekShort%bank%offset", cmd_PeekShort);
    TRELM_COMMAND(r, "%PeekInt%bank%offset", cmd_PeekInt);
    TRELM_COMMAND(r, "#PeekFloat%bank%offset", cmd_PeekFloat);
    TRELM_COMMAND(r, "PokeByte%bank%offset%value", cmd_PokeByte);
    TRELM_COMMAND(r, "PokeShort%bank%offset%value", cmd_PokeShort);
    TRELM_COMMAND(r, "PokeInt%bank%offset%value", cmd_PokeInt);
    TRELM_COMMAND(r, "PokeFloat%bank%offset#value", cmd_PokeFloat);
    TRELM_COMMAND(r, "%ReadBytes%bank%file%offset%count", cmd_ReadBytes);
    TRELM_COMMAND(r, "%WriteBytes%bank%file%offset%count", cmd_WriteBytes);
    // CallDLL is registered with the bank commands because it takes bank handles.
    linkCallDll(r);
}

// Libraries CallDLL loaded go with the banks they were handed.
void destroy() {
    forgetCallDllLibraries();
    banks().clear();
}

}  // namespace

const CommandLibrary bankLibrary = {"bank", link, nullptr, destroy};

}  // namespace trelm
