#pragma once

#include <string>

class Dictionary;
class Array;

// The settings writer: an XML property list with the standard three header lines, one element
// a line, no indentation, every leaf written as <string>. Texts are XML-escaped (&, <, >) so
// that any text reads back as it was written; a NUL character, which no property list can carry,
// is left out.
class PlistWriter {
public:
    static const char* header();
    // The whole document for a root dictionary.
    static std::string document(const Dictionary* root);
    // Append "<dict>\n" ... "</dict>\n" (or the array) to the text built so far.
    static void appendDictionary(const Dictionary* dictionary, std::string& text);
    static void appendArray(const Array* array, std::string& text);
    static std::string escape(const std::string& text);
    // False for a text a property list cannot carry as it is (one holding a NUL character).
    static bool canCarry(const std::string& text);
};
