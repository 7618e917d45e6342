/*
 * Finds one move that would make a match, trying a spin first, then a drag, then a spin followed
 * by a drag. The find function stops at the first kind that yields anything, so the later searches
 * run only when the earlier ones come back empty. Both drag searches go through collect and differ
 * in the halves they compare and in whether S's own line is skipped. Nothing is kept between
 * calls.
 */
#include "board/HintSearch.h"

namespace HintSearch {

using BoardRules::Cell;
using BoardRules::kColumns;
using BoardRules::kRows;
using BoardRules::PieceView;

namespace {

bool noItem(const PieceView& piece) { return piece.itemMode == 0; }
bool movable(const PieceView& piece) { return noItem(piece) && !piece.isKing; }

// Collects (S, T) for every movable S, with T first in columns 1..4 of S's row, then in the next
// column, where T carries no item and `matches` accepts them, until more than kMaxPairs are found.
// skipOwnLine leaves out S's own column in the row and S's own row in the next column.
std::vector<Pair> collect(const Grid& grid, bool skipOwnLine,
                          const std::function<bool(const PieceView&, const PieceView&)>& matches) {
    std::vector<Pair> pairs;
    auto consider = [&](Cell s, Cell t) {
        const PieceView& target = grid[t.row][t.column];
        if (noItem(target) && matches(grid[s.row][s.column], target)) pairs.push_back({s, t});
        // Tested after the push, so a collection that is cut short holds 11 pairs, one more than
        // kMaxPairs, taken from the first cells scanned.
        return pairs.size() > kMaxPairs;
    };
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (!movable(grid[row][column])) continue;
            const Cell s{column, row};
            // Column 0 is left out because T is met at its left half, and no piece can stand to
            // the left of column 0.
            for (int c = 1; c < kColumns; ++c)
                if (!(skipOwnLine && c == column) && consider(s, {c, row})) return pairs;
            if (column + 1 >= kColumns) continue;
            for (int r = 0; r < kRows; ++r)
                if (!(skipOwnLine && r == row) && consider(s, {column + 1, r})) return pairs;
        }
    }
    return pairs;
}

}  // namespace

std::vector<Cell> tapCandidates(const Grid& grid) {
    std::vector<Cell> cells;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column + 1 < kColumns; ++column) {
            const PieceView& p = grid[row][column];
            const PieceView& q = grid[row][column + 1];
            if (!movable(p) || !noItem(q)) continue;
            // A spin brings p's left kind to its right edge: p = (1,2) beside q = (1,3) becomes
            // (2,1), and its 1 meets q's 1.
            if (p.left == q.left) cells.push_back({column, row});
            if (p.right == q.right && !q.isKing) cells.push_back({column + 1, row});
        }
    }
    return cells;
}

std::vector<Pair> dragPairs(const Grid& grid) {
    return collect(grid, false, [](const PieceView& s, const PieceView& t) { return s.right == t.left; });
}

std::vector<Pair> tapDragPairs(const Grid& grid) {
    // S's own column has to be skipped here, since a piece's left kind equals itself.
    return collect(grid, true, [](const PieceView& s, const PieceView& t) { return s.left == t.left; });
}

Hint find(const Grid& grid, const std::function<int()>& draw) {
    // The cast before % keeps the index in range even for a negative draw; count is never 0, as
    // each caller has tested for an empty list.
    auto pick = [&](std::size_t count) { return static_cast<std::size_t>(draw()) % count; };
    if (auto cells = tapCandidates(grid); !cells.empty()) return {Kind::Tap, cells[pick(cells.size())], {}};
    if (auto pairs = dragPairs(grid); !pairs.empty()) {
        const Pair& p = pairs[pick(pairs.size())];
        return {Kind::Drag, p.first, p.second};
    }
    if (auto pairs = tapDragPairs(grid); !pairs.empty()) {
        const Pair& p = pairs[pick(pairs.size())];
        return {Kind::TapDrag, p.first, p.second};
    }
    return {};
}

float delay(bool hintItemOn, int level) {
    // Level 0 gives 3 - 0.3 = 2.7 s, level 4 gives 1.5 s.
    return hintItemOn ? 3 - static_cast<float>(level + 1) * 0.3f : 3;
}

}  // namespace HintSearch
