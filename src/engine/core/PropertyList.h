#pragma once

#include <string>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"

// Reads XML (and binary) property lists into values: dictionaries, arrays and texts. Integers,
// reals and dates become their decimal text, booleans "1" / "0", data its base64 text.
// Anything malformed gives null and a log line, never an exception.
class PropertyList {
public:
    static RefPtr<Ref> parse(const std::string& text);
    static RefPtr<Dictionary> dictionaryFromText(const std::string& text);
    static RefPtr<Dictionary> dictionaryFromFile(const std::string& path);
    static RefPtr<Array> arrayFromFile(const std::string& path);
};
