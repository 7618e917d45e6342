#pragma once

#include <cstddef>
#include <string_view>

#include <rapidjson/fwd.h>

// The one way JSON from outside is read (host answers, service requests and replies, the maker's
// routes): without recursion, so that no text can exhaust the stack, and within fixed bounds.
// The values it builds nest at most kMaxDepth deep, so code walking them recursively is safe.
class JsonReader {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kMaxBytes = 8 * 1024 * 1024;

    // Parses text into document; false (the document then holds null) for text that is not JSON,
    // is longer than kMaxBytes, nests deeper than kMaxDepth or holds a NUL byte. A leading UTF-8
    // byte order mark is skipped. The document's texts live in its own allocator. Refusals are not logged: the
    // caller knows what the text was and says so.
    static bool parse(rapidjson::Document& document, std::string_view text);
    // The same for text that has to be a JSON object.
    static bool parseObject(rapidjson::Document& document, std::string_view text);
};
