#pragma once

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The board's rules as plain functions over kinds, free of any drawing or timing: how pieces
// are dealt and recoloured, which joints of a moved piece match and what that makes.
namespace BoardRules {

constexpr int kColumns = 5;
constexpr int kRows = 6;
// Colour kinds dealt on plain pieces.
constexpr int kKindCount = 4;
// Colour names; the order is the kind number.
constexpr int kColorCount = 6;

// "red", "green", "blue", "yellow", "gray", "purple"; "" for any other kind.
const char* colorName(int kind);

struct Kinds {
    int left = -1;
    int right = -1;
    bool operator==(const Kinds&) const = default;
};

// Number of entries equal to 1 among the first n flags.
int getCount(const int* flags, int n);
// Position of the k-th (from 0) entry equal to 1 among the first n flags, 0 when there is none.
int getIndex(const int* flags, int k, int n);

// A plain piece's kinds from the board generator: left differs from avoidLeft, right from the
// left kind and from avoidRight (-1 avoids nothing).
Kinds drawAvoiding(int avoidLeft, int kinds, int avoidRight);

// The opening board: the king's cell, then every other cell's kinds, drawn in fill order (bottom
// row to top, each row left to right). The king's cell carries the king's colour on both halves.
struct Deal {
    int kingColumn = 0;
    int kingRow = 0;  // 0 is the top row
    std::array<std::array<Kinds, kColumns>, kRows> cells{};  // [row][column]
};
Deal deal(int kingColor, int kinds);

// New kinds for a piece recycled at the top of `column`. leftNeighbour[r] is the right kind of
// the piece at (column - 1, r), rightNeighbour[r] the left kind at (column + 1, r), for the top
// rows; they are read only where the column has such a neighbour.
Kinds refillKinds(int column, const std::array<int, kRows>& leftNeighbour,
                  const std::array<int, kRows>& rightNeighbour, int kinds);

// What the match test needs of a piece or a neighbour.
struct PieceView {
    int left = -1;
    int right = -1;
    int itemMode = 0;
    int moveDir = 0;
    bool isKing = false;
};

// The outcome of testing a piece P against its row neighbours.
struct Match {
    bool leftJoint = false;   // A = (i - 1, j) matched P's left half
    bool rightJoint = false;  // B = (i + 1, j) matched P's right half
    bool kingInvolved = false;
    bool any() const { return leftJoint || rightJoint; }
    bool triple() const { return leftJoint && rightJoint; }
    // Pieces counted for the score, negative when the king took part; 0 without a match.
    int count() const;
};
// left/right are null where the piece has no neighbour (columns 0 and 4).
Match testJoints(const PieceView& piece, const PieceView* left, const PieceView* right);

// --- geometry: design points relative to the board, node units inside it ---
constexpr float kCellWidth = 56;    // design points
constexpr float kCellHeight = 52;
constexpr float kCellWidthUnits = 112;  // node units
constexpr float kCellHeightUnits = 104;

struct Cell {
    int column = 0;
    int row = 0;
    bool operator==(const Cell&) const = default;
};

// 0 <= x < 280 and 0 <= y < 312 design points.
bool isInBoard(float x, float y);
// 0 <= x < 448 and 0 <= y < 520 node units, and the closed ranges of each axis alone.
bool isInInterBoard(float x, float y);
bool isInInterBoardX(float x);
bool isInInterBoardY(float y);
// A point just outside the board (within 10 design points) is pulled onto its edge.
void pullOntoBoard(float& x, float& y);
// The cell under a point of the board, design points.
Cell touchCell(float x, float y);
// Lower-left corner of a cell in design points.
float cellX(int column);
float cellY(int row);

// The neighbours a held piece passes when dragged to `position` (node units along the drag axis)
// from the cell `current`: each entry is the next cell index reached, in order. Horizontal drags
// count columns left to right; vertical drags count rows from the top, so moving up lowers them.
std::vector<int> passedColumns(float x, int currentColumn);
std::vector<int> passedRows(float y, int currentRow);

// --- combos, score and missions ---

// Seconds within which a scoring event continues the combo, by the bonus times started so far.
float comboWindow(int bonusCount);
// Points of a scoring event of `count` pieces at the combo grade reached by the event.
int eventPoints(int count, bool kingEvent, int comboGrade, bool bonusActive);
constexpr int kMissionCount = 6;
// Honey of a met mission; 0 for an index outside 0..5.
int missionFullReward(int missionIndex);
bool missionMet(int missionIndex, int comboGrade, long long score);

// --- items ---

// Item modes a piece can carry; the mode is also the item's position in "itemArray".
enum ItemMode {
    kPlain = 0,
    kIce = 1,
    kMelting = 2,
    kRowFire = 3,
    kColumnFire = 4,
    kThunder = 5,
    kBomb = 6,
    kFreeze = 7,
    kBlackHole = 8,
    kPaint = 9,
    kBonusTimeItem = 10,
    kHintItem = 11,
    kCrossFire = 12,
};
constexpr int kMaxItemLevel = 2;

// Columns (first, last) of the thunder bands of a level that fit on the board, in trial order.
std::vector<std::pair<int, int>> thunderBands(int level);
// Cells of the square of the given reach around a cell, clipped to the board, top row first.
std::vector<Cell> blockAround(Cell centre, int reach);
// The cells of that square that lie in the centre's row or column.
std::vector<Cell> crossAround(Cell centre, int reach);
// Cross fire reach by level: 2, 3 or 5.
int crossReach(int level);
// The neighbours a black hole takes: level 0 the row neighbours, 1 the four sides, 2 all eight.
std::vector<Cell> blackHoleNeighbours(Cell centre, int level);
// Rotation (degrees) of a paint drop flying from the paint piece toward a target, from the
// paint piece's position minus the target's.
float dropRotation(float dx, float dy);
// Extra 0.2 s ticks of bonus time the bonus-time item gives at a level.
int bonusItemTicks(int level);
// The bomb gauge's shown value after dt seconds climbing toward target; full when past 360.
struct GaugeStep {
    float shown = 0;
    bool full = false;
};
GaugeStep bombGaugeStep(float shown, float target, float dt);

// --- the battle ---

enum class DoctorTarget { Plain, King, Item };
constexpr int kDoctorPatternLength = 7;
DoctorTarget doctorTarget(int step);
// Energy a doctor's hit takes from the king: never below 1.
int kingDamage(int doctorPower, int kingDefence);
// The king's party: up to 100 draws (column, then row) of cells, keeping the usable ones, each
// once, until ten are chosen.
constexpr int kPartySize = 10;
std::vector<Cell> partyCells(const std::function<long()>& draw, const std::function<bool(Cell)>& usable);

}  // namespace BoardRules
