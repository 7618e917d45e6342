#pragma once

#include <array>
#include <optional>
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

}  // namespace BoardRules
