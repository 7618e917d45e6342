#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "board/BoardRules.h"

// Where the hint markers point: a move that would make a match on the board as it stands. The
// search reads kinds only, so it is tested without a board.
namespace HintSearch {

using Grid = std::array<std::array<BoardRules::PieceView, BoardRules::kColumns>, BoardRules::kRows>;  // [row][column]
using Pair = std::pair<BoardRules::Cell, BoardRules::Cell>;

enum class Kind { None, Tap, Drag, TapDrag };
struct Hint {
    Kind kind = Kind::None;
    BoardRules::Cell first;   // the piece to spin (Tap, TapDrag) or to drag (Drag)
    BoardRules::Cell second;  // the piece it would meet (Drag, TapDrag)
};

// More pairs than this end a collection.
constexpr std::size_t kMaxPairs = 10;

// Pieces whose spin would match a row neighbour. Never the king: tapping it spins nothing.
std::vector<BoardRules::Cell> tapCandidates(const Grid& grid);
// (S, T): S's right half matches T's left half, T in S's row or in the next column.
std::vector<Pair> dragPairs(const Grid& grid);
// (S, T): spun, S would match T's left half once dragged beside it.
std::vector<Pair> tapDragPairs(const Grid& grid);
// The first kind of hint that exists, one of its moves drawn with `draw` (the board's generator).
Hint find(const Grid& grid, const std::function<int()>& draw);

// Seconds without a touch before the hint shows: 3, less with the hint item at its level.
float delay(bool hintItemOn, int level);

}  // namespace HintSearch
