#pragma once

#include <string>

#include <rapidjson/fwd.h>

// Tolerant reads of members of JSON read from outside (with JsonReader). A peer is trusted to
// send the documented forms, but a missing member or one of another type must never end the
// program: it reads as "", 0 or false.
class JsonMembers {
public:
    // Numbers read from answers stay within these bounds, so that counts, times and scores can be
    // added, subtracted and compared without overflowing.
    static constexpr int kInt32Limit = 1'000'000'000;
    static constexpr long long kInt64Limit = 1LL << 53;

    // The member, or null when value is not an object or has no such member.
    static const rapidjson::Value* find(const rapidjson::Value& value, const char* name);
    static const rapidjson::Value* object(const rapidjson::Value& value, const char* name);
    static const rapidjson::Value* array(const rapidjson::Value& value, const char* name);

    static std::string text(const rapidjson::Value& value, const char* name);
    // A text member, or the JSON text of an object or array member (a host that sends a JSON
    // document in place of its text form loses nothing).
    static std::string textOrJson(const rapidjson::Value& value, const char* name);
    // An integer clamped to +-kInt32Limit (a fraction is cut toward zero).
    static int int32(const rapidjson::Value& value, const char* name);
    // An integer clamped to +-kInt64Limit.
    static long long int64(const rapidjson::Value& value, const char* name);
    // True only for the JSON literal true.
    static bool boolean(const rapidjson::Value& value, const char* name);
    // A user id: an integer kept as its decimal text (a text id is kept as it is).
    static std::string idText(const rapidjson::Value& value, const char* name);
    // A 64-bit time given either as a number or as a decimal text (clamped as int64).
    static long long int64OrText(const rapidjson::Value& value, const char* name);

    static long long toInt64(const rapidjson::Value& value);
    static std::string toIdText(const rapidjson::Value& value);
};
