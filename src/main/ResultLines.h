#pragma once

#include <functional>
#include <optional>
#include <string>

// The program's result lines on standard output, one for each game:
// "result score=.. maxCombo=.. state=.. frames=.. season=.. honey=..": the game's score, best
// combo and last state and the frames run when it ended, then the player's season score and
// honey. The screen after a game (home) reloads the player's record from the service, so the line
// waits a second of game time for that; a game still on screen when the program stops gets its
// line then (its state tells how far it came).
class ResultLines {
public:
    struct Line {
        int score = 0, maxCombo = 0, state = 0;
        long frames = 0;
        long long season = 0;
        int honey = 0;
    };
    // The text of one line, with its newline.
    static std::string format(const Line& line);
    // Told of each line once it is printed.
    void setListener(std::function<void(const Line&)> listener) { listener_ = std::move(listener); }

    static constexpr long kReloadFrames = 60;

    // After each frame (`frames` run so far).
    void afterFrame(long frames);
    // When the program stops.
    void finish(long frames);

private:
    struct Game {
        int score = 0;
        int maxCombo = 0;
        int state = 0;
        long frames = 0;
    };
    static std::optional<Game> gameOnScreen(long frames);
    void print(const Game& game);

    std::optional<Game> onScreen_;  // as it stood after the last frame
    std::optional<Game> ended_;     // its line not yet printed
    long dueAt_ = 0;
    std::function<void(const Line&)> listener_;
};
