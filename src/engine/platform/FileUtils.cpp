/*
 * Finds, reads, writes and removes files, reporting failure through return values. One shared
 * instance holds the writable directory and the search list, both stored with a closing slash so
 * that a name can simply be appended. Both write methods end in writeBytes, which fills a
 * temporary file and renames it over the target.
 */
#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Log.h"

namespace fs = std::filesystem;

namespace {

// An empty directory stays empty: a slash would turn it into the root.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset. The last fallback carries the user id, so
    // users do not share a directory.
    if (xdg && *xdg) return withSlash(xdg) + "zumblo/";
    const char* home = std::getenv("HOME");
    if (home && *home) return withSlash(home) + ".local/share/zumblo/";
    return "/tmp/zumblo-" + std::to_string(getuid()) + "/";
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // write may take only part of the data, so the loop moves on by what was taken; an
        // interrupted call is simply repeated.
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeBytes(const std::string& path, const char* data, std::size_t size, unsigned mode) {
    fs::path target(path);
    // A bare file name has no parent to create. If creating fails, mkstemp fails next and reports
    // it.
    if (target.has_parent_path() && !FileUtils::isDirectoryExist(target.parent_path().string()))
        FileUtils::createDirectory(target.parent_path().string());
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        Log::warning("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // mkstemp creates the file owner-only, so the wanted mode is set explicitly. fsync puts the
    // contents on disk before the rename can replace the old file.
    bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0 && writeAll(fd, data, size) && fsync(fd) == 0;
    // close stands first so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    Log::warning("cannot write %s: %s", path.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
}

} // namespace

FileUtils& FileUtils::getInstance() {
    static FileUtils instance;
    return instance;
}

std::string FileUtils::getWritablePath() {
    // The default is worked out only when no directory was set, then kept; later changes to the
    // environment have no effect.
    if (writablePath_.empty()) writablePath_ = defaultWritablePath();
    if (!isDirectoryExist(writablePath_)) createDirectory(writablePath_);
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& directory) { writablePath_ = withSlash(directory); }

void FileUtils::setSearchPaths(std::vector<std::string> directories) {
    searchPaths_.clear();
    for (auto& d : directories) searchPaths_.push_back(withSlash(std::move(d)));
}

void FileUtils::addSearchPath(const std::string& directory, bool front) {
    std::string d = withSlash(directory);
    // A directory already listed keeps its place, even when front is true. The comparison works
    // because both sides went through withSlash.
    for (const auto& existing : searchPaths_)
        if (existing == d) return;
    if (front)
        searchPaths_.insert(searchPaths_.begin(), d);
    else
        searchPaths_.push_back(d);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    if (name.front() == '/') return isFileExist(name) ? name : std::string();
    for (const auto& dir : searchPaths_) {
        std::string candidate = dir + name;
        if (isFileExist(candidate)) return candidate;
    }
    return {};
}

bool FileUtils::isConfinedName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    // Whole path parts are compared, so "a..b" passes while "a/../b" is refused, although it would
    // end up inside.
    for (const auto& part : fs::path(name))
        if (part == "..") return false;
    return true;
}

bool FileUtils::isFileExist(const std::string& path) {
    // The error code overload keeps a missing or unreadable path from throwing; it just counts as
    // absent.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool FileUtils::isDirectoryExist(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::optional<std::string> FileUtils::readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    // Only the input stream is tested: copying an empty file marks the output stream as failed,
    // yet must return "" and not nullopt.
    if (in.bad()) return std::nullopt;
    return out.str();
}

std::optional<std::vector<std::uint8_t>> FileUtils::readData(const std::string& path) {
    auto text = readText(path);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool FileUtils::writeText(const std::string& path, const std::string& text, unsigned mode) {
    return writeBytes(path, text.data(), text.size(), mode);
}

bool FileUtils::writeData(const std::string& path, const std::vector<std::uint8_t>& data, unsigned mode) {
    return writeBytes(path, reinterpret_cast<const char*>(data.data()), data.size(), mode);
}

bool FileUtils::createDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false for a directory that was already there, so existence
    // decides.
    return isDirectoryExist(path);
}

bool FileUtils::removeFile(const std::string& path) {
    std::error_code ec;
    // False also when there was nothing to remove, whereas removeDirectory returns true for a
    // missing path.
    return fs::remove(path, ec);
}

bool FileUtils::removeDirectory(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}
