#include "engine/core/JsonReader.h"

#include <cstdint>
#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/reader.h>

namespace {

// Without recursion, in place: the texts of the values stay where the reader decoded them, in a
// copy of the text that the document's allocator owns (no string is copied twice).
constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag;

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
    // A byte order mark is no part of the JSON, but some writers put one first.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    auto* copy = static_cast<char*>(document.GetAllocator().Malloc(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    bool parsed = false;
    auto events = [text, copy, &parsed](rapidjson::Document& target) {
        rapidjson::InsituStringStream stream(copy);
        DepthLimitedHandler handler(target);
        rapidjson::Reader reader;
        // A NUL byte reads as the end of the text: what follows it must not be dropped unseen.
        parsed = !reader.Parse<kFlags>(stream, handler).IsError() && stream.Tell() == text.size();
        return parsed;
    };
    document.Populate(events);
    if (!parsed) document.SetNull();
    return parsed;
}

bool JsonReader::parseObject(rapidjson::Document& document, std::string_view text) {
    return parse(document, text) && document.IsObject();
}
