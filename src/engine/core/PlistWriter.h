#pragma once

#include <string>

class Dictionary;
class Array;

// The settings writer: an XML property list with the standard three header lines, one element
// a line, no indentation, every leaf written as <string>. Texts are XML-escaped (&, <, >) so
// that any text reads back as it was written.
class PlistWriter {
public:
    static const char* header();
    // The whole document for a root dictionary.
    static std::string document(const Dictionary* root);
    // Appends "<prefix><dict>\n" ... "<prefix></dict>\n"; the prefix is the text so far.
    static std::string appendDictionary(const Dictionary* dictionary, const std::string& text);
    static std::string appendArray(const Array* array, const std::string& text);
    static std::string escape(const std::string& text);
};
