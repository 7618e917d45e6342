#pragma once

#include <optional>

// The program's result lines on standard output, one for each game:
// "result score=.. maxCombo=.. state=.. frames=.. season=.. honey=..": the game's score, best
// combo and last state and the frames run when it ended, then the player's season score and
// honey. The screen after a game (home) reloads the player's record from the service, so the line
// waits a second of game time for that; a game still on screen when the program stops gets its
// line then (its state tells how far it came).
class ResultLines {
public:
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
    static void print(const Game& game);

    std::optional<Game> onScreen_;  // as it stood after the last frame
    std::optional<Game> ended_;     // its line not yet printed
    long dueAt_ = 0;
};
