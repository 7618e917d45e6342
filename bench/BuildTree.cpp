/*
 * Derives every path from the build directory compiled in as ZUMBLO_BINARY_DIR, so results don't
 * depend on the working directory.
 */
#include "BuildTree.h"

#include "engine/platform/FileUtils.h"
#include "main/Program.h"
#include "profile/ContentTables.h"

std::string BuildTree::directory() { return ZUMBLO_BINARY_DIR; }

std::string BuildTree::program(const std::string& name) { return directory() + "/" + name; }

std::string BuildTree::assetTree() { return directory() + "/assets/assets/ver1.5"; }

std::vector<std::string> BuildTree::searchPaths() { return Program::resourceDirectories(directory()); }

void BuildTree::useGeneratedContent() {
    FileUtils::getInstance().setSearchPaths(searchPaths());
    // When the file doesn't load, the tables keep whatever config they had.
    if (auto config = ContentTables::loadFile(assetTree() + "/config.plist")) ContentTables::setConfig(config);
}
