#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "board/BoardRules.h"

// The lesson's steps as the board sees them: the steps at which any touch only moves the lesson
// on, and the guided steps with the one cell each accepts and the move it expects.
namespace TutorialSteps {

constexpr int kLastStep = 70;

enum class Expect { Tap, DragToColumn, DragToRow, UseItem };
struct Guided {
    int step = 0;
    BoardRules::Cell cell;
    Expect expect = Expect::Tap;
    int target = 0;  // the column or row a drag must end in
};

// Steps 0, 4, 9, ... 69: a touch anywhere adds 1 to the step.
bool isTapToContinue(int step);
// The guided step's cell and move; none at any other step.
std::optional<Guided> guided(int step);
// Where the step's move ends: its own cell for a tap or an item, the target cell for a drag.
BoardRules::Cell destination(const Guided& step);
// True when a drag released in the cell is the move the step expects.
bool dragEndsAsExpected(const Guided& step, BoardRules::Cell released);

// The move the board makes for the player when the next button is pressed at a guided step.
struct Demonstration {
    enum class Kind { Spin, SpinAndTest, Moves, UseItem } kind = Kind::Spin;
    BoardRules::Cell cell;                                             // Spin, SpinAndTest, UseItem
    std::vector<std::pair<BoardRules::Cell, BoardRules::Cell>> moves;  // Moves: from, to
};
std::optional<Demonstration> demonstration(int step);

// The cells whose match test settles the match the lesson explains at the step (none at most).
std::vector<BoardRules::Cell> matchCells(int step);

}  // namespace TutorialSteps
