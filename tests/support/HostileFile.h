#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// A file of tests/data/hostile (inputs that once broke a reader), whole.
inline std::string hostileFile(const std::string& name) {
    std::ifstream in(std::string(ZUMBLO_SOURCE_DIR) + "/tests/data/hostile/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
