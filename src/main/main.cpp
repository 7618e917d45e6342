/*
 * Parses the arguments, refuses options that cannot work and otherwise runs the program, passing
 * on its exit code. Help and version text go to standard output with code 0, problems to standard
 * error with code 2. The options are checked before Program is built, so a refused run never
 * reaches it.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/Log.h"
#include "main/CommandLine.h"
#include "main/Program.h"
#include "main/StartupChecks.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CommandLine::Result parsed = CommandLine::parse(arguments);
    switch (parsed.outcome) {
    case CommandLine::Outcome::Help:
        std::fputs(CommandLine::helpText().c_str(), stdout);
        return 0;
    case CommandLine::Outcome::Version:
        std::printf("zumblo %s\n", ZUMBLO_VERSION);
        return 0;
    case CommandLine::Outcome::Error:
        std::fprintf(stderr, "zumblo: %s\n", parsed.error.c_str());
        return 2;
    case CommandLine::Outcome::Run: break;
    }
    if (std::string problem = StartupChecks::problemWith(parsed.options); !problem.empty()) {
        std::fprintf(stderr, "zumblo: %s\n", problem.c_str());
        return 2;
    }
    Log::setMinimumLevel(parsed.options.verbose ? LogLevel::Debug : LogLevel::Info);
    return Program(parsed.options).run();
}
