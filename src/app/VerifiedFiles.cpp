/*
 * Keeps a stamp of digest, size and modification time for each path that passed its check, and
 * answers from it while the stamp still fits. load() fills the map through parse(), isCorrect()
 * compares or falls back to the given check and updates the map, and save() writes it back. A
 * dirty flag links them: a changed entry or a damaged record sets it, and without it save()
 * touches nothing. load() drops whatever is in memory, so it belongs before the first query, and
 * save() after the last.
 */
#include "app/VerifiedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Log.h"

namespace {

constexpr std::size_t kDigestLength = 32;

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Takes exactly 32 characters from 0-9 and A-F. Lower case fails, so an expected digest goes
// through upperCase() first.
bool isDigest(const std::string& text) {
    return text.size() == kDigestLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) && !std::islower(c); });
}

// A whole non-negative decimal number.
bool readNumber(const std::string& text, std::int64_t& value) {
    if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    value = std::stoll(text);
    return true;
}

} // namespace

VerifiedFiles::VerifiedFiles(std::string recordPath, Check check) : recordPath_(std::move(recordPath)), check_(std::move(check)) {}

void VerifiedFiles::load() {
    stamps_.clear();
    dirty_ = false;
    std::ifstream in(recordPath_, std::ios::binary);
    if (!in) return;  // nothing checked yet
    // One byte more than the limit is asked for, so an oversized file shows up as too long without
    // being read whole.
    std::string text(kMaxRecordBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxRecordBytes || !parse(text)) {
        Log::warning("%s is damaged; every sheet is checked again", recordPath_.c_str());
        // parse() fills the map as it goes, so a bad line halfway leaves the earlier entries
        // behind.
        stamps_.clear();
        dirty_ = true;  // replaced by a sound one
    }
}

// One line a file: "<digest> <size> <mtime ns> <path>".
bool VerifiedFiles::parse(const std::string& text) {
    if (!text.empty() && text.back() != '\n') return false;  // cut short
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // A missing space is carried forward as npos, so the one test of c covers every line with
        // too few fields. The path is all that follows the third space and may contain spaces
        // itself.
        std::size_t a = line.find(' ');
        std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        std::size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
        if (c == std::string::npos || c + 1 >= line.size()) return false;
        Stamp stamp;
        stamp.digest = line.substr(0, a);
        if (!isDigest(stamp.digest) || !readNumber(line.substr(a + 1, b - a - 1), stamp.size) ||
            !readNumber(line.substr(b + 1, c - b - 1), stamp.mtimeNs))
            return false;
        if (stamps_.size() >= kMaxEntries) return false;
        stamps_[line.substr(c + 1)] = stamp;
    }
    return true;
}

bool VerifiedFiles::stampOf(const std::string& path, Stamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    stamp.size = info.st_size;
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007.
    stamp.mtimeNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

bool VerifiedFiles::isCorrect(const std::string& path, const std::string& expected) {
    Stamp now;
    bool stamped = stampOf(path, now);
    now.digest = upperCase(expected);
    auto known = stamps_.find(path);
    if (stamped && known != stamps_.end() && known->second == now) return true;
    // Stamped before hashing: a file changed while it is read is not taken for the one checked.
    bool correct = check_(path, expected);
    // A newline in the path would split its line in the record. The entry limit holds back new
    // paths only; a known one may still be renewed.
    bool rememberable = correct && stamped && isDigest(now.digest) && path.find('\n') == std::string::npos &&
                        (known != stamps_.end() || stamps_.size() < kMaxEntries);
    if (rememberable) {
        if (known == stamps_.end() || !(known->second == now)) dirty_ = true;
        stamps_[path] = now;
    } else if (known != stamps_.end()) {
        stamps_.erase(known);
        dirty_ = true;
    }
    return correct;
}

bool VerifiedFiles::save() {
    if (!dirty_) return true;
    // The temporary file lies beside the record, so the rename stays within one directory.
    std::string temp = recordPath_ + ".part-XXXXXX";
    int fd = ::mkstemp(temp.data());
    std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0) ::close(fd);
        Log::warning("cannot write %s", recordPath_.c_str());
        return false;
    }
    bool ok = true;
    for (const auto& [path, stamp] : stamps_)
        ok = std::fprintf(out, "%s %lld %lld %s\n", stamp.digest.c_str(), static_cast<long long>(stamp.size),
                          static_cast<long long>(stamp.mtimeNs), path.c_str()) > 0 && ok;
    // fclose() writes out what is still buffered, so a full disk may show only here. It stands
    // first so that the file is closed after a failed write too.
    ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, recordPath_, ec);
    if (!ok || ec) {
        Log::warning("cannot write %s", recordPath_.c_str());
        std::filesystem::remove(temp, ec);
        return false;
    }
    dirty_ = false;
    return true;
}
