/*
 * Keeps an INI file as its bytes plus offsets into them. index scans the bytes line by line into
 * Section and Key records that hold positions, not copies, and every query trims its names and
 * compares them ignoring ASCII case against those ranges. A section reaches its keys through a
 * start index and a count into keys_, which index fills in file order. Each edit rewrites bytes_
 * and then runs index again, so Key pointers and returned views stay valid only until the next
 * edit.
 */
#include "platform/compat/ini_document.hpp"

#include <unordered_set>

#include "core/text.hpp"

namespace trelm {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Names in order of first appearance, each once whatever its letter case.
struct UniqueNames {
    std::vector<std::string_view> inOrder;
    // Lower-cased copies decide whether a name is new, while inOrder keeps a view of the first
    // spelling seen.
    std::unordered_set<std::string> seen;
    void add(std::string_view name) {
        if (seen.insert(asciiLower(name)).second) inOrder.push_back(name);
    }
};

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

IniDocument::IniDocument(std::string bytes) : bytes_(std::move(bytes)) { index(); }

void IniDocument::index() {
    sections_.clear();
    keys_.clear();
    const std::string_view all = bytes_;
    const std::size_t n = all.size();
    constexpr std::size_t none = std::string_view::npos;
    std::size_t current = none;  // the section the lines belong to
    for (std::size_t pos = 0; pos < n;) {
        const std::size_t newline = all.find('\n', pos);
        const std::size_t lineEnd = newline == none ? n : newline + 1;
        std::size_t contentEnd = newline == none ? n : newline;
        // A CR just before the LF counts as part of the line ending, not the content, so replacing
        // a value in a CR LF file keeps the CR.
        if (newline != none && newline > pos && all[newline - 1] == '\r') --contentEnd;

        std::size_t b = pos;
        // The byte-order mark is skipped only on the first line, so it never becomes part of a
        // section or key name.
        if (pos == 0 && all.starts_with(kByteOrderMark)) b = kByteOrderMark.size();
        while (b < contentEnd && isBlank(all[b])) ++b;

        if (b == contentEnd || all[b] == ';') {
            // blank line or comment
        } else if (all[b] == '[') {
            // The previous section ends where this header line begins; the last section keeps an
            // end equal to the file size.
            if (current != none) sections_[current].end = pos;
            const std::string_view inside = all.substr(b + 1, contentEnd - (b + 1));
            // Without a "]" the name runs to the end of the line, so "[ Main " gives "Main".
            const std::string_view name = trim(inside.substr(0, inside.find(']')));
            const std::size_t nameBegin = static_cast<std::size_t>(name.data() - all.data());
            // afterLastKey starts right after the header line, so a key added to a section without
            // keys lands directly under its header.
            sections_.push_back({pos, n, nameBegin, nameBegin + name.size(), lineEnd, keys_.size(), 0});
            current = sections_.size() - 1;
        } else if (current != none) {
            Key k{};
            k.lineBegin = pos;
            k.lineEnd = lineEnd;
            k.contentEnd = contentEnd;
            // Searched within the line only: a file of long lines stays linear.
            const std::size_t equals = all.substr(b, contentEnd - b).find('=');
            k.hasEquals = equals != none;
            const std::size_t nameLimit = k.hasEquals ? b + equals : contentEnd;
            const std::string_view name = trim(all.substr(b, nameLimit - b));
            k.nameBegin = b;
            k.nameEnd = b + name.size();
            // Without "=", the value range is empty and sits at the content's end, which is where
            // setValue later inserts "=value".
            k.afterEquals = k.hasEquals ? nameLimit + 1 : contentEnd;
            std::string_view value = trim(all.substr(k.afterEquals, contentEnd - k.afterEquals));
            // Only one pair of matching quotes is dropped: 'x' reads as x, while a value that
            // opens with ' and closes with " is kept whole.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            k.valueBegin = static_cast<std::size_t>(value.data() - all.data());
            k.valueEnd = k.valueBegin + value.size();
            keys_.push_back(k);
            sections_[current].keyCount++;
            sections_[current].afterLastKey = lineEnd;
        }
        pos = lineEnd;
    }
}

std::string_view IniDocument::lineEnding() const {
    const std::size_t newline = bytes_.find('\n');
    if (newline == std::string::npos) return "\r\n";  // the original platform's own
    return newline > 0 && bytes_[newline - 1] == '\r' ? "\r\n" : "\n";
}

void IniDocument::replace(std::size_t begin, std::size_t end, std::string_view with) {
    bytes_.replace(begin, end - begin, with);
    // Every offset after begin shifts by the difference in length, so the whole index is rebuilt.
    index();
}

const IniDocument::Key* IniDocument::findKey(std::string_view section, std::string_view key) const {
    section = trim(section);
    key = trim(key);
    for (const Section& s : sections_) {
        // Sections of the same name are searched in file order, so the key's first occurrence
        // across all of them is returned.
        if (!equalsIgnoringCase(nameOf(s), section)) continue;
        for (std::size_t i = s.firstKey; i < s.firstKey + s.keyCount; ++i)
            if (equalsIgnoringCase(nameOf(keys_[i]), key)) return &keys_[i];
    }
    return nullptr;
}

std::optional<std::string_view> IniDocument::value(std::string_view section, std::string_view key) const {
    const Key* k = findKey(section, key);
    if (!k) return std::nullopt;
    return text(k->valueBegin, k->valueEnd);
}

bool IniDocument::hasSection(std::string_view section) const {
    section = trim(section);
    for (const Section& s : sections_)
        if (equalsIgnoringCase(nameOf(s), section)) return true;
    return false;
}

std::vector<std::string_view> IniDocument::sectionNames() const {
    UniqueNames names;
    for (const Section& s : sections_) names.add(nameOf(s));
    return std::move(names.inOrder);
}

std::vector<std::string_view> IniDocument::keyNames(std::string_view section) const {
    section = trim(section);
    UniqueNames names;
    for (const Section& s : sections_) {
        if (!equalsIgnoringCase(nameOf(s), section)) continue;
        for (std::size_t i = s.firstKey; i < s.firstKey + s.keyCount; ++i) names.add(nameOf(keys_[i]));
    }
    return std::move(names.inOrder);
}

IniDocument::Edit IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    if (hasLineBreak(section) || section.find(']') != std::string_view::npos) return Edit::Refused;
    if (hasLineBreak(key) || key.find('=') != std::string_view::npos || key.starts_with('[') ||
        key.starts_with(';'))
        return Edit::Refused;
    if (hasLineBreak(value)) return Edit::Refused;

