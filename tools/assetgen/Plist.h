#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A small property-list value tree and its XML writer. Dictionaries keep their insertion order,
// because the game reads some tables by position and humans read them top to bottom.
struct PlistNode {
    enum class Kind { String, Integer, Real, Bool, Array, Dict };
    Kind kind = Kind::String;
    std::string text;  // String, Integer (decimal), Real (decimal), Bool ("1"/"0")
    std::vector<std::shared_ptr<PlistNode>> items;                           // Array
    std::vector<std::pair<std::string, std::shared_ptr<PlistNode>>> entries;  // Dict

    static std::shared_ptr<PlistNode> string(std::string value);
    static std::shared_ptr<PlistNode> integer(long long value);
    static std::shared_ptr<PlistNode> boolean(bool value);
    static std::shared_ptr<PlistNode> array();
    static std::shared_ptr<PlistNode> dict();

    PlistNode& set(const std::string& key, std::shared_ptr<PlistNode> value);
    PlistNode& set(const std::string& key, const std::string& value);
    PlistNode& push(std::shared_ptr<PlistNode> value);
};

using PlistPtr = std::shared_ptr<PlistNode>;

std::string xmlEscape(const std::string& text);
std::string plistToXml(const PlistNode& root);
