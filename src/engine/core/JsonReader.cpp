#include "engine/core/JsonReader.h"

#include <cstdint>

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace {

// Builds the document from the reader's events, refusing containers beyond the depth limit.
class DepthLimitedHandler {
public:
    explicit DepthLimitedHandler(rapidjson::Document& document) : document_(document) {}
    bool Null() { return document_.Null(); }
    bool Bool(bool b) { return document_.Bool(b); }
    bool Int(int i) { return document_.Int(i); }
    bool Uint(unsigned u) { return document_.Uint(u); }
    bool Int64(std::int64_t i) { return document_.Int64(i); }
    bool Uint64(std::uint64_t u) { return document_.Uint64(u); }
    bool Double(double d) { return document_.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return document_.RawNumber(s, n, copy); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return document_.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return document_.Key(s, n, copy); }
    bool StartObject() { return ++depth_ <= JsonReader::kMaxDepth && document_.StartObject(); }
    bool EndObject(rapidjson::SizeType n) {
        --depth_;
        return document_.EndObject(n);
    }
    bool StartArray() { return ++depth_ <= JsonReader::kMaxDepth && document_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) {
        --depth_;
        return document_.EndArray(n);
    }

private:
    rapidjson::Document& document_;
    int depth_ = 0;
};

} // namespace

bool JsonReader::parse(rapidjson::Document& document, std::string_view text) {
    document.SetNull();
    if (text.size() > kMaxBytes) return false;
    bool parsed = false;
    auto events = [text, &parsed](rapidjson::Document& target) {
        rapidjson::MemoryStream stream(text.data(), text.size());
        DepthLimitedHandler handler(target);
        rapidjson::Reader reader;
        // A NUL byte reads as the end of the text: what follows it must not be dropped unseen.
        parsed = !reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler).IsError() && stream.Tell() == text.size();
        return parsed;
    };
    document.Populate(events);
    if (!parsed) document.SetNull();
    return parsed;
}

bool JsonReader::parseObject(rapidjson::Document& document, std::string_view text) {
    return parse(document, text) && document.IsObject();
}
