#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// When a file was last written and how long it is: a cache entry made from the file is stale
// once the stamp differs (the asset update replaces sheets while the game runs).
struct FileStamp {
    std::int64_t modified = 0;
    std::uintmax_t size = 0;

    static FileStamp of(const std::string& path) {
        std::error_code ec;
        FileStamp stamp;
        auto time = std::filesystem::last_write_time(path, ec);
        if (!ec) stamp.modified = time.time_since_epoch().count();
        auto size = std::filesystem::file_size(path, ec);
        if (!ec) stamp.size = size;
        return stamp;
    }
    bool operator==(const FileStamp&) const = default;
};
