#include "profile/PublicDataString.h"

#include <array>
#include <cstring>

#include "engine/core/String.h"
#include "engine/platform/Log.h"

namespace {

constexpr const char* kMagic = "AD";
constexpr int kFieldCount = 10;
// The last field has to start within this many characters of the beginning.
constexpr long kMaxFieldsStart = 100;
// What the writer can put before the status message: "AD|", the version and seven integers of at
// most 11 characters, each with its "|".
static_assert(3 + (PublicDataString::kMaxVersionBytes + 1) + 7 * (11 + 1) <= kMaxFieldsStart);

// UTF-8 bytes after the first of a character have the top bits 10, which the mask isolates.
bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

const char* getValue(char* field, const char* cursor) {
    // The index stops at 99, so a 99-character field with its "|" at index 99 still leaves room
    // for the terminator in field[99].
    for (int i = 0; i < kPublicFieldBufferSize; ++i) {
        if (cursor[i] == '\0') break;
        if (cursor[i] == '|') {
            std::memcpy(field, cursor, static_cast<std::size_t>(i));
            field[i] = '\0';
            return cursor + i + 1;
        }
    }
    field[0] = '\0';
    return nullptr;
}

namespace {

using Fields = std::array<std::string, kFieldCount>;

// Where a field goes: the public dictionary (0) or the one under "AD" (1) or "PD" (2), under
// which key. The first field is the magic and goes nowhere.
struct Place {
    int dic;
    const char* key;
};
constexpr Place kPlaces[kFieldCount] = {{-1, nullptr}, {0, "version"}, {0, "KI"}, {1, "WW"}, {1, "WT"},
                                        {1, "WG"},     {1, "WH"},      {1, "WC"}, {2, "WP"}, {0, "st_msg"}};
// The public dictionary holds the two others first.
constexpr const char* kNested[] = {"AD", "PD"};
constexpr int kColorField = 7;

bool readFields(const std::string& text, Fields& fields) {
    const char* start = text.c_str();
    if (*start == '"') ++start;
    const char* cursor = start;
    char field[kPublicFieldBufferSize];
    for (int k = 0; k < kFieldCount; ++k) {
        if (cursor - start > kMaxFieldsStart) return false;
        const char* next = getValue(field, cursor);
        if (!next) {
            Log::info("rp error : %s", cursor);
            return false;
        }
        cursor = next;
        if (k == 0 && std::strcmp(field, kMagic) != 0) {
            Log::info("Magic Data is not correct = %s", field);
            return false;
        }
        fields[static_cast<std::size_t>(k)] = field;
    }
    return true;
}

// A colour reading as 0 is the content's default colour.
std::string valueOf(const Fields& fields, int k, int defaultColorIndex) {
    const std::string& field = fields[static_cast<std::size_t>(k)];
    if (k == kColorField && String(field).intValue() == 0) return std::to_string(defaultColorIndex);
    return field;
}

RefPtr<Dictionary> build(const Fields& fields, int defaultColorIndex) {
    auto result = Dictionary::create();
    RefPtr<Dictionary> dics[3] = {result, Dictionary::create(), Dictionary::create()};
    for (int d = 1; d < 3; ++d) result->setObject(dics[d], kNested[d - 1]);
    for (int k = 1; k < kFieldCount; ++k) dics[kPlaces[k].dic]->setText(kPlaces[k].key, valueOf(fields, k, defaultColorIndex));
    return result;
}

// Whether current is exactly what build would make of the fields: the same keys in the same
// order, the same texts.
bool holds(const Dictionary* current, const Fields& fields, int defaultColorIndex) {
    if (!current) return false;
    const Dictionary* dics[3] = {current, current->dictionaryForKey(kNested[0]), current->dictionaryForKey(kNested[1])};
    if (!dics[1] || !dics[2] || current->count() < 2) return false;
    for (int d = 1; d < 3; ++d)
        if (current->allKeys()[static_cast<std::size_t>(d - 1)] != kNested[d - 1]) return false;
    std::size_t next[3] = {2, 0, 0};
    for (int k = 1; k < kFieldCount; ++k) {
        const Place& place = kPlaces[k];
        const Dictionary* dic = dics[place.dic];
        std::size_t at = next[place.dic]++;
        if (at >= dic->count() || dic->allKeys()[at] != place.key) return false;
        const String* value = dic->stringForKey(place.key);
        if (!value || value->str() != valueOf(fields, k, defaultColorIndex)) return false;
    }
    for (int d = 0; d < 3; ++d)
        if (next[d] != dics[d]->count()) return false;
    return true;
}

} // namespace

RefPtr<Dictionary> PublicDataString::parse(const std::string& text, int defaultColorIndex) {
    return parse(text, defaultColorIndex, nullptr);
}

RefPtr<Dictionary> PublicDataString::parse(const std::string& text, int defaultColorIndex,
                                           const RefPtr<Dictionary>& current) {
    Fields fields;
    if (!readFields(text, fields)) return nullptr;
    if (holds(current.get(), fields, defaultColorIndex)) return current;
    return build(fields, defaultColorIndex);
}

std::string PublicDataString::format(const Dictionary* publicDic) {
    if (!publicDic) {
        Log::error("no public dictionary to write");
        return {};
    }
    const Dictionary* worn = publicDic->dictionaryForKey("AD");
    const Dictionary* carried = publicDic->dictionaryForKey("PD");
    // The numbered fields are read as integers, so they are written as the integers they read as:
    // whatever a field held, the string keeps within the reader's limits.
    auto number = [](const Dictionary* dic, const char* key) {
        // Without an "AD" or "PD" dictionary its numbers are written as 0, so the field count
        // stays at ten.
        return std::to_string(dic ? dic->intForKey(key) : 0);
    };
    std::string text = kMagic;
    text += '|';
    for (const std::string& value :
         {storableVersion(publicDic->textForKey("version")), number(publicDic, "KI"), number(worn, "WW"),
          number(worn, "WT"), number(worn, "WG"), number(worn, "WH"), number(worn, "WC"), number(carried, "WP"),
          storableStatusMessage(publicDic->textForKey("st_msg"))}) {
        text += value;
        text += '|';
    }
    return text;
}

std::string PublicDataString::storableVersion(const std::string& text) {
    // Separators are dropped, not treated as an end: "1|2" becomes "12".
    std::string version;
    for (char c : text)
        if (c != '|' && c != '\0' && version.size() < kMaxVersionBytes) version += c;
    return version;
}

std::string PublicDataString::storableStatusMessage(const std::string& text) {
    // The explicit length 2 keeps the NUL in the search set; built from the literal alone, the
    // string would end before it.
    std::size_t end = text.find_first_of(std::string("|\0", 2));
    if (end == std::string::npos) end = text.size();
    if (end > kMaxStatusMessageBytes) {
        // text[end] is the first byte left out. If it continues a character, end backs up to that
        // character's first byte: with a three-byte character at 97 to 99, end goes from 99 to 97
        // and the whole character is dropped.
        end = kMaxStatusMessageBytes;
        while (end > 0 && isUtf8Continuation(text[end])) --end;
    }
    return text.substr(0, end);
}
