#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What checking one replay found: whether its game played to its end and ended as the file says,
// and the outcome the replay itself reaches (never the file's claim). It travels as one line of
// text, so a checker can run in a child process and its caller only reads that line:
//   "replay-check reached=1 score=.. maxCombo=.. honey=.. state=.. seed=.. frames=.. seconds=.. reason=..\n"
// (reason last, the rest of the line; "ok" when reached).
struct ReplayVerdict {
    bool reached = false;
    int score = 0;
    int maxCombo = 0;
    int honey = 0;  // the board's honey (the met mission's), before any honey event multiplies it
    int state = 0;  // the game's last play state (GameApplication::PlayState)
    std::uint32_t seed = 0;
    std::uint32_t frames = 0;
    double seconds = 0;  // the game time the replay covers
    std::string reason;

    std::string format() const;
    // The verdict line in a checker's output (other lines are skipped); nullopt when none parses.
    static std::optional<ReplayVerdict> parse(const std::string& output);
};
