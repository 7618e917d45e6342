/*
 * Gives StartupChecks::problemWith pairs of data directory and screenshot path and compares the
 * line it returns, which is empty when both can be used. The rows work on real files in a
 * temporary directory, and what the checks leave on disk is examined after the loop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "main/StartupChecks.h"
#include "support/TempDirectory.h"

namespace {

TEST(StartupChecks, UnusableDataDirectoriesAndScreenshotPathsAreRefusedWithTheReason) {
    TempDirectory dir;
    std::ofstream(dir.file("a-file")) << "x";
    struct Case {
        std::string dataDir, screenshot, problem;  // problem: "" or a part of the line
    } cases[] = {
        {dir.file("data"), dir.file("shot.png"), ""},            // made on demand; nothing left behind
        {dir.file("a-file"), "", "--data-dir " + dir.file("a-file") + ": is a file"},
        {dir.file("a-file/data"), "", "cannot be created"},
        {"", dir.file("missing/shot.png"), "--screenshot " + dir.file("missing/shot.png") + ": is in a directory that does not exist"},
        {"", dir.path(), "is a directory"},
        {"", dir.file("a-file"), ""},  // an existing file is overwritten at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDir + " | " + c.screenshot);
        ProgramOptions options;
        options.dataDir = c.dataDir;
        options.screenshot = c.screenshot;
        std::string problem = StartupChecks::problemWith(options);
        // Rows without a problem need an exact comparison, because searching for an empty string
        // succeeds in any text.
        if (c.problem.empty()) EXPECT_EQ(problem, "");
        else EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    // The check itself creates the missing data directory, while an accepted screenshot path must
    // not leave a file.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("data")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("shot.png")));
}

} // namespace