    if (const Key* k = findKey(section, key)) {
        if (!k->hasEquals) {
            replace(k->contentEnd, k->contentEnd, "=" + std::string(value));
            return Edit::Changed;
        }
        // The blanks after "=" stay unless the new value brings its own.
        const std::string_view old = text(k->afterEquals, k->contentEnd);
        std::size_t blanks = 0;
        while (blanks < old.size() && isBlank(old[blanks])) ++blanks;
        std::string with;
        // Example: with old " 5" and value "7" the result is " 7". A value that starts with a
        // blank replaces the old blanks, and an empty value drops them.
        if (!value.empty() && !isBlank(value.front())) with = old.substr(0, blanks);
        with += value;
        if (with == old) return Edit::Unchanged;
        // k points into keys_, which replace rebuilds, so k is not used after this call.
        replace(k->afterEquals, k->contentEnd, with);
        return Edit::Changed;
    }

    const std::string_view eol = lineEnding();
    std::string lines;
    std::size_t at = bytes_.size();
    for (const Section& s : sections_) {
        if (!equalsIgnoringCase(nameOf(s), section)) continue;
        at = s.afterLastKey;
        break;
    }
    // When the new lines go at the very end and the last line has no line ending, one is added
    // first so the new text does not join that line.
    if (at == bytes_.size() && !bytes_.empty() && bytes_.back() != '\n') lines += eol;
    // A header is written only when no section of that name exists; otherwise at already points
    // inside that section.
    if (!hasSection(section)) lines.append("[").append(section).append("]").append(eol);
    lines.append(key).append("=").append(value).append(eol);
    replace(at, at, lines);
    return Edit::Changed;
}

IniDocument::Edit IniDocument::removeKey(std::string_view section, std::string_view key) {
    section = trim(section);
    key = trim(key);
    bool changed = false;
    // From the last line to the first, so the offsets of the others hold.
    for (std::size_t si = sections_.size(); si-- > 0;) {
        const Section s = sections_[si];
        if (!equalsIgnoringCase(nameOf(s), section)) continue;
        // The keys are also visited backwards, for the same reason; a single index call at the end
        // rebuilds all offsets.
        for (std::size_t i = s.firstKey + s.keyCount; i-- > s.firstKey;) {
            if (!equalsIgnoringCase(nameOf(keys_[i]), key)) continue;
            bytes_.erase(keys_[i].lineBegin, keys_[i].lineEnd - keys_[i].lineBegin);
            changed = true;
        }
    }
    if (!changed) return Edit::Unchanged;
    index();
    return Edit::Changed;
}

IniDocument::Edit IniDocument::removeSection(std::string_view section) {
    section = trim(section);
    bool changed = false;
    for (std::size_t si = sections_.size(); si-- > 0;) {
        const Section& s = sections_[si];
        if (!equalsIgnoringCase(nameOf(s), section)) continue;
        std::size_t begin = s.headerBegin;
        // A section whose header is the first line is cut from just after the byte-order mark, so
        // the mark survives.
        if (begin == 0 && std::string_view(bytes_).starts_with(kByteOrderMark)) begin = kByteOrderMark.size();
        // s.end reaches the next header of any name, or the file's end, so blank lines and
        // comments under the section go with it.
        bytes_.erase(begin, s.end - begin);
        changed = true;
    }
    if (!changed) return Edit::Unchanged;
    index();
    return Edit::Changed;
}

}  // namespace trelm
