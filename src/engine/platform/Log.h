#pragma once

#include <functional>
#include <string>
#include <vector>

// Debug: what a developer follows (every bridge text, per-item details); Info: what a player or
// operator needs to see a run go by; Warning and Error: something went wrong.
enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The engine's log. Lines go to a sink (stderr by default); tests capture them with LogCapture.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void write(LogLevel level, const std::string& line);

    // Lines below this level are dropped before they reach the sink (default: Info).
    static void setMinimumLevel(LogLevel level);
    static LogLevel minimumLevel();
    // Whether a line of this level would be written: callers check it before building costly text.
    static bool enabled(LogLevel level) { return level >= minimumLevel(); }
    // Replaces the sink; returns the previous one. An empty sink restores stderr.
    static Sink setSink(Sink sink);
};

// Collects every line logged while it lives from the level up (all levels by default; Info is what
// a run without --verbose writes), then restores the previous sink and level.
class LogCapture {
public:
    explicit LogCapture(LogLevel level = LogLevel::Debug);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // Number of captured lines that contain the text.
    int count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    Log::Sink previous_;
    LogLevel previousLevel_;
};
