/*
 * Checks that a template declaration in the token stream is well formed and keeps nothing from it.
 * readTemplate reads the name, the opening brace, an optional GUID and then members until it
 * reaches the closing brace or a restriction, and restriction parses the bracketed tail. Member
 * names are collected only so that a later dimension can name an earlier member. The first token
 * out of place returns false, and the stream stays wherever that token was read.
 */
#include "engine3d/loaders/x_templates.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace trelm::e3d::model {

namespace {

// `[...]` or `[Name [<guid>], ...]`, after its opening bracket.
bool restriction(XTokens& t) {
    // The first token picks the form: one or more dots and then a close bracket, or a list of
    // names. An empty `[]` is refused because a close bracket is neither a dot nor a name.
    XToken tok = t.next();
    if (tok == XToken::Dot) {
        // Writers differ in how many dots they give an open template.
        while ((tok = t.next()) == XToken::Dot) {
        }
        return tok == XToken::CloseBracket;
    }
    // Each entry is a name, an optional GUID, then a close bracket (done) or a separator. A
    // separator right before the bracket, as in `[A, ]`, is refused because the next token must be
    // a name.
    for (;;) {
        if (tok != XToken::Name) return false;
        tok = t.next();
        if (tok == XToken::Guid) tok = t.next();
        if (tok == XToken::CloseBracket) return true;
        if (tok != XToken::Separator) return false;
        tok = t.next();
    }
}

}  // namespace

bool readTemplate(XTokens& t) {
    if (t.next() != XToken::Name || t.next() != XToken::Open) return false;
    XToken tok = t.next();
    if (tok == XToken::Guid) tok = t.next();
    std::vector<std::string> members;
    // On each pass tok holds a member's first token, and the loop's step reads the token after the
    // separator checked at the end of the body.
    for (;; tok = t.next()) {
        if (tok == XToken::Close) return true;
        // A restriction ends the body, so no member may follow it.
        if (tok == XToken::OpenBracket) return restriction(t) && t.next() == XToken::Close;
        if (tok != XToken::Name) return false;
        // With `array` the first name is only the keyword, so one more name (the element type) is
        // read before the member's own name.
        const bool array = t.text() == "array";
        if (array && t.next() != XToken::Name) return false;  // the element type
        if (t.next() != XToken::Name) return false;
        std::string name = t.text();
        int dimensions = 0;
        // A size is a number of any value or the name of a member declared earlier; a member can't
        // size itself because it is added only after its brackets. For example, `array FLOAT
        // v[n];` needs `n` above it.
        while ((tok = t.next()) == XToken::OpenBracket) {
            const XToken size = t.next();
            if (size == XToken::Name) {
                if (std::find(members.begin(), members.end(), t.text()) == members.end()) return false;
            } else if (size != XToken::Number) {
                return false;
            }
            if (t.next() != XToken::CloseBracket) return false;
            ++dimensions;
        }
        // An array needs at least one dimension and a plain member none, so `DWORD n[3];` and
        // `array FLOAT v;` both fail. Either separator (',' or ';' in text) ends a member.
        if (array != (dimensions > 0) || tok != XToken::Separator) return false;
        members.push_back(std::move(name));
    }
}

}  // namespace trelm::e3d::model
