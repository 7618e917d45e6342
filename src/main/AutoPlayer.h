#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

class BoardLayer;
class MenuItem;
class PlayLayer;

// A bot that plays as a player would. On the screens around the games it presses the buttons a
// player presses to get to the next game (found by their pictures in the running scene, see
// ScreenButtons), each once it has stood still a moment. In a game it reads the board as it is
// shown (the pieces' kinds, their items, the king), waits until nothing moves, picks the tap or
// drag that makes the most matches (or touches an item). One finger moves through the real touch
// path with a person's timing, so it never triggers the board's mashing rules. Its own choices
// come from its seed; with frames of fixed length the whole run repeats.
class AutoPlayer {
public:
    static constexpr int kFinger = 1;  // touch id (0 is the mouse)

    // One possible move: a tap (to == from) spins the piece, touches an item; a drag slides the
    // piece along its row or column to `to`.
    struct Move {
        int column = 0, row = 0;
        int toColumn = 0, toRow = 0;
        int gain = 0;  // matching joints the move makes (items count high)
        bool isTap() const { return column == toColumn && row == toRow; }
        bool operator==(const Move&) const = default;
    };
    // The board as the bot sees it, [row][column].
    struct Piece {
        int left = -1, right = -1;
        int item = 0;
        bool king = false;
    };
    using Grid = std::vector<std::vector<Piece>>;

    enum class Phase { Began, Moved, Ended };
    // Where the finger's touches go. By default straight into the engine's touch dispatcher; a
    // host that feeds touches itself (the JNI host) takes them and sends them back its own way.
    using Finger = std::function<void(Phase phase, Vec2 point)>;

    explicit AutoPlayer(std::uint32_t seed);
    void setFinger(Finger finger) { finger_ = std::move(finger); }

    // Before each frame of dt seconds: looks at the running game and moves the finger.
    void beforeFrame(float dt);
    int movesMade() const { return movesMade_; }
    int itemsTouched() const { return itemsTouched_; }
    int buttonsPressed() const { return buttonsPressed_; }

    // The buttons pressed, the first shown first: a dialog's before the screen's under it. Offers
    // to pay are declined (no, x), panels closed, the terms ticked before the login, and every
    // start pressed.
    static const std::vector<std::string>& buttonsToPress();
    // The board the home screen shows when the start finds no hearts. The bot closes it and waits
    // for a heart (they come back with time), trying the start again every kHeartWaitSeconds.
    static constexpr const char* kNoHeartsBoard = "lack_of_strawberry_notice_board.png";
    static constexpr const char* kStartButton = "main_start_button";
    static constexpr float kHeartWaitSeconds = 60;

    // The best moves on a grid, best first (ties in the order they were found).
    static std::vector<Move> rankMoves(const Grid& grid);
    // The grid after a move (a tap spins the piece; a drag shifts the pieces it passes).
    static Grid afterMove(const Grid& grid, const Move& move);
    // Matching joints in the grid that touch a cell the move changed.
    static int jointsMade(const Grid& grid, const Move& move);
    static Grid readBoard(const BoardLayer& board);

private:
    struct Step {
        float at = 0;  // seconds of the bot's time
        Phase phase = Phase::Began;
        Vec2 point;
    };

    static PlayLayer* runningGame();
    // Presses the first of buttonsToPress() on the screen once it has stood still for a person's
    // reading time; true while such a button is shown (no board moves then).
    bool pressScreenButton();
    // Queues a tap of a person's length at the point.
    void tap(Vec2 point);
    // The board is ready for a move: playing, not paused, nothing moving, spinning or held.
    static bool boardAtRest(const BoardLayer& board);
    std::optional<Move> chooseMove(const BoardLayer& board);
    // In the tutorial: the move its step asks for, a touch anywhere at a step that waits for one,
    // nothing while the lesson's script is busy.
    static std::optional<Move> lessonMove(const BoardLayer& board);
    void plan(const Move& move, const BoardLayer& board);
    static bool isItemTouch(const Move& move, const BoardLayer& board);
    void runDueSteps();
    static Vec2 cellPoint(const BoardLayer& board, int column, int row);
    float randomBetween(float low, float high);

    Finger finger_;
    std::mt19937 random_;
    std::deque<Step> steps_;
    float time_ = 0;
    float quietSince_ = -1;  // when the board was first seen at rest, -1 while it is not
    float thinkFor_ = 0;     // this move's reaction time
    bool lastMissed_ = false;
    const MenuItem* waitingButton_ = nullptr;  // the button seen last (compared, never used)
    Vec2 waitingAt_;
    float waitingSince_ = 0;
    float readFor_ = 0;
    float heartsAwaitedSince_ = -1;  // when the start last found no hearts; -1: it found some
    int movesMade_ = 0;
    int itemsTouched_ = 0;
    int buttonsPressed_ = 0;
};
