// DATA tables for C++ programs, read in sequence as the language's Read does:
//
//     const trelm::DataTable levels{1, 2.5f, "Lagoon", trelm::DataLabel{"second"}, 2, 4.0f, "Crater"};
//     levels.restore();                 // Restore: the first entry
//     int number = trelm::readDataInt();
//     levels.restore("second");         // Restore to a label
//
// Reads convert between kinds as the language does ("12abc" read as an int is
// 12, 2.9 read as an int is 2) and raise "Out of data" past the last entry.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace trelm {

// Marks the position of the next entry under a name.
struct DataLabel {
    std::string name;
};

class DataTable {
public:
    using Item = std::variant<std::int32_t, float, const char*, std::string, DataLabel>;
    DataTable(std::initializer_list<Item> items);
    ~DataTable();
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;

    // Moves the one DATA pointer of the run to the first entry, or to a label
    // (an unknown label is a programming error: std::out_of_range).
    void restore() const;
    void restore(std::string_view label) const;

private:
    struct Storage;
    std::unique_ptr<Storage> storage_;
};

std::int32_t readDataInt();
float readDataFloat();
std::string readDataString();

}  // namespace trelm
