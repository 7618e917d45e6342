#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// Remembers which files passed their MD5 check, so a warm start does not read and hash the same
// unchanged sheets again. A file counts as unchanged while its size, modification time (in
// nanoseconds) and the digest it is expected to have are those it passed with; anything else is
// hashed again. Only passed checks are kept. The record is one small text file, read with bounds
// and written whole through a temporary file; a damaged or missing one only means "check again".
class VerifiedFiles {
public:
    // Hashes `path` and compares the digest with `expected`.
    using Check = std::function<bool(const std::string& path, const std::string& expected)>;

    static constexpr std::size_t kMaxRecordBytes = 1024 * 1024;
    static constexpr std::size_t kMaxEntries = 8192;

    VerifiedFiles(std::string recordPath, Check check);

    // Reads the record file; a missing one is an empty record, a damaged one is logged and
    // dropped whole.
    void load();
    // True when `path` has the digest `expected`: at once for a file unchanged since it passed,
    // else by `check`.
    bool isCorrect(const std::string& path, const std::string& expected);
    // Writes the record when it changed since load(); true when it stands on disk afterwards.
    bool save();

private:
    struct Stamp {
        std::string digest;  // upper-case hexadecimal
        std::int64_t size = -1;
        std::int64_t mtimeNs = -1;
        bool operator==(const Stamp&) const = default;
    };
    static bool stampOf(const std::string& path, Stamp& stamp);
    bool parse(const std::string& text);

    std::string recordPath_;
    Check check_;
    std::map<std::string, Stamp> stamps_;
    bool dirty_ = false;
};
