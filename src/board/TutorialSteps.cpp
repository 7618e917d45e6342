/*
 * Holds the lesson's script as fixed tables and lookups by step number, with no state of its own.
 * A guided step pairs a cell with an expected move, from which destination and dragEndsAsExpected
 * judge the player's drag. The demonstration and matchCells tables repeat the same cells by hand,
 * so a change to one guided step has to be carried into them.
 */
#include "board/TutorialSteps.h"

#include <algorithm>
#include <array>

namespace TutorialSteps {

namespace {

constexpr std::array kTapToContinue{0, 4, 9, 14, 19, 22, 24, 29, 32, 37, 40, 45, 48, 54, 56, 58, 60, 65, 67, 69};

constexpr std::array<Guided, 8> kGuided{{
    {6, {2, 1}, Expect::Tap, 0},
    {11, {2, 1}, Expect::Tap, 0},
    {16, {1, 0}, Expect::Tap, 0},
    {26, {1, 2}, Expect::DragToColumn, 3},
    {34, {3, 1}, Expect::DragToRow, 3},
    {42, {3, 0}, Expect::Tap, 0},
    {50, {3, 0}, Expect::UseItem, 0},
    {62, {1, 1}, Expect::DragToColumn, 0},
}};

}  // namespace

bool isTapToContinue(int step) {
    return std::find(kTapToContinue.begin(), kTapToContinue.end(), step) != kTapToContinue.end();
}

std::optional<Guided> guided(int step) {
    for (const Guided& g : kGuided)
        if (g.step == step) return g;
    return std::nullopt;
}

BoardRules::Cell destination(const Guided& step) {
    switch (step.expect) {
        // Cells are written column first: step 26 starts at {1, 2} with target 3 and ends at {3,
        // 2}.
        case Expect::DragToColumn: return {step.target, step.cell.row};
        case Expect::DragToRow: return {step.cell.column, step.target};
        default: return step.cell;
    }
}

bool dragEndsAsExpected(const Guided& step, BoardRules::Cell released) {
    // The kind is tested first because destination returns the step's own cell for a tap or an
    // item, which a release on that cell would equal.
    const bool drag = step.expect == Expect::DragToColumn || step.expect == Expect::DragToRow;
    return drag && released == destination(step);
}

std::optional<Demonstration> demonstration(int step) {
    using Kind = Demonstration::Kind;
    switch (step) {
        case 6:
        case 11: return Demonstration{Kind::SpinAndTest, {2, 1}, {}};
        case 16: return Demonstration{Kind::Spin, {1, 0}, {}};
        // The three moves form a rotation: the pieces in columns 2 and 3 shift one to the left and
        // the one from column 1 takes column 3, the destination of guided step 26.
        case 26: return Demonstration{Kind::Moves, {}, {{{2, 2}, {1, 2}}, {{3, 2}, {2, 2}}, {{1, 2}, {3, 2}}}};
        case 34: return Demonstration{Kind::Moves, {}, {{{3, 2}, {3, 1}}, {{3, 3}, {3, 2}}, {{3, 1}, {3, 3}}}};
        case 42: return Demonstration{Kind::Spin, {3, 0}, {}};
        case 50: return Demonstration{Kind::UseItem, {3, 0}, {}};
        case 62: return Demonstration{Kind::Moves, {}, {{{1, 1}, {0, 1}}, {{0, 1}, {1, 1}}}};
        default: return std::nullopt;
    }
}

std::vector<BoardRules::Cell> matchCells(int step) {
    switch (step) {
        case 20: return {{1, 0}};
        // The two ends of the drag from step 26: the cell it left and the cell it reached.
        case 30: return {{1, 2}, {3, 2}};
        case 38: return {{3, 1}, {3, 2}, {3, 3}};
        case 46: return {{3, 0}};
        default: return {};
    }
}

}  // namespace TutorialSteps
