/*
 * Splits at the first "=", so "--a=b=c" gives "--a" and "b=c"; "-a=b" stays whole.
 */
#include "engine/platform/CommandLineArgument.h"

CommandLineArgument CommandLineArgument::split(const std::string& argument) {
    auto eq = argument.find('=');
    if (argument.rfind("--", 0) != 0 || eq == std::string::npos) return {argument, {}, false};
    return {argument.substr(0, eq), argument.substr(eq + 1), true};
}
