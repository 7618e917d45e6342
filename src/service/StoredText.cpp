#include "service/StoredText.h"

#include <algorithm>

namespace {

// The length of the well-formed character starting at i, or 0 when the bytes there are not one
// (a NUL counts as not one).
std::size_t characterAt(const std::string& text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead == 0) return 0;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;        // overlong
        else if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;        // overlong
        else if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return length;
}

} // namespace

bool StoredText::valid(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = characterAt(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string StoredText::repaired(const std::string& text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = characterAt(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (out.size() + length > maxBytes) break;
        out.append(text, i, length);
        i += length;
    }
    return out;
}
