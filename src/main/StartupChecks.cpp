/*
 * Tries out the paths from the command line before a run depends on them, and returns the first
 * problem as text.
 */
#include "main/StartupChecks.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string StartupChecks::writableDirectoryProblem(const std::string& directory) {
    std::error_code ec;
    if (fs::exists(directory, ec) && !fs::is_directory(directory, ec)) return "is a file, not a directory";
    // Not a pure test: a missing directory is created here, parents included, and stays.
    if (!fs::exists(directory, ec) && !fs::create_directories(directory, ec)) return "cannot be created (" + ec.message() + ")";
    // Making a file in a directory takes search permission as well as write permission.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) return "is not writable";
    return {};
}

std::string StartupChecks::writableFileProblem(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return "is a directory";
    fs::path parent = fs::path(path).parent_path();
    // A bare name such as "shot.png" has no parent part and means the working directory.
    if (parent.empty()) parent = ".";
    if (!fs::is_directory(parent, ec)) return "is in a directory that does not exist (" + parent.string() + ")";
    bool existed = fs::exists(path, ec);
    // An existing file is only asked for its permissions, because opening it with "wb" would empty
    // it.
    if (existed) return ::access(path.c_str(), W_OK) == 0 ? std::string() : "is not writable";
    std::FILE* probe = std::fopen(path.c_str(), "wb");
    if (!probe) return "cannot be written";
    std::fclose(probe);
    fs::remove(path, ec);
    return {};
}

std::string StartupChecks::problemWith(const ProgramOptions& options) {
    // The data directory goes first, so a screenshot path inside a directory just created passes.
    if (!options.dataDir.empty())
        if (auto problem = writableDirectoryProblem(options.dataDir); !problem.empty())
            return "--data-dir " + options.dataDir + ": " + problem;
    if (!options.screenshot.empty())
        if (auto problem = writableFileProblem(options.screenshot); !problem.empty())
            return "--screenshot " + options.screenshot + ": " + problem;
    return {};
}
