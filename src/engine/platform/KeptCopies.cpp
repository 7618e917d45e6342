/*
 * Stores a text under a name made from its hash, then trims the directory to the newest copies
 * with the same stem and extension. The file's modification time is the only record of age, so
 * keeping a known text again just renews that time.
 */
#include "engine/platform/KeptCopies.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace fs = std::filesystem;

namespace {

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // Unsigned bytes keep characters above 127 from being sign-extended into the hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

bool isCopyOf(const fs::path& file, const std::string& stem, const std::string& extension) {
    std::string name = file.filename().string();
    // The length test keeps stem and extension from overlapping and the subtraction from going
    // below zero.
    return name.size() >= stem.size() + extension.size() && name.compare(0, stem.size(), stem) == 0 &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

void removeOldest(const std::string& directory, const std::string& stem, const std::string& extension) {
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> copies;
    for (const auto& entry : fs::directory_iterator(directory, ec))
        if (entry.is_regular_file(ec) && isCopyOf(entry.path(), stem, extension))
            copies.emplace_back(entry.last_write_time(ec), entry.path());
    if (copies.size() <= static_cast<std::size_t>(KeptCopies::kKept)) return;
    std::sort(copies.begin(), copies.end());
    // With seven copies and kKept at 5, indexes 0 and 1 go, the oldest after the sort. Adding on
    // the left avoids an unsigned subtraction.
    for (std::size_t i = 0; i + KeptCopies::kKept < copies.size(); ++i) {
        if (FileUtils::removeFile(copies[i].second.string()))
            Log::info("older kept copy %s removed", copies[i].second.c_str());
    }
}

} // namespace

std::string KeptCopies::keep(const std::string& directory, const std::string& stem, const std::string& extension,
                             const std::string& text) {
    // Sixteen hex digits and the closing zero.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, fnv1a(text));
    // The parts are joined as they are, so directory must end in a slash.
    std::string path = directory + stem + hash + extension;
    std::error_code ec;
    if (FileUtils::isFileExist(path)) {
        fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    } else if (!FileUtils::writeText(path, text, 0600)) {
        Log::error("could not keep a copy in %s", path.c_str());
        return {};
    }
    removeOldest(directory, stem, extension);
    return path;
}
