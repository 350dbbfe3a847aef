/*
 * Builds a name table from registrations that is sorted by name and has each name once. It is
 * walked once in order, and names are found in it by binary search.
 */
#include "core/symbol_table.hpp"

#include <algorithm>

namespace trelm {

void SymbolTable::fill(const std::vector<Registration>& registrations) {
    entries_.clear();
    entries_.reserve(registrations.size());
    for (const Registration& r : registrations) entries_.emplace_back(r.name, r.value);
    // Stable, so equal names keep registration order and the last one can win.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::uintptr_t>> unique;
    unique.reserve(entries_.size());
    // Equal names sit together after the sort, and a later one overwrites the kept value: "_kxA"=1
    // then "_kxA"=2 leaves a single "_kxA" with 2.
    for (auto& e : entries_) {
        if (!unique.empty() && unique.back().first == e.first)
            unique.back().second = e.second;
        else
            unique.push_back(std::move(e));
    }
    entries_ = std::move(unique);
    cursor_ = 0;
}

void SymbolTable::clear() {
    entries_.clear();
    cursor_ = 0;
}

const char* SymbolTable::next() {
    if (cursor_ >= entries_.size()) {
        // Passing the end empties the table, so another walk needs a new fill.
        clear();
        return nullptr;
    }
    return entries_[cursor_++].first.c_str();
}

std::intptr_t SymbolTable::lookup(std::string_view name) const {
    // Binary search relies on fill having left the names sorted and unique.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                               [](const auto& e, std::string_view n) { return e.first < n; });
    if (it == entries_.end() || it->first != name) return -1;
    return static_cast<std::intptr_t>(it->second);
}

}  // namespace trelm
