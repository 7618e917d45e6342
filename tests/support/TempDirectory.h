/*
 * Makes a uniquely named directory under the system's temporary path and ties its lifetime to one
 * object.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh directory for one test, removed with everything in it afterwards.
class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zumblo-test-XXXXXX").string();
        // mkdtemp replaces the X's in the pattern's own buffer; on failure path_ stays empty and
        // the destructor removes nothing.
        if (char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~TempDirectory() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
