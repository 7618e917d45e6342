#pragma once

#include <string>

#include "main/CommandLine.h"

// What the program refuses before it starts anything: a --data-dir that is a file or cannot be
// written, a --screenshot that could not be written at the end. Each problem is one line for the
// terminal; an empty text when all is well.
class StartupChecks {
public:
    static std::string problemWith(const ProgramOptions& options);

    // "" when the directory exists (or can be made) and takes a new file.
    static std::string writableDirectoryProblem(const std::string& directory);
    // "" when a file can be written at the path (the file itself is not left behind).
    static std::string writableFileProblem(const std::string& path);
};
