/*
 * Builds a JSON text in memory through chained calls. Each call passes the writer's result to
 * done(), which returns the object for the next call; str() gives a whole text once every opened
 * object and array has been ended.
 */
#pragma once

#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// Writes one JSON text member by member; texts are escaped by the writer.
class JsonOut {
public:
    JsonOut() : writer_(buffer_) {}

    JsonOut& beginObject() { return done(writer_.StartObject()); }
    JsonOut& endObject() { return done(writer_.EndObject()); }
    JsonOut& beginArray(const char* name) { return key(name).done(writer_.StartArray()); }
    JsonOut& endArray() { return done(writer_.EndArray()); }
    JsonOut& beginObject(const char* name) { return key(name).beginObject(); }

    JsonOut& member(const char* name, const std::string& value) { return key(name).text(value); }
    // Without this overload a string literal would pick the bool one, since pointer to bool is a
    // standard conversion.
    JsonOut& member(const char* name, const char* value) { return key(name).text(value); }
    JsonOut& member(const char* name, long long value) { return key(name).done(writer_.Int64(value)); }
    JsonOut& member(const char* name, int value) { return key(name).done(writer_.Int(value)); }
    JsonOut& member(const char* name, bool value) { return key(name).done(writer_.Bool(value)); }
    // A member whose value is a ready JSON text (kept as it is).
    JsonOut& rawMember(const char* name, const std::string& json) {
        // The text goes in unescaped and unchecked, so it must already be one valid JSON value.
        return key(name).done(writer_.RawValue(json.data(), json.size(), rapidjson::kObjectType));
    }

    std::string str() const { return std::string(buffer_.GetString(), buffer_.GetSize()); }

private:
    JsonOut& key(const char* name) { return done(writer_.Key(name)); }
    JsonOut& text(const std::string& value) {
        // Passing the length keeps zero bytes inside a text.
        return done(writer_.String(value.data(), static_cast<rapidjson::SizeType>(value.size())));
    }
    JsonOut& done(bool) { return *this; }

    // Declared before the writer, which is constructed on it.
    rapidjson::StringBuffer buffer_;
    rapidjson::Writer<rapidjson::StringBuffer> writer_;
};
