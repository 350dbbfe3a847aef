/*
 * Builds a table of DATA entries from C++ values and lets the runtime's read pointer be moved onto
 * it. The constructor appends one entry per int, float or text item, records each label as the
 * index of the entry that follows it, and closes the table with an end entry. restore hands
 * kxRestore a pointer into that vector, and the readData functions then pull successive values
 * through the runtime.
 */
#include "trelm/data.hpp"

#include <deque>
#include <map>
#include <stdexcept>
#include <vector>

#include "language/arrays.hpp"
#include "language/object_layout.hpp"
#include "language/runtime_string.hpp"

namespace trelm {

struct DataTable::Storage {
    // Only the constructor appends, so pointers handed to kxRestore stay valid for the table's
    // life.
    std::vector<DataEntry> entries;
    std::deque<std::string> texts;  // stable addresses for text entries
    // Maps a label name to an entry index; std::less<> lets restore look up a string_view without
    // building a string. A repeated label keeps its last position.
    std::map<std::string, std::size_t, std::less<>> labels;
};

DataTable::DataTable(std::initializer_list<Item> items) : storage_(std::make_unique<Storage>()) {
    Storage& s = *storage_;
    auto addText = [&s](std::string text) {
        s.texts.push_back(std::move(text));
        DataEntry e{kDataText, 0, {}};
        // Points into the deque element, whose address survives later push_backs, unlike a vector
        // element's.
        e.text = s.texts.back().c_str();
        s.entries.push_back(e);
    };
    for (const Item& item : items) {
        if (auto* i = std::get_if<std::int32_t>(&item)) {
            s.entries.push_back({kDataInt, 0, {.i = *i}});
        } else if (auto* f = std::get_if<float>(&item)) {
            DataEntry e{kDataFloat, 0, {}};
            e.f = *f;
            s.entries.push_back(e);
        } else if (auto* text = std::get_if<const char*>(&item)) {
            // A null C string is stored as empty text.
            addText(*text ? *text : "");
        } else if (auto* string = std::get_if<std::string>(&item)) {
            addText(*string);
        } else {
            // A label takes the index the next entry will get: after two ints it is 2, and a label
            // listed last points at the end entry.
            s.labels[std::get<DataLabel>(item).name] = s.entries.size();
        }
    }
    s.entries.push_back({kDataEnd, 0, {}});
}

DataTable::~DataTable() = default;

void DataTable::restore() const { kxRestore(storage_->entries.data()); }

void DataTable::restore(std::string_view label) const {
    auto it = storage_->labels.find(label);
    // An unknown label throws and leaves the read position where it was.
    if (it == storage_->labels.end()) throw std::out_of_range("no DATA label " + std::string(label));
    kxRestore(storage_->entries.data() + it->second);
}

std::int32_t readDataInt() { return kxReadInt(); }
float readDataFloat() { return kxReadFloat(); }
std::string readDataString() { return takeString(kxReadStr()); }

}  // namespace trelm
