#pragma once

#include <cstddef>
#include <string>

// The rules for a text the service keeps (nicknames, profile texts, messages). Both stores must
// take the same texts: PostgreSQL refuses a NUL or malformed UTF-8 where SQLite would keep and
// later serve it, so the service decides before either sees it.
class StoredText {
public:
    // Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) without NUL.
    static bool valid(const std::string& text);
    // The text with every NUL and every byte that does not belong to a well-formed character
    // left out, then cut to at most maxBytes before a character that would not fit whole.
    static std::string repaired(const std::string& text, std::size_t maxBytes);
};
