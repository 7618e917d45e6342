/*
 * Turns property list text into engine values with libplist. parse() first runs PropertyListScan,
 * then lets the library build its tree, and convert() copies that tree into dictionaries, arrays
 * and Strings. The scan has to come first, because convert() recurses and depends on bounded
 * nesting. The file readers add a root type check and a warning that names the path.
 */
#include "engine/core/PropertyList.h"

#include <plist/plist.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/core/PropertyListScan.h"
#include "engine/core/String.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace {

// plist_t is itself a void pointer, hence the handle on void. Freeing the root frees the whole
// tree.
struct PlistFree {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

struct CharsFree {
    void operator()(char* p) const { std::free(p); }
};
using OwnedChars = std::unique_ptr<char, CharsFree>;

std::string realText(double v) {
    char buffer[64];
    // Shortest text that reads back as the same double, with a point whatever the locale: 0.1
    // gives "0.1".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string base64(const unsigned char* data, std::size_t n) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes become four digits of six bits, and missing bytes become '='. The single byte
    // 0x4D gives v = 0x4D0000, digits 19 and 16, so "TQ==".
    for (std::size_t i = 0; i < n; i += 3) {
        unsigned v = data[i] << 16;
        if (i + 1 < n) v |= data[i + 1] << 8;
        if (i + 2 < n) v |= data[i + 2];
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < n ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < n ? digits[v & 63] : '=';
    }
    return out;
}

// The documents reaching here passed PropertyListScan: nesting is bounded and no key holds a NUL.
RefPtr<Ref> convert(plist_t node) {
    if (!node) return nullptr;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        auto dict = Dictionary::create();
        plist_dict_iter it = nullptr;
        // The iterator belongs to this function, so both ways out of the loop free it.
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &rawKey, &value);
            // Takes the key before the end test, so it is freed on each path.
            OwnedChars key(rawKey);
            // A null value marks the end of the dictionary.
            if (!value) break;
            auto converted = convert(value);
            // One refused value refuses the whole document instead of leaving a gap.
            if (!converted) {
                std::free(it);
                return nullptr;
            }
            dict->setObject(converted, key ? key.get() : "");
        }
        std::free(it);
        return dict;
    }
    case PLIST_ARRAY: {
        uint32_t n = plist_array_get_size(node);
        auto array = Array::createWithCapacity(n);
        for (uint32_t i = 0; i < n; ++i) {
            auto converted = convert(plist_array_get_item(node, i));
            if (!converted) return nullptr;
            array->addObject(converted);
        }
        return array;
    }
    case PLIST_STRING: {
        // Read through the pointer: the library's copying reader aborts on a NUL inside the text.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        if (!text) return String::create("");
        if (std::memchr(text, 0, length)) {
            Log::warning("property list: a text holds a NUL character; refused");
            return nullptr;
        }
        // Uses the reported length, not a terminator, to bound the copy.
        return String::create(std::string(text, length));
    }
    case PLIST_KEY: {
        char* raw = nullptr;
        plist_get_key_val(node, &raw);
        OwnedChars text(raw);
        return String::create(text ? text.get() : "");
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Negative integers come back in two's complement.
        return String::createWithInt(static_cast<long long>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return String::create(realText(v));
    }
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return String::create(v ? "1" : "0");
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Only whole seconds are kept; the microseconds are dropped.
        return String::createWithInt(sec);
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        OwnedChars data(raw);
        // The length is passed on because raw data may contain zero bytes.
        return String::create(data ? base64(reinterpret_cast<unsigned char*>(data.get()), length) : "");
    }
    default:
        // Other node kinds become empty text, so their key or array position is kept.
        return String::create("");
    }
}

} // namespace

RefPtr<Ref> PropertyList::parse(const std::string& text) {
    // The library takes 32-bit lengths; a larger size would be cut short by the casts below.
    if (text.empty() || text.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
    if (const char* problem = PropertyListScan::problem(text)) {
        Log::warning("property list refused: %s", problem);
        return nullptr;
    }
    plist_t root = nullptr;
    if (plist_is_binary(text.data(), static_cast<uint32_t>(text.size())))
        plist_from_bin(text.data(), static_cast<uint32_t>(text.size()), &root);
    else
        plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
    // Owns the tree from here on, also while convert() reads it.
    PlistHandle handle(root);
    if (!root) return nullptr;
    return convert(root);
}

RefPtr<Dictionary> PropertyList::dictionaryFromText(const std::string& text) {
    auto value = parse(text);
    return RefPtr<Dictionary>(refCast<Dictionary>(value.get()));
}

RefPtr<Dictionary> PropertyList::dictionaryFromFile(const std::string& path) {
    auto text = FileUtils::readText(path);
    // An unreadable file returns null without a warning from this function.
    if (!text) return nullptr;
    auto dict = dictionaryFromText(*text);
    // Also reached when the text parses but its root is not a dictionary. After a refusal by the
    // scan, this adds the path to the reason already logged.
    if (!dict) Log::warning("property list %s is not a readable dictionary", path.c_str());
    return dict;
}

RefPtr<Array> PropertyList::arrayFromFile(const std::string& path) {
    auto text = FileUtils::readText(path);
    if (!text) return nullptr;
    auto value = parse(*text);
    RefPtr<Array> array(refCast<Array>(value.get()));
    if (!array) Log::warning("property list %s is not a readable array", path.c_str());
    return array;
}
