/*
 * Reads single members of parsed JSON, answering null, "", 0 or false where the member is absent
 * or of the wrong type. The named reads look the member up with find and then convert it; numbers
 * go through toInt64, which bounds them, except ids, which keep their digits where they can.
 * Returned pointers lead into the caller's document and must not outlive it, while texts are
 * copies.
 */
#include "engine/core/JsonMembers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/String.h"

namespace {

// The range is symmetric, so a clamped value can also be negated; limit must not be negative.
long long clamp(long long value, long long limit) { return std::clamp(value, -limit, limit); }

} // namespace

const rapidjson::Value* JsonMembers::find(const rapidjson::Value& value, const char* name) {
    if (!value.IsObject()) return nullptr;
    // The first member of that name, as FindMember gives it; most names are told apart by their
    // length and first letter without a call to compare them.
    const std::size_t length = std::strlen(name);
    for (const auto& member : value.GetObject()) {
        const char* key = member.name.GetString();
        // Equal lengths are checked first, which keeps the first letter and memcmp within both
        // names. The test for length 0 lets an empty name match an empty key.
        if (member.name.GetStringLength() == length && (length == 0 || key[0] == name[0]) &&
            std::memcmp(key, name, length) == 0)
            return &member.value;
    }
    return nullptr;
}

const rapidjson::Value* JsonMembers::object(const rapidjson::Value& value, const char* name) {
    const rapidjson::Value* member = find(value, name);
    return member && member->IsObject() ? member : nullptr;
}

const rapidjson::Value* JsonMembers::array(const rapidjson::Value& value, const char* name) {
    const rapidjson::Value* member = find(value, name);
    return member && member->IsArray() ? member : nullptr;
}

std::string JsonMembers::text(const rapidjson::Value& value, const char* name) {
    const rapidjson::Value* member = find(value, name);
    if (!member || !member->IsString()) return {};
    // Copied by length, so a NUL written as an escape inside the text does not cut it short.
    return std::string(member->GetString(), member->GetStringLength());
}

std::string JsonMembers::textOrJson(const rapidjson::Value& value, const char* name) {
    const rapidjson::Value* member = find(value, name);
    // Anything but a container is left to text(), so a number still reads as "".
    if (!member || !(member->IsObject() || member->IsArray())) return text(value, name);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The JSON is written anew without whitespace: {"a": 1} comes out as {"a":1}.
    member->Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

long long JsonMembers::toInt64(const rapidjson::Value& value) {
    if (value.IsInt64()) return clamp(value.GetInt64(), kInt64Limit);
    // Having failed IsInt64, the value is at least 2^63 and so beyond the limit.
    if (value.IsUint64()) return kInt64Limit;
    if (value.IsNumber()) {
        double d = value.GetDouble();
        if (!std::isfinite(d)) return 0;
        constexpr double limit = static_cast<double>(kInt64Limit);
        // Clamped before the cast, since casting a double outside the range of long long is
        // undefined: 1e300 gives 2^53, and -2.7 is cut to -2.
        return static_cast<long long>(std::fmax(-limit, std::fmin(limit, d)));
    }
    return 0;
}

int JsonMembers::int32(const rapidjson::Value& value, const char* name) {
    const rapidjson::Value* member = find(value, name);
    // Clamped before narrowing, so 5000000000 reads as 1000000000 and does not wrap.
    return member ? static_cast<int>(clamp(toInt64(*member), kInt32Limit)) : 0;
}

long long JsonMembers::int64(const rapidjson::Value& value, const char* name) {
    const rapidjson::Value* member = find(value, name);
    return member ? toInt64(*member) : 0;
}

bool JsonMembers::boolean(const rapidjson::Value& value, const char* name) {
    const rapidjson::Value* member = find(value, name);
    return member && member->IsTrue();
}

std::string JsonMembers::toIdText(const rapidjson::Value& value) {
    if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
    // An id is a name, never a quantity: it keeps every digit.
    if (value.IsInt64()) return std::to_string(value.GetInt64());
    // Ids from 2^63 up stay distinct here; toInt64 would turn them all into the same limit.
    if (value.IsUint64()) return std::to_string(value.GetUint64());
    // Reached by numbers held as doubles: 1e3 gives "1000" and 12.9 gives "12", within the bounds
    // of toInt64.
    if (value.IsNumber()) return std::to_string(toInt64(value));
    return {};
}

std::string JsonMembers::idText(const rapidjson::Value& value, const char* name) {
    const rapidjson::Value* member = find(value, name);
    return member ? toIdText(*member) : std::string();
}

long long JsonMembers::int64OrText(const rapidjson::Value& value, const char* name) {
    const rapidjson::Value* member = find(value, name);
    if (!member) return 0;
    // The text form gets the same bounds as the number form, and a text that is no number reads as
    // 0.
    if (member->IsString()) return clamp(String(member->GetString()).longValue(), kInt64Limit);
    return toInt64(*member);
}
