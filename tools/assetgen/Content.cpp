/*
 * Builds plist trees from plain text and computes digests. Content tables become one dictionary
 * that maps each table name to an array of row dictionaries, and the sheet list is added to such a
 * dictionary afterwards. Bad rows are reported and skipped while parsing goes on, so a caller has
 * to look at the error list as well as the result.
 */
#include "Content.h"

#include <openssl/evp.h>

#include <cstdio>
#include <sstream>

namespace {

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Blank lines are kept as empty strings, but a final newline adds no entry: "a", a blank line and
// "b" give three.
PlistPtr lines(const std::string& text) {
    auto array = PlistNode::array();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) array->push(PlistNode::string(line));
    return array;
}

}  // namespace

PlistPtr parseContentTables(const std::string& text, std::vector<std::string>& errors) {
    auto root = PlistNode::dict();
    std::istringstream in(text);
    std::string line, table;
    std::vector<std::string> header;
    PlistPtr array;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto w = words(line);
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0].front() == '[' && w[0].back() == ']') {
            table = w[0].substr(1, w[0].size() - 2);
            array = PlistNode::array();
            // The dictionary and the local pointer share this array, so rows pushed later show up
            // under root. A repeated table name replaces the earlier rows.
            root->set(table, array);
            header.clear();
            continue;
        }
        if (!array) {
            errors.push_back("content line " + std::to_string(number) + ": row before any [table]");
            continue;
        }
        // The first row after a table name supplies the keys, and the column count for the rows
        // below it.
        if (header.empty()) {
            header = w;
            continue;
        }
        if (w.size() != header.size()) {
            errors.push_back("content line " + std::to_string(number) + ": " + std::to_string(w.size()) +
                             " values for " + std::to_string(header.size()) + " columns");
            continue;
        }
        auto entry = PlistNode::dict();
        for (size_t i = 0; i < w.size(); ++i) {
            if (w[i] == "-") continue;
            // Splitting at whitespace never yields an empty word, so empty text needs this written
            // form.
            const std::string value = w[i] == "\"\"" ? "" : w[i];
            std::string key = header[i];
            // Column "tags[]" with value "a,b" gives key "tags" with two strings; empty text gives
            // an empty array. A header of just "[]" stays an ordinary key.
            if (key.size() > 2 && key.compare(key.size() - 2, 2, "[]") == 0) {
                key.resize(key.size() - 2);
                auto items = PlistNode::array();
                std::stringstream parts(value);
                std::string item;
                while (std::getline(parts, item, ',')) items->push(PlistNode::string(item));
                entry->set(key, items);
            } else {
                entry->set(key, value);
            }
        }
        array->push(entry);
    }
    return root;
}

void addAssetList(PlistNode& content, const std::vector<SheetDigest>& sheets) {
    auto assets = PlistNode::array();
    for (const auto& s : sheets) {
        auto entry = PlistNode::dict();
        entry->set("name", s.name);
        entry->set("plist", s.plistMd5);
        entry->set("pvr", s.pvrMd5);
        assets->push(entry);
    }
    // Replaces an "assets" entry that is already there, including a table of that name.
    content.set("assets", assets);
}

PlistPtr agreeDictionary(const std::string& serviceText, const std::string& informationText) {
    auto root = PlistNode::dict();
    root->set("service", lines(serviceText));
    root->set("information", lines(informationText));
    return root;
}

PlistPtr defaultStatus() {
    auto root = PlistNode::dict();
    root->set("fFxMute", "0");
    root->set("fBgmMute", "0");
    return root;
}

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    std::string out;
    // Two digits and the terminating zero. The padding matters: byte 10 must become "0A", or the
    // result would not always have 32 characters.
    char buf[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", digest[i]);
        out += buf;
    }
    return out;
}
