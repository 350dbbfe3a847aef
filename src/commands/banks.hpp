// Banks: blocks of raw memory that programs read and write at byte offsets
// (little-endian values), copy between, fill from streams and pass to DLL
// functions. Every handle and every range is checked before memory is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/command_library.hpp"

namespace trelm {

class kxBank {
public:
    // A negative size counts as 0.
    explicit kxBank(std::int32_t size);
    virtual ~kxBank() = default;
    kxBank(const kxBank&) = delete;
    kxBank& operator=(const kxBank&) = delete;

    std::uint8_t* data() const { return data_.get(); }
    std::int32_t size() const { return size_; }
    // Allocated bytes: a multiple of 16, at least the size.
    std::size_t capacity() const { return capacity_; }

    // Growing past the capacity takes half as much again (at least the new
    // size), so repeated small growth costs few reallocations. New bytes read 0;
    // shrinking keeps the memory. A negative size counts as 0.
    void resize(std::int32_t size);

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::int32_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The live bank with this handle; null for 0 (no bank). Raises "kxBank does
// not exist" for any other handle that is not a live bank.
kxBank* findBank(std::int32_t handle);
std::size_t liveBankCount();

extern const CommandLibrary bankLibrary;

extern "C" {
std::int32_t cmd_CreateBank(std::int32_t size);
void cmd_FreeBank(std::int32_t bank);
std::int32_t cmd_BankSize(std::int32_t bank);
void cmd_ResizeBank(std::int32_t bank, std::int32_t size);
void cmd_CopyBank(std::int32_t src_bank, std::int32_t src_offset, std::int32_t dest_bank, std::int32_t dest_offset,
                  std::int32_t count);
std::int32_t cmd_PeekByte(std::int32_t bank, std::int32_t offset);
std::int32_t cmd_PeekShort(std::int32_t bank, std::int32_t offset);
std::int32_t cmd_PeekInt(std::int32_t bank, std::int32_t offset);
float cmd_PeekFloat(std::int32_t bank, std::int32_t offset);
void cmd_PokeByte(std::int32_t bank, std::int32_t offset, std::int32_t value);
void cmd_PokeShort(std::int32_t bank, std::int32_t offset, std::int32_t value);
void cmd_PokeInt(std::int32_t bank, std::int32_t offset, std::int32_t value);
void cmd_PokeFloat(std::int32_t bank, std::int32_t offset, float value);
std::int32_t cmd_ReadBytes(std::int32_t bank, std::int32_t file, std::int32_t offset, std::int32_t count);
std::int32_t cmd_WriteBytes(std::int32_t bank, std::int32_t file, std::int32_t offset, std::int32_t count);
}

}  // namespace trelm
