/*
 * Builds the paths of the generated trees from two build-time macros, reads files whole, parses
 * the brace notation of the sheet plists and maps frame names to sheets. The helpers assert
 * nothing themselves: a missing file comes back as an empty string or map, and text with too few
 * numbers as false, so the calling test decides what counts as a failure.
 */
#pragma once

// Reading the generated asset trees (build/assets, build/res) for the asset tests.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/assetgen/Manifest.h"
#include "engine/core/Dictionary.h"
#include "engine/core/PropertyList.h"
#include "engine/core/String.h"
#include "ui/Common.h"

namespace asset_tree {

inline std::string binaryDir() { return ZUMBLO_BINARY_DIR; }
inline std::string serverDir() { return binaryDir() + "/assets/assets/ver1.5/"; }
inline std::string eventDir() { return binaryDir() + "/assets/event/ver1.2/"; }
inline std::string profileDir() { return binaryDir() + "/assets/profile/"; }
inline std::string resDir() { return binaryDir() + "/res/"; }
inline std::string manifestPath() { return std::string(ZUMBLO_SOURCE_DIR) + "/assets/manifest.txt"; }

// A file that cannot be opened gives an empty string, just like an empty file. Binary mode keeps
// the bytes exact for checksums and header checks.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}


struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// "{{2,3},{40,50}}" gives x 2, y 3, w 40, h 50. On false, r may already hold the numbers read
// before the mismatch.
inline bool parseRect(const std::string& text, PixelRect& r) {
    return std::sscanf(text.c_str(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w, &r.h) == 4;
}

inline bool parsePair(const std::string& text, int& a, int& b) {
    return std::sscanf(text.c_str(), "{%d,%d}", &a, &b) == 2;
}

// Every frame name of every sheet listed in the content file, with its sheet stem.
inline std::map<std::string, std::string> allFrames() {
    std::map<std::string, std::string> frames;
    auto config = PropertyList::dictionaryFromFile(serverDir() + "config.plist");
    if (!config || !config->arrayForKey("assets")) return frames;
    for (const auto& item : *config->arrayForKey("assets")) {
        auto* entry = dynamic_cast<Dictionary*>(item.get());
        if (!entry) continue;
        const std::string stem = entry->textForKey("name");
        auto sheet = PropertyList::dictionaryFromFile(serverDir() + stem + ".plist");
        if (!sheet || !sheet->dictionaryForKey("frames")) continue;
        // A name present in two sheets keeps the stem of the later one.
        for (const auto& key : sheet->dictionaryForKey("frames")->allKeys()) frames[key] = stem;
    }
    return frames;
}

}  // namespace asset_tree
