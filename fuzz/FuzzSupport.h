#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

// What every target does once: no log output (a line per input would drown the fuzzer's own), and
// a writable directory of its own for whatever a reader saves.
inline void quietFuzzing() {
    static bool done = [] {
        Log::setSink([](LogLevel, const std::string&) {});
        char pattern[] = "/tmp/zumblo-fuzz-XXXXXX";
        if (char* dir = mkdtemp(pattern)) FileUtils::getInstance().setWritablePath(dir);
        return true;
    }();
    (void)done;
}

inline std::string textOf(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}
