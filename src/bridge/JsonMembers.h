#pragma once

#include <string>

#include <rapidjson/fwd.h>

// Tolerant reads of members of the host's JSON answers. The service is trusted to send the
// documented forms, but a missing member or one of another type must never end the program:
// it reads as "", 0 or false.
class JsonMembers {
public:
    // The member, or null when value is not an object or has no such member.
    static const rapidjson::Value* find(const rapidjson::Value& value, const char* name);
    static const rapidjson::Value* object(const rapidjson::Value& value, const char* name);
    static const rapidjson::Value* array(const rapidjson::Value& value, const char* name);

    static std::string text(const rapidjson::Value& value, const char* name);
    // A text member, or the JSON text of an object or array member (a host that sends a JSON
    // document in place of its text form loses nothing).
    static std::string textOrJson(const rapidjson::Value& value, const char* name);
    // A 32-bit integer (a wider number keeps its low 32 bits).
    static int int32(const rapidjson::Value& value, const char* name);
    static long long int64(const rapidjson::Value& value, const char* name);
    // True only for the JSON literal true.
    static bool boolean(const rapidjson::Value& value, const char* name);
    // A user id: an integer kept as its decimal text (a text id is kept as it is).
    static std::string idText(const rapidjson::Value& value, const char* name);
    // A 64-bit time given either as a number or as a decimal text.
    static long long int64OrText(const rapidjson::Value& value, const char* name);

    static long long toInt64(const rapidjson::Value& value);
    static std::string toIdText(const rapidjson::Value& value);
};
