#pragma once

#include <string>
#include <vector>

// Where the benchmarks find what the build made: the programs, the resources and the asset
// server's tree (the benchmark program stands in the build folder, beside zumblo).
class BuildTree {
public:
    static std::string directory();
    // A program of the build ("zumblo", "zumblo-server").
    static std::string program(const std::string& name);
    // The served asset tree, "assets/ver1.5" (config.plist, the sheets, assets.zip).
    static std::string assetTree();
    // The search paths zumblo uses: its resources, then the asset tree.
    static std::vector<std::string> searchPaths();
    // Sets the search paths and loads the generated content (config.plist).
    static void useGeneratedContent();
};
