/*
 * Turns engine values into JSON text and back. Writing builds a cJSON tree recursively and prints
 * it; reading lets JsonReader parse into a rapidjson document, from which fromValue builds
 * dictionaries, arrays and texts. When the caller passes a current dictionary, holds first
 * compares it with the document and new values are built only on a difference, so holds and
 * fromValue must follow the same rules and be changed together. Scalars are read as texts, so a
 * number or boolean that is read and written again comes out as a JSON string.
 */
#include "engine/core/JsonDictionaryConverter.h"

#include <cjson/cJSON.h>
#include <rapidjson/document.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/Array.h"
#include "engine/core/JsonReader.h"
#include "engine/core/String.h"

namespace {

// Deleting the root frees the whole tree, so only the root needs a handle; children belong to
// their parent once added.
struct JsonFree {
    void operator()(cJSON* p) const { cJSON_Delete(p); }
};
using JsonHandle = std::unique_ptr<cJSON, JsonFree>;

// The printed text comes from cJSON's allocator and has to go back through cJSON_free, not delete.
struct CharsFree {
    void operator()(char* p) const { cJSON_free(p); }
};

// The caller owns the returned node. Null, or a Ref of another kind, gives null, and the
// containers below leave such an entry out. The walk follows each reference to its end, so a value
// must not contain itself.
cJSON* toNode(const Ref* value) {
    if (auto d = refCast<Dictionary>(value)) {
        cJSON* object = cJSON_CreateObject();
        for (const auto& key : d->allKeys()) {
            if (cJSON* child = toNode(d->objectForKey(key))) cJSON_AddItemToObject(object, key.c_str(), child);
        }
        return object;
    }
    if (auto a = refCast<Array>(value)) {
        cJSON* array = cJSON_CreateArray();
        for (const auto& item : *a)
            if (cJSON* child = toNode(item.get())) cJSON_AddItemToArray(array, child);
        return array;
    }
    if (auto s = refCast<String>(value)) return cJSON_CreateString(s->getCString());
    return nullptr;
}

// Whole numbers are written without fraction or exponent: 3.0 gives "3", 2.5 gives "2.5". The
// bound 9.2e18 lies just under 2^63, so the cast stays in range; larger values take the shortest
// form that reads back the same, such as "1e+19".
std::string numberText(double v) {
    if (std::isfinite(v) && std::fabs(v) < 9.2e18 && v == std::floor(v)) return std::to_string(static_cast<long long>(v));
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    // to_chars writes no terminating NUL, so the end pointer sets the length.
    return std::string(buffer, result.ptr);
}

// Texts end at a NUL, as C strings do. The reader bounds the depth, so this recursion is bounded.
RefPtr<Ref> fromValue(const rapidjson::Value& value) {
    if (value.IsObject()) {
        auto d = Dictionary::create();
        for (const auto& member : value.GetObject())
            if (auto v = fromValue(member.value)) d->setObject(v, member.name.GetString());
        return d;
    }
    if (value.IsArray()) {
        auto a = Array::create();
        for (const auto& item : value.GetArray())
            if (auto v = fromValue(item)) a->addObject(v);
        return a;
    }
    if (value.IsString()) return String::create(value.GetString());
    if (value.IsTrue()) return String::create("1");
    if (value.IsFalse()) return String::create("0");
    if (value.IsNumber()) return String::create(numberText(value.GetDouble()));
    // JSON null gives no value, and the containers above skip it. A text that is just null
    // therefore parses to the same result as a failure.
    return nullptr;
}

// Whether value is what fromValue makes of json (an object with a repeated name never is).
bool holds(const Ref* value, const rapidjson::Value& json) {
    if (json.IsObject()) {
        const auto* d = refCast<Dictionary>(value);
        if (!d) return false;
        std::size_t i = 0;
        for (const auto& member : json.GetObject()) {
            // Skipped without advancing i, as fromValue drops nulls: {"a":null,"b":1} matches a
            // dictionary holding only b.
            if (member.value.IsNull()) continue;
            // Position counts as well as name: the same keys in another order are a difference,
            // because allKeys() would list them differently.
            if (i >= d->count() || d->allKeys()[i] != member.name.GetString()) return false;
            if (!holds(d->objectForKey(d->allKeys()[i]), member.value)) return false;
            ++i;
        }
        // Catches entries the dictionary has beyond those in the text.
        return i == d->count();
    }
    if (json.IsArray()) {
        const auto* a = refCast<Array>(value);
        if (!a) return false;
        std::size_t i = 0;
        for (const auto& item : json.GetArray()) {
            if (item.IsNull()) continue;
            if (i >= a->count() || !holds(a->objectAtIndex(i), item)) return false;
            ++i;
        }
        return i == a->count();
    }
    const auto* s = refCast<String>(value);
    if (!s) return false;
    if (json.IsString()) return s->str() == json.GetString();
    if (json.IsTrue()) return s->str() == "1";
    if (json.IsFalse()) return s->str() == "0";
    // Compares through the same numberText, so 1 and 1.0 both match a stored "1".
    if (json.IsNumber()) return s->str() == numberText(json.GetDouble());
    return false;
}

std::string print(const Ref* value, bool pretty) {
    JsonHandle node(toNode(value));
    // A value that has no JSON form gives an empty text.
    if (!node) return {};
    std::unique_ptr<char, CharsFree> text(pretty ? cJSON_Print(node.get()) : cJSON_PrintUnformatted(node.get()));
    return text ? std::string(text.get()) : std::string();
}

} // namespace

std::string JsonDictionaryConverter::toJson(const Ref* value) { return print(value, true); }

std::string JsonDictionaryConverter::toCompactJson(const Ref* value) { return print(value, false); }

RefPtr<Ref> JsonDictionaryConverter::parse(const std::string& json) {
    rapidjson::Document document;
    if (!JsonReader::parse(document, json)) return nullptr;
    return fromValue(document);
}

RefPtr<Dictionary> JsonDictionaryConverter::dictionaryFromJson(const std::string& json) {
    return dictionaryFromJson(json, nullptr);
}

RefPtr<Dictionary> JsonDictionaryConverter::dictionaryFromJson(const std::string& json,
                                                               const RefPtr<Dictionary>& current) {
    rapidjson::Document document;
    if (!JsonReader::parseObject(document, json)) return nullptr;
    // The very same object is returned, not a copy, so a later change to it is seen by everyone
    // holding it.
    if (current && holds(current.get(), document)) return current;
    auto value = fromValue(document);
    // An object always becomes a Dictionary, so the cast succeeds; the new RefPtr takes its
    // reference before value lets go.
    return RefPtr<Dictionary>(refCast<Dictionary>(value.get()));
}
