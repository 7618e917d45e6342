/*
 * Builds an XML property list by appending to one string. document() writes the header and the
 * root, and appendValue() recurses with appendDictionary() and appendArray() for nested
 * containers. Keys and leaf texts pass through escape() before they are added.
 */
#include "engine/core/PlistWriter.h"

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/String.h"

namespace {

void appendValue(const Ref* value, std::string& text) {
    if (auto d = refCast<Dictionary>(value)) return PlistWriter::appendDictionary(d, text);
    if (auto a = refCast<Array>(value)) return PlistWriter::appendArray(a, text);
    // A null or an object of another kind is written as an empty string, because each key needs a
    // value element after it.
    auto s = refCast<String>(value);
    text += "<string>";
    text += PlistWriter::escape(s ? s->str() : std::string());
    text += "</string>\n";
}

} // namespace

const char* PlistWriter::header() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n";
}

std::string PlistWriter::document(const Dictionary* root) {
    std::string text = header();
    // A null root still produces a complete document with an empty dictionary.
    if (root) {
        appendDictionary(root, text);
    } else {
        text += "<dict>\n</dict>\n";
    }
    return text + "</plist>\n";
}

void PlistWriter::appendDictionary(const Dictionary* dictionary, std::string& text) {
    text += "<dict>\n";
    // Follows allKeys(), so the output keeps insertion order. The dictionary must not be null.
    for (const auto& key : dictionary->allKeys()) {
        text += "<key>" + escape(key) + "</key>\n";
        appendValue(dictionary->objectForKey(key), text);
    }
    text += "</dict>\n";
}

void PlistWriter::appendArray(const Array* array, std::string& text) {
    text += "<array>\n";
    for (const auto& item : *array) appendValue(item.get(), text);
    text += "</array>\n";
}

std::string PlistWriter::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so an ampersand just written is not escaped again: "a<b&c" becomes
    // "a&lt;b&amp;c".
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\0': break; // a property list cannot carry it (and its reader would refuse the file)
        default: out += c;
        }
    }
    return out;
}

// Lets a caller find out beforehand that escape() would drop characters.
bool PlistWriter::canCarry(const std::string& text) { return text.find('\0') == std::string::npos; }
