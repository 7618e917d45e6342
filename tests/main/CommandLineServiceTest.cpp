/*
 * Feeds CommandLine::parse a table of argument lists for --server and --store-failure, in both the
 * spaced and the = spelling. One loop compares the outcome of each row and, where the row should
 * run, the two strings stored in the options. The help text is then searched for both options.
 */
#include <gtest/gtest.h>

#include "main/CommandLine.h"

TEST(CommandLineService, ServerAndStoreFailureOptions) {
    struct Case {
        std::vector<std::string> arguments;
        CommandLine::Outcome outcome;
        std::string server;
        std::string failure;
    } cases[] = {
        {{}, CommandLine::Outcome::Run, "", ""},
        {{"--server", "http://192.168.0.10:8765/"}, CommandLine::Outcome::Run, "http://192.168.0.10:8765/", ""},
        {{"--server=https://zumblo.example/"}, CommandLine::Outcome::Run, "https://zumblo.example/", ""},
        {{"--store-failure", "-9"}, CommandLine::Outcome::Run, "", "-9"},
        {{"--store-failure=unfinished"}, CommandLine::Outcome::Run, "", "unfinished"},
        {{"--server", "192.168.0.10:8765"}, CommandLine::Outcome::Error, "", ""},
        {{"--server"}, CommandLine::Outcome::Error, "", ""},
        {{"--store-failure", "sometimes"}, CommandLine::Outcome::Error, "", ""},
    };
    for (const auto& c : cases) {
        CommandLine::Result result = CommandLine::parse(c.arguments);
        EXPECT_EQ(result.outcome, c.outcome) << (c.arguments.empty() ? "" : c.arguments[0]);
        // Only rows that parse have their options compared. The empty strings in the Error rows
        // are fillers and say nothing about what a failed parse leaves in the options.
        if (c.outcome != CommandLine::Outcome::Run) continue;
        EXPECT_EQ(result.options.serverUrl, c.server);
        EXPECT_EQ(result.options.storeFailure, c.failure);
    }
    EXPECT_NE(CommandLine::helpText().find("--server URL"), std::string::npos);
    EXPECT_NE(CommandLine::helpText().find("--store-failure"), std::string::npos);
}
