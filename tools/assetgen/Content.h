#pragma once

#include <string>
#include <vector>

#include "Plist.h"

// The content tables, authored as whitespace-separated tables:
//
//   [KCA]
//   imageName explainName price attackPower defencePower
//   pandy     ...
//
// A header ending in "[]" makes that column an array (items joined by commas); "-" leaves a key
// out of that entry; "\"\"" is an empty text. Every value is kept as text, in column order.
PlistPtr parseContentTables(const std::string& text, std::vector<std::string>& errors);

struct SheetDigest {
    std::string name, plistMd5, pvrMd5;
};

// Appends the "assets" array (one entry per sheet) to the content dictionary.
void addAssetList(PlistNode& content, const std::vector<SheetDigest>& sheets);

// The terms file: "service" and "information" arrays of text lines.
PlistPtr agreeDictionary(const std::string& serviceText, const std::string& informationText);

// The default local settings: both sounds on.
PlistPtr defaultStatus();

std::string md5Hex(const std::string& bytes);  // upper-case hexadecimal
