#pragma once

#include <string>

// A look at a property list's raw text before the property-list library parses it. The library
// recurses as deep as the document nests (parsing and freeing), expands shared objects of a binary
// list once per reference, and aborts on a text holding a NUL; a document that would make it do
// any of that is refused here instead.
class PropertyListScan {
public:
    // Containers nested deeper than this are refused.
    static constexpr int kMaxDepth = 200;
    // Values a binary list may expand to, counting every reference to a shared object.
    static constexpr long long kMaxValues = 1 << 20;

    // Null when the text may be parsed, otherwise why not.
    static const char* problem(const std::string& text);

private:
    static const char* xmlProblem(const std::string& text);
    static const char* binaryProblem(const std::string& text);
};
