#pragma once

#include <string>
#include <vector>

#include "main/CommandLine.h"

// The zumblo program after its command line is read: sets up files, sound and the backend,
// starts the first scene and runs the frame loop until the window closes or --quit-after is due.
class Program {
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailure = 1;
    static constexpr int kExitNoDisplay = 2;

    explicit Program(ProgramOptions options) : options_(std::move(options)) {}
    int run();

    // Where the program's resources are looked for: beside the executable (build/res, and the
    // asset server's tree in build/assets).
    static std::vector<std::string> resourceDirectories(const std::string& executableDirectory);

private:
    int runHeadless();
    int runWindowed();
    void setUpFiles();

    ProgramOptions options_;
};
