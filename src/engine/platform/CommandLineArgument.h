#pragma once

#include <string>

// One argument of a command line: "--name=value" carries its value inline; otherwise an
// option that takes a value finds it in the next argument.
struct CommandLineArgument {
    std::string name;
    std::string value;
    bool inlineValue = false;

    static CommandLineArgument split(const std::string& argument);
};
