/*
 * Formats printf-style messages and hands each finished line to one process-wide sink, or to
 * stderr when none is set. The level is checked before the formatting and again under the lock
 * when the line is written. A capture swaps in its own sink and level, then puts the earlier ones
 * back.
 */
#include "engine/platform/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// The log is written from worker threads too (asset download), so the sink is guarded. The level
// is read on every call, most of them dropped, so it is read without the lock.
struct LogState {
    std::mutex mutex;
    Log::Sink sink;
    std::atomic<LogLevel> minimum = LogLevel::Info;
};

LogState& state() {
    // Built on first use, so logging from another file's static initialiser works.
    static LogState s;
    return s;
}

const char* levelTag(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "D";
    case LogLevel::Info: return "I";
    case LogLevel::Warning: return "W";
    case LogLevel::Error: return "E";
    }
    return "?";
}

void writeFormatted(LogLevel level, const char* format, va_list args) {
    if (!Log::enabled(level)) return;
    // Measuring consumes a va_list, so it runs on a copy. "n=%d" with 12 measures 4; the second
    // pass gets 5 bytes, the last for the terminator. A formatting error (negative n) logs an
    // empty line.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
    Log::write(level, line);
}

} // namespace

// A macro because va_start must run in the variadic function itself.
#define ZUMBLO_LOG_BODY(level)         \
    va_list args;                      \
    va_start(args, format);            \
    writeFormatted(level, format, args); \
    va_end(args)

void Log::debug(const char* format, ...) { ZUMBLO_LOG_BODY(LogLevel::Debug); }
void Log::info(const char* format, ...) { ZUMBLO_LOG_BODY(LogLevel::Info); }
void Log::warning(const char* format, ...) { ZUMBLO_LOG_BODY(LogLevel::Warning); }
void Log::error(const char* format, ...) { ZUMBLO_LOG_BODY(LogLevel::Error); }

void Log::write(LogLevel level, const std::string& line) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (level < s.minimum) return;
    // The sink runs with the mutex held, so it must not call write or setSink.
    if (s.sink) {
        s.sink(level, line);
    } else {
        std::fprintf(stderr, "[%s] %s\n", levelTag(level), line.c_str());
    }
}

void Log::setMinimumLevel(LogLevel level) { state().minimum.store(level, std::memory_order_relaxed); }

LogLevel Log::minimumLevel() { return state().minimum.load(std::memory_order_relaxed); }

Log::Sink Log::setSink(Sink sink) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::swap(s.sink, sink);
    return sink;
}

LogCapture::LogCapture(LogLevel level) : previousLevel_(Log::minimumLevel()) {
    previous_ = Log::setSink([this](LogLevel, const std::string& line) { lines_.push_back(line); });
    Log::setMinimumLevel(level);
}

LogCapture::~LogCapture() {
    // Captures must end in reverse order of creation, since each sink points at its own capture.
    // Taking the lock here also waits for a line still being stored.
    Log::setSink(previous_);
    Log::setMinimumLevel(previousLevel_);
}

int LogCapture::count(const std::string& text) const {
    int n = 0;
    for (const auto& line : lines_)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}
