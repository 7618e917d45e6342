/*
 * Settles what happens on a board whose pieces each have a left and a right kind, where two row
 * neighbours join when their touching halves are equal. Dealing and refilling choose kinds that
 * avoid such joints, and testJoints looks for them around one piece. The geometry functions
 * translate between points, node units and cells; rows count from the top while y grows upward,
 * hence the repeated kRows - 1 - row. Nothing is remembered between calls, but the order of random
 * draws decides the outcome.
 */
#include "board/BoardRules.h"

#include <algorithm>
#include <cmath>

#include "ui/Common.h"

namespace BoardRules {

const char* colorName(int kind) {
    static const char* const names[kColorCount] = {"red", "green", "blue", "yellow", "gray", "purple"};
    return kind >= 0 && kind < kColorCount ? names[kind] : "";
}

int getCount(const int* flags, int n) {
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (flags[i] == 1) ++count;
    return count;
}

// k drops only on entries equal to 1: for flags 1, 0, 1, 1 and k = 1 the result is 2. The fallback
// 0 looks like a real position, so callers check getCount first, as chooseKind does.
int getIndex(const int* flags, int k, int n) {
    for (int i = 0; i < n; ++i)
        if (flags[i] == 1 && k-- == 0) return i;
    return 0;
}

// Redraws until each half fits. With a real avoidRight, kinds must be at least 3: the right half
// may have two kinds to avoid, and the second loop ends only if a third exists.
Kinds drawAvoiding(int avoidLeft, int kinds, int avoidRight) {
    Kinds k;
    do k.left = Common::rand() % kinds;
    while (k.left == avoidLeft);
    do k.right = Common::rand() % kinds;
    while (k.right == k.left || k.right == avoidRight);
    return k;
}

Deal deal(int kingColor, int kinds) {
    Deal d;
    // The king's two draws come before those of the cells; changing that order changes the board a
    // given random sequence produces.
    int a = Common::rand();
    int b = Common::rand();
    d.kingColumn = a % kColumns;
    d.kingRow = kRows - 1 - b % kRows;
    for (int row = kRows - 1; row >= 0; --row) {
        // Starting each row at -1 lets its first cell take any left kind, since joints do not wrap
        // from one row to the next.
        int previousRight = -1;
        for (int column = 0; column < kColumns; ++column) {
            Kinds& cell = d.cells[row][column];
            if (row == d.kingRow && column == d.kingColumn) {
                cell = {kingColor, kingColor};
            } else {
                // The king's kinds are fixed, so the cell before it must avoid them on its right
                // half. The cell after it avoids them through previousRight.
                bool leftOfKing = row == d.kingRow && column + 1 == d.kingColumn;
                cell = drawAvoiding(previousRight, kinds, leftOfKing ? kingColor : -1);
            }
            previousRight = cell.right;
        }
    }
    return d;
}

namespace {

// One half's kind: uniformly among the allowed kinds, or, when every kind is ruled out, any kind
// other than `fallbackAvoid` (bounded, so a board of one kind still refills).
int chooseKind(const int* allowed, int kinds, int fallbackAvoid) {
    // Picks the n-th allowed kind in one draw, so no redraws are needed while anything is allowed.
    int count = getCount(allowed, kinds);
    if (count > 0) return getIndex(allowed, Common::rand() % count, kinds);
    int kind = Common::rand() % kinds;
    for (int redraw = 0; redraw < 100 && kind == fallbackAvoid; ++redraw) kind = Common::rand() % kinds;
    return kind;
}

// The range check keeps kinds such as -1 from writing outside the array.
void forbid(int* allowed, int kinds, int kind) {
    if (kind >= 0 && kind < kinds) allowed[kind] = 0;
}

}  // namespace

Kinds refillKinds(int column, const std::array<int, kRows>& leftNeighbour,
                  const std::array<int, kRows>& rightNeighbour, int kinds) {
    kinds = kinds < 1 ? 1 : kinds > kColorCount ? kColorCount : kinds;
    // Leaves the right half a choice: it avoids the left kind plus at most kinds - 2 neighbours,
    // so one kind remains. With 4 kinds the top two rows are checked and at most three kinds are
    // ruled out. Only with a single kind does the right half reach the fallback in chooseKind.
    const int rowsChecked = kinds <= 6 ? kinds - 2 : 4;
    int allowed[kColorCount];
    Kinds k;

    for (int i = 0; i < kinds; ++i) allowed[i] = 1;
    if (column > 0)
        for (int r = 0; r < rowsChecked && r < kRows; ++r) forbid(allowed, kinds, leftNeighbour[r]);
    k.left = chooseKind(allowed, kinds, column > 0 ? leftNeighbour[0] : -1);

    for (int i = 0; i < kinds; ++i) allowed[i] = 1;
    // Ruling out the left kind keeps the two halves different whenever there are at least two
    // kinds.
    forbid(allowed, kinds, k.left);
    if (column < kColumns - 1)
        for (int r = 0; r < rowsChecked && r < kRows; ++r) forbid(allowed, kinds, rightNeighbour[r]);
    k.right = chooseKind(allowed, kinds, column < kColumns - 1 ? rightNeighbour[0] : -1);
    return k;
}

int Match::count() const {
    int pieces = triple() ? 3 : any() ? 2 : 0;
    return kingInvolved ? -pieces : pieces;
}

namespace {
// Neighbours that carry an item, move, are held or spin never match.
bool canMatch(const PieceView* neighbour) {
    return neighbour && neighbour->itemMode == 0 && neighbour->moveDir == 0;
}
}  // namespace

// Only the neighbours are screened for items and movement; the piece's own itemMode and moveDir
// are not read, so that check belongs to the caller. A king next to the piece counts only if its
// own joint matched.
Match testJoints(const PieceView& piece, const PieceView* left, const PieceView* right) {
    Match m;
    m.leftJoint = canMatch(left) && left->right == piece.left;
    m.rightJoint = canMatch(right) && right->left == piece.right;
    m.kingInvolved = (m.any() && piece.isKing) || (m.leftJoint && left->isKing) || (m.rightJoint && right->isKing);
    return m;
}

bool isInBoard(float x, float y) { return x >= 0 && x < 280 && y >= 0 && y < 312; }

// 448 and 520 are the origins of the last column (4 x 112) and of the top row (5 x 104), so this
// bounds piece positions, not the board's full area.
bool isInInterBoard(float x, float y) { return x >= 0 && x < 448 && y >= 0 && y < 520; }

bool isInInterBoardX(float x) { return x >= 0 && x <= 448; }

bool isInInterBoardY(float y) { return y >= 0 && y <= 520; }

void pullOntoBoard(float& x, float& y) {
    if (x > -10 && x < 0) x = 0;
    // 279.9 rather than 280, because isInBoard excludes 280 and touchCell would turn it into
    // column 5.
    if (x > 280 && x < 290) x = 279.9f;
    if (y > -10 && y < 0) y = 0;
    if (y > 312 && y < 322) y = 311.9f;
}

// Expects a point inside the board. For example (130, 60) gives column 2 and row 5 - 1 = 4.
Cell touchCell(float x, float y) {
    return {static_cast<int>(x / kCellWidth), kRows - 1 - static_cast<int>(y / kCellHeight)};
}

float cellX(int column) { return kCellWidth * static_cast<float>(column); }

float cellY(int row) { return kCellHeight * static_cast<float>(kRows - 1 - row); }

std::vector<int> passedColumns(float x, int currentColumn) {
    std::vector<int> passed;
    float e = kCellWidthUnits * static_cast<float>(currentColumn);
    int f = static_cast<int>(std::fabs(x - e));
    if (f <= 56) return passed;
    // Rounds to the nearest cell, so a neighbour counts as passed once the piece is more than half
    // a cell over. From column 0, x = 300 gives (300 + 56) / 112 = 3 steps: columns 1, 2 and 3.
    int steps = (f + 56) / 112;
    int step = x > e ? 1 : -1;
    for (int n = 0; n < steps; ++n) {
        int next = currentColumn + step;
        if (next < 0 || next >= kColumns) break;  // never past the board's edge
        passed.push_back(next);
        currentColumn = next;
    }
    return passed;
}

std::vector<int> passedRows(float y, int currentRow) {
    std::vector<int> passed;
    float e = kCellHeightUnits * static_cast<float>(kRows - 1 - currentRow);
    float f = std::fabs(y - e);
    if (f <= 52) return passed;
    int steps = static_cast<int>((f + 52) / 104);
    // A larger y is higher on the board and so a lower row: from row 5, y = 400 gives 4 steps,
    // rows 4, 3, 2 and 1.
    int step = y > e ? -1 : 1;
    for (int n = 0; n < steps; ++n) {
        int next = currentRow + step;
        if (next < 0 || next >= kRows) break;
        passed.push_back(next);
        currentRow = next;
    }
    return passed;
}

// ------------------------------------------------------------------ combos, score and missions

float comboWindow(int bonusCount) {
    if (bonusCount <= 1) return 3.0f;
    if (bonusCount >= 7) return 1.5f;
    // Each further bonus time shortens the window by 0.3 s: 2.7 at two, down to 1.5 at six, where
    // it stays.
    return 3.0f - 0.3f * static_cast<float>(bonusCount - 1);
}

// Expects a positive count; Match::count is negative for king matches and would give negative
// points. Three plain pieces at grade 4 during bonus time give 3 x (200 + 60) x 2 = 1560.
int eventPoints(int count, bool kingEvent, int comboGrade, bool bonusActive) {
    int perPiece = kingEvent ? 50 : 200;
    if (comboGrade >= 2) perPiece += 20 * (comboGrade - 1);
    int points = count * perPiece;
    return bonusActive ? 2 * points : points;
}

int missionFullReward(int missionIndex) {
    static const int rewards[kMissionCount] = {1000, 1500, 2000, 1000, 1500, 2000};
    return missionIndex >= 0 && missionIndex < kMissionCount ? rewards[missionIndex] : 0;
}

bool missionMet(int missionIndex, int comboGrade, long long score) {
    static const int combos[3] = {21, 41, 61};
    static const long long scores[3] = {100000, 200000, 300000};
    if (missionIndex < 0 || missionIndex >= kMissionCount) return false;
    // Missions 0 to 2 look at the combo grade alone, 3 to 5 at the score alone.
    return missionIndex < 3 ? comboGrade >= combos[missionIndex] : score >= scores[missionIndex - 3];
}

// ------------------------------------------------------------------ items

namespace {
bool onBoard(int column, int row) { return column >= 0 && column < kColumns && row >= 0 && row < kRows; }
}  // namespace

// Level 0 gives five single columns, level 1 the bands 1-3, 2-4 and 0-2, level 2 the whole width.
// A higher level fits nowhere and gives an empty list.
std::vector<std::pair<int, int>> thunderBands(int level) {
    std::vector<std::pair<int, int>> bands;
    for (int centre : {2, 3, 4, 0, 1}) {
        int first = centre - level, last = centre + level;
        if (first >= 0 && last < kColumns) bands.emplace_back(first, last);
    }
    return bands;
}

std::vector<Cell> blockAround(Cell centre, int reach) {
    std::vector<Cell> cells;
    for (int row = centre.row - reach; row <= centre.row + reach; ++row)
        for (int column = centre.column - reach; column <= centre.column + reach; ++column)
            if (onBoard(column, row)) cells.push_back({column, row});
    return cells;
}

std::vector<Cell> crossAround(Cell centre, int reach) {
    std::vector<Cell> cells;
    for (Cell cell : blockAround(centre, reach))
        if (cell.row == centre.row || cell.column == centre.column) cells.push_back(cell);
    return cells;
}

// At level 2 a reach of 5 covers the full row and column from any cell, as the board is six rows
// high.
int crossReach(int level) { return level == 1 ? 3 : level == 2 ? 5 : 2; }

std::vector<Cell> blackHoleNeighbours(Cell centre, int level) {
    std::vector<Cell> cells;
    for (Cell cell : blockAround(centre, 1)) {
        if (cell == centre) continue;
        bool sameRow = cell.row == centre.row, sameColumn = cell.column == centre.column;
        bool taken = level >= 2 || (level == 1 && (sameRow || sameColumn)) || (level <= 0 && sameRow);
        if (taken) cells.push_back(cell);
    }
    return cells;
}

float dropRotation(float dx, float dy) {
    // Handled apart because the slope would divide by zero; 180 is for a target straight below.
    if (dx == 0) return dy > 0 ? 180.0f : 0.0f;
    float a = static_cast<float>(std::atan(dy / dx) * 180.0 / M_PI);
    // atan cannot tell opposite directions apart, so the sign of dx picks the side: (10, 10) gives
    // -135, (-10, 10) gives 135.
    return dx > 0 ? -90.0f - a : 90.0f - a;
}

// The product is cut to a whole number before multiplying by 5: level 1 gives 5 x 2 = 10 ticks,
// level 2 gives 25.
int bonusItemTicks(int level) { return 5 * static_cast<int>(static_cast<float>(level) * 2.5f); }

GaugeStep bombGaugeStep(float shown, float target, float dt) {
    GaugeStep step{shown, false};
    if (target <= shown) return step;
    step.shown = std::min(shown + dt * 30, target);
    // Exactly 360 is not yet full. From 350 toward 400, half a second reaches 365, which reports
    // full and restarts at 0; the target is the caller's to lower, or the gauge climbs again.
    if (step.shown > 360) step = {0, true};
    return step;
}

// ------------------------------------------------------------------ the battle

DoctorTarget doctorTarget(int step) {
    static const DoctorTarget pattern[kDoctorPatternLength] = {
        DoctorTarget::Plain, DoctorTarget::Plain, DoctorTarget::King, DoctorTarget::Plain,
        DoctorTarget::Item,  DoctorTarget::King,  DoctorTarget::Item};
    // The second modulo brings negative steps into range: -1 becomes 6, the last entry.
    int index = ((step % kDoctorPatternLength) + kDoctorPatternLength) % kDoctorPatternLength;
    return pattern[index];
}

int kingDamage(int doctorPower, int kingDefence) { return std::max(1, doctorPower - kingDefence); }

std::vector<Cell> partyCells(const std::function<long()>& draw, const std::function<bool(Cell)>& usable) {
    std::vector<Cell> chosen;
    // The limit ends the search when too few cells are usable, so the result may hold fewer than
    // kPartySize cells, or none. draw must not return negative numbers, since % would keep the
    // sign.
    for (int n = 0; n < 100 && static_cast<int>(chosen.size()) < kPartySize; ++n) {
        const int column = static_cast<int>(draw() % kColumns);
        const Cell cell{column, static_cast<int>(draw() % kRows)};
        // Each beam of the party takes a piece of its own.
        if (usable(cell) && std::find(chosen.begin(), chosen.end(), cell) == chosen.end()) chosen.push_back(cell);
    }
    return chosen;
}

}  // namespace BoardRules
