#pragma once

#include <string>

#include "engine/core/Dictionary.h"

// Size of the buffer a public-data field is read into: a field holds at most 99 characters.
inline constexpr int kPublicFieldBufferSize = 100;

// Copies the characters from cursor up to the next "|" into field (which has room for
// kPublicFieldBufferSize characters) and returns the position just after the "|"; null when no
// "|" comes within that many characters or before the end of the text.
const char* getValue(char* field, const char* cursor);

// The text form of the public dictionary: "AD|" then version, KI, WW, WT, WG, WH, WC, WP and the
// status message, each followed by "|", with no escaping. A field holds at most 99 characters and
// the status message starts within 100 characters of the beginning.
class PublicDataString {
public:
    // The longest status message the string can carry, in bytes.
    static constexpr std::size_t kMaxStatusMessageBytes = kPublicFieldBufferSize - 1;
    // The longest version the writer keeps: with the seven numbered fields at their widest
    // ("-2147483648"), the status message still starts within the reader's 100 characters.
    static constexpr std::size_t kMaxVersionBytes = 12;

    // A new public dictionary, or null when the text is not a public data string. A colour field
    // reading as 0 takes defaultColorIndex.
    static RefPtr<Dictionary> parse(const std::string& text, int defaultColorIndex);
    // The same, but current itself when it already holds exactly what the text reads as: a
    // profile loaded again unchanged keeps its dictionary instead of building an equal one.
    static RefPtr<Dictionary> parse(const std::string& text, int defaultColorIndex, const RefPtr<Dictionary>& current);
    // Always a string parse accepts: KI, WW, WT, WG, WH, WC and WP are written as the integers
    // they read as, the version without "|" and at most kMaxVersionBytes, the status message as
    // storableStatusMessage keeps it.
    static std::string format(const Dictionary* publicDic);
    static std::string storableVersion(const std::string& text);
    // The part of a status message that survives the text form: up to the first "|" (or NUL),
    // at most kMaxStatusMessageBytes, never cutting a UTF-8 character in half.
    static std::string storableStatusMessage(const std::string& text);
};
