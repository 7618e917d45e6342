#pragma once

#include <string>

// UTF-8 <-> UTF-16, for hosts whose strings are UTF-16 (Java). Malformed input never fails:
// each bad sequence or lone surrogate becomes U+FFFD.
class TextEncoding {
public:
    static std::u16string utf8ToUtf16(const std::string& text);
    static std::string utf16ToUtf8(const std::u16string& text);
};
