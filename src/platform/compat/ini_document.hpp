// An INI file as the profile-string functions read and edit it. The document
// is its bytes plus an index of them: reading never changes a byte, and an
// edit changes only the lines it is about, so comments, blank lines, odd lines
// and each line's own ending survive every write byte for byte.
//
// What a line is (leading blanks skipped; blanks are space, tab, CR, VT, FF):
//   "[name]"      a section header; the name is what lies between "[" and the
//                 first "]" (or the line's end), without surrounding blanks
//   ";..."        a comment
//   "key=value"   inside a section: the key is the text before the first "=",
//                 the value the text after it, both without surrounding blanks;
//                 a line without "=" is a key with an empty value
//   anything else (blank lines, lines before the first section) is kept as is.
// Lines end in LF or CR LF; a UTF-8 byte-order mark before the first line is
// kept and otherwise ignored. Names match ignoring ASCII letter case. Sections
// of the same name read as one: the first occurrence of a key wins.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trelm {

class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string bytes);

    // The file's bytes: exactly what was parsed, with the edits applied.
    const std::string& bytes() const { return bytes_; }

    // The key's value without surrounding blanks and without one pair of
    // matching surrounding quotes (" or '); nullopt when there is no such key.
    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // Each name once, in file order, spelled as it first appears.
    std::vector<std::string_view> sectionNames() const;
    std::vector<std::string_view> keyNames(std::string_view section) const;

    enum class Edit {
        Changed,    // the bytes changed
        Unchanged,  // the document already said that
        Refused,    // a name or value that the file cannot hold (below)
    };
    // Replaces the value of the key's first occurrence, keeping the line's key
    // and the blanks around "="; a new key goes after the last key of the
    // section's first occurrence, a new section at the end of the file. New
    // lines end like the file's first line (CR LF for a file without any).
    // Refused: a section name with "]", a key with "=" or starting with "["
    // or ";", or any of them with a line break: written, they would read back
    // as something else.
    Edit setValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of that key in every section of that name.
    Edit removeKey(std::string_view section, std::string_view key);
    // Removes every section of that name, from its header to the next header.
    Edit removeSection(std::string_view section);

private:
    struct Key {
        std::size_t lineBegin, lineEnd;    // the whole line with its ending
        std::size_t nameBegin, nameEnd;    // the key without blanks
        std::size_t valueBegin, valueEnd;    // the value as read (trimmed, unquoted)
        std::size_t afterEquals, contentEnd;  // what a write replaces: after "=" up to the line's ending
        bool hasEquals;
    };
    struct Section {
        std::size_t headerBegin, end;  // the header line up to the next header
        std::size_t nameBegin, nameEnd;
        std::size_t afterLastKey;      // where a new key goes
        std::size_t firstKey, keyCount;  // into keys_
    };

    void index();
    std::string_view text(std::size_t begin, std::size_t end) const { return {bytes_.data() + begin, end - begin}; }
    std::string_view nameOf(const Section& s) const { return text(s.nameBegin, s.nameEnd); }
    std::string_view nameOf(const Key& k) const { return text(k.nameBegin, k.nameEnd); }
    const Key* findKey(std::string_view section, std::string_view key) const;
    std::string_view lineEnding() const;
    void replace(std::size_t begin, std::size_t end, std::string_view with);

    std::string bytes_;
    std::vector<Section> sections_;
    std::vector<Key> keys_;
};

}  // namespace trelm
