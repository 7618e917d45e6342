#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Files of the game. The writable directory holds what the game saves ($XDG_DATA_HOME/zumblo,
// ~/.local/share/zumblo by default, or what the command line sets); resources are found along
// an ordered list of search directories.
class FileUtils {
public:
    static FileUtils& getInstance();

    // Always ends in "/". Created on first use.
    std::string getWritablePath();
    void setWritablePath(const std::string& directory);

    void setSearchPaths(std::vector<std::string> directories);
    void addSearchPath(const std::string& directory, bool front = false);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }
    // An absolute path is returned as it is; otherwise the first search directory that holds the
    // file wins. "" when the file is nowhere.
    std::string fullPathForFilename(const std::string& name) const;
    // True for a name that stays inside the directory it is looked up in: relative, with no ".."
    // part. Names that come from content (sheet textures, picture names) must be confined.
    static bool isConfinedName(const std::string& name);

    static bool isFileExist(const std::string& path);
    static bool isDirectoryExist(const std::string& path);
    static std::optional<std::string> readText(const std::string& path);
    static std::optional<std::vector<std::uint8_t>> readData(const std::string& path);
    // Writes to a temporary file beside the target and renames it, so a crash never leaves half a
    // file. The file gets the given mode (0600 for anything holding secrets).
    static bool writeText(const std::string& path, const std::string& text, unsigned mode = 0644);
    static bool writeData(const std::string& path, const std::vector<std::uint8_t>& data, unsigned mode = 0644);
    // Creates the directory and its parents.
    static bool createDirectory(const std::string& path);
    static bool removeFile(const std::string& path);
    static bool removeDirectory(const std::string& path);

private:
    FileUtils() = default;
    std::string writablePath_;
    std::vector<std::string> searchPaths_;
};
