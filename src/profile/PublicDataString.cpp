/*
 * Converts the public dictionary to and from its "|"-separated text. parse walks the text with
 * getValue, one field per step, and gives up at the first field that breaks a limit. format first
 * reduces each value to something parse can read back, so a round trip may shorten the version or
 * status message and turns the numbered fields into plain integers. Field order is written down
 * twice, in parse's switch and in format's list, and both must change together.
 */
#include "profile/PublicDataString.h"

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

RefPtr<Dictionary> PublicDataString::parse(const std::string& text, int defaultColorIndex) {
    auto result = Dictionary::create();
    auto worn = Dictionary::create();
    auto carried = Dictionary::create();
    result->setObject(worn, "AD");
    result->setObject(carried, "PD");

    const char* start = text.c_str();
    // start moves past an opening quote too, so the offset limit below is counted from the magic
    // word.
    if (*start == '"') ++start;
    const char* cursor = start;
    char field[kPublicFieldBufferSize];
    for (int k = 0; k < kFieldCount; ++k) {
        // The offset is tested before each field is read, and exactly 100 passes. The widest text
        // format writes reaches it: 3 for "AD|", 13 for the version and 7 * 12 = 84 for the
        // integers put the status message at 100.
        if (cursor - start > kMaxFieldsStart) return nullptr;
        const char* next = getValue(field, cursor);
        // The last field needs its closing "|" as well; whatever follows that one is not looked
        // at.
        if (!next) {
            Log::info("rp error : %s", cursor);
            return nullptr;
        }
        cursor = next;
        switch (k) {
        case 0:
            if (std::strcmp(field, kMagic) != 0) {
                Log::info("Magic Data is not correct = %s", field);
                return nullptr;
            }
            break;
        case 1: result->setText("version", field); break;
        case 2: result->setText("KI", field); break;
        case 3: worn->setText("WW", field); break;
        case 4: worn->setText("WT", field); break;
        case 5: worn->setText("WG", field); break;
        case 6: worn->setText("WH", field); break;
        case 7:
            if (String(field).intValue() == 0) worn->setInt("WC", defaultColorIndex);
            else worn->setText("WC", field);
            break;
        case 8: carried->setText("WP", field); break;
        case 9: result->setText("st_msg", field); break;
        }
    }
    return result;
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
