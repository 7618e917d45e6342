#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The zumblo program's options.
struct ProgramOptions {
    bool headless = false;        // null backend: no window, no sound device
    int windowWidth = 640;        // window size in points (the director's window size)
    int windowHeight = 960;
    std::string dataDir;          // writable directory; empty = the default
    bool fast = false;            // frames as fast as possible, dt fixed at 1/60 s
    std::optional<double> quitAfter;  // seconds of game time
    std::string screenshot;       // PNG written from the last frame (window only)
    bool demo = false;            // the engine demo instead of the game
    std::string serverUrl;        // a zumblo-server to use; empty = the game service in this process
    std::string serverCa;         // PEM certificates trusted for https servers besides the system's
    std::string storeFailure;     // the sandbox store's failure setting (see --help)
    bool miniPlay = false;        // straight into a guest game
    bool autoplay = false;        // the bot plays (through the touch path)
    bool tutorial = false;        // straight into the tutorial's lesson
    std::optional<std::uint32_t> seed;  // the game's random draws start here: a replayable game
    std::string replayFile;       // a kept game to play again instead of the game
    std::string checkReplayFile;  // a replay to check headless, board only ("-": standard input)
    bool verbose = false;         // the debug lines too (every bridge text)
};

// Parses and explains the command line. Parsing never exits the process; the caller acts on
// the outcome.
class CommandLine {
public:
    enum class Outcome { Run, Help, Version, Error };
    struct Result {
        Outcome outcome = Outcome::Run;
        ProgramOptions options;
        std::string error;  // one line, for Outcome::Error
    };

    // Arguments without the program name. Options take their value as the next argument or
    // after "=" (--window=480x720).
    static Result parse(const std::vector<std::string>& arguments);
    static std::string helpText();

    static constexpr int kMinWindowSide = 64;
    static constexpr int kMaxWindowSide = 8192;
};
