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

struct JsonFree {
    void operator()(cJSON* p) const { cJSON_Delete(p); }
};
using JsonHandle = std::unique_ptr<cJSON, JsonFree>;

struct CharsFree {
    void operator()(char* p) const { cJSON_free(p); }
};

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

std::string numberText(double v) {
    if (std::isfinite(v) && std::fabs(v) < 9.2e18 && v == std::floor(v)) return std::to_string(static_cast<long long>(v));
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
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
    return nullptr;
}

std::string print(const Ref* value, bool pretty) {
    JsonHandle node(toNode(value));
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
    auto value = parse(json);
    return RefPtr<Dictionary>(refCast<Dictionary>(value.get()));
}
