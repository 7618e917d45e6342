#pragma once

#include <string>

#include "engine/core/Dictionary.h"

// Values <-> JSON: written with cJSON, read with JsonReader (within its bounds). Dictionaries
// become objects, arrays arrays, texts strings; the text is pretty-printed (line breaks, tab
// indentation). Reading turns true/false into "1"/"0" and numbers into their decimal text; null
// members are left out. Any parse failure gives null.
class JsonDictionaryConverter {
public:
    static std::string toJson(const Ref* value);
    static std::string toCompactJson(const Ref* value);
    // Any JSON value (object, array, string, number...).
    static RefPtr<Ref> parse(const std::string& json);
    // Only an object is accepted.
    static RefPtr<Dictionary> dictionaryFromJson(const std::string& json);
    // The same, but current itself when it already holds exactly what the text reads as: a record
    // loaded again unchanged keeps its dictionary instead of building an equal one.
    static RefPtr<Dictionary> dictionaryFromJson(const std::string& json, const RefPtr<Dictionary>& current);
};
