/*
 * Plays the game by itself, turning what is on the screen into timed touches. beforeFrame is the
 * entry: it advances time_, and while steps_ holds a gesture it only sends out the steps that are
 * due. With the queue empty it looks for a screen button to press, and failing that for a board at
 * rest, where it tries moves on copies of the grid and queues the chosen one. Delays and choices
 * alike are drawn from random_, so an added, dropped or reordered draw changes what follows for
 * the same seed.
 */
#include "main/AutoPlayer.h"

#include <algorithm>
#include <cstdlib>

#include "app/GameApplication.h"
#include "board/BoardLayer.h"
#include "board/BoardRules.h"
#include "board/TutorialSteps.h"
#include "engine/director/Director.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/platform/Log.h"
#include "main/ScreenButtons.h"
#include "play/PlayLayer.h"

namespace {

using BoardRules::kColumns;
using BoardRules::kRows;

constexpr int kBombItem = 6;   // left for the end of the game, when the remaining bombs explode
constexpr int kItemGain = 5;   // an item beats any single match
constexpr float kFrame = 1.0f / 60;

// A move runs along one row or one column, so its box is a line of cells, or a single cell for a
// tap. min and max are needed because a drag may also go towards lower indices.
bool inBox(const AutoPlayer::Move& m, int column, int row) {
    return column >= std::min(m.column, m.toColumn) && column <= std::max(m.column, m.toColumn) &&
           row >= std::min(m.row, m.toRow) && row <= std::max(m.row, m.toRow);
}

}  // namespace

AutoPlayer::AutoPlayer(std::uint32_t seed) : random_(seed) {}

// ------------------------------------------------------------------ reading and judging the board

AutoPlayer::Grid AutoPlayer::readBoard(const BoardLayer& board) {
    // An empty cell keeps the default kinds of -1, which jointsMade never counts as a match.
    Grid grid(kRows, std::vector<Piece>(kColumns));
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            if (const ZeluLayer* piece = board.grid[row][column].get())
                grid[row][column] = {piece->leftKind, piece->rightKind, piece->itemMode, piece->isKing};
    return grid;
}

AutoPlayer::Grid AutoPlayer::afterMove(const Grid& grid, const Move& move) {
    Grid after = grid;
    if (move.isTap()) {
        Piece& piece = after[move.row][move.column];
        std::swap(piece.left, piece.right);
        return after;
    }
    // The held piece goes to its target; the pieces it passes move one cell back towards its start.
    if (move.row == move.toRow) {
        // Dragging column 1 to 3 turns A B C D into A C D B, and dragging 3 to 1 turns it into A D
        // B C: the same range, rotated by one the other way.
        auto& row = after[move.row];
        if (move.toColumn > move.column) std::rotate(row.begin() + move.column, row.begin() + move.column + 1, row.begin() + move.toColumn + 1);
        else std::rotate(row.begin() + move.toColumn, row.begin() + move.column, row.begin() + move.column + 1);
        return after;
    }
    // Swapping neighbours step by step carries the held piece along and gives the same shift as
    // the rotation above; a column is spread over the row vectors, so it cannot be rotated as one
    // range.
    const int step = move.toRow > move.row ? 1 : -1;
    for (int r = move.row; r != move.toRow; r += step) std::swap(after[r][move.column], after[r + step][move.column]);
    return after;
}

// Only side-by-side halves are compared, so a vertical drag is judged by the joints in the rows it
// passes. The grid has to be the one afterMove returned for this same move.
int AutoPlayer::jointsMade(const Grid& grid, const Move& move) {
    int joints = 0;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column + 1 < kColumns; ++column) {
            // One cell in the box is enough, since a piece just outside it gets a new neighbour
            // too. A drag from column 1 to 3 looks at the pairs 0-1 to 3-4, as far as the row has
            // them.
            if (!inBox(move, column, row) && !inBox(move, column + 1, row)) continue;
            const Piece& a = grid[row][column];
            const Piece& b = grid[row][column + 1];
            if (a.item == 0 && b.item == 0 && a.right >= 0 && a.right == b.left) ++joints;
        }
    }
    return joints;
}

// Tries each spin and straight drag of the plain pieces and keeps those with at least one joint.
// Items get a fixed gain without a trial and are only tapped; bombs are passed over.
std::vector<AutoPlayer::Move> AutoPlayer::rankMoves(const Grid& grid) {
    std::vector<Move> moves;
    auto consider = [&](Move move) {
        move.gain = jointsMade(afterMove(grid, move), move);
        if (move.gain > 0) moves.push_back(move);
    };
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const Piece& piece = grid[row][column];
            if (piece.king) continue;  // the king neither spins nor is held: touching it is mashing
            if (piece.item != 0) {
                if (piece.item != kBombItem) moves.push_back({column, row, column, row, kItemGain});
                continue;
            }
            consider({column, row, column, row, 0});
            for (int to = 0; to < kColumns; ++to)
                if (to != column) consider({column, row, to, row, 0});
            for (int to = 0; to < kRows; ++to)
                if (to != row) consider({column, row, column, to, 0});
        }
    }
    // Stable, because chooseMove picks among equal gains by index, and std::sort may order those
    // differently from one library to another.
    std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.gain > b.gain; });
    return moves;
}

// The scan of all cells also means that chooseMove, called in the same frame, reads a grid without
// gaps.
bool AutoPlayer::boardAtRest(const BoardLayer& board) {
    const GameApplication& app = GameApplication::getInstance();
    if (app.playState != GameApplication::Playing || app.isPaused || board.heldPiece || board.checkMove()) return false;
    for (const auto& row : board.grid)
        for (const auto& piece : row)
            if (!piece || piece->leftKind < 0 || piece->rightKind < 0) return false;
    return true;
}

std::optional<AutoPlayer::Move> AutoPlayer::lessonMove(const BoardLayer& board) {
    const int step = board.helpState;
    if (auto guided = TutorialSteps::guided(step)) {
        const BoardRules::Cell to = TutorialSteps::destination(*guided);
        // The gain of 1 makes beforeFrame take the guided move as a hit and add no extra delay
        // after it.
        return Move{guided->cell.column, guided->cell.row, to.column, to.row, 1};
    }
    if (TutorialSteps::isTapToContinue(step)) return Move{2, 3, 2, 3, 0};
    return std::nullopt;
}

std::optional<AutoPlayer::Move> AutoPlayer::chooseMove(const BoardLayer& board) {
    if (GameApplication::getInstance().isTutorialPlay) return lessonMove(board);
    const Grid grid = readBoard(board);
    std::vector<Move> moves = rankMoves(grid);
    if (!moves.empty()) {
        // The list is sorted, so the moves sharing the top gain sit at the front: gains 3, 3, 2
        // give best = 2 and a draw of index 0 or 1.
        const auto best = std::count_if(moves.begin(), moves.end(), [&](const Move& m) { return m.gain == moves[0].gain; });
        return moves[std::uniform_int_distribution<long>(0, best - 1)(random_)];
    }
    // Nothing matches: spin some plain piece and look again.
    std::vector<Move> spins;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            if (!grid[row][column].king && grid[row][column].item == 0) spins.push_back({column, row, column, row, 0});
    // Happens when only kings and bombs are left; beforeFrame then waits a new thinking time and
    // asks again.
    if (spins.empty()) return std::nullopt;
    return spins[std::uniform_int_distribution<std::size_t>(0, spins.size() - 1)(random_)];
}

// ------------------------------------------------------------------ the finger

PlayLayer* AutoPlayer::runningGame() {
    Scene* scene = Director::getInstance().getRunningScene();
    return scene ? dynamic_cast<PlayLayer*>(scene->getChildByTag(PlayLayer::kTag)) : nullptr;
}

// The row is flipped because row 0 has the largest y: its centre lies kRows - 0.5 cells above the
// board's origin.
Vec2 AutoPlayer::cellPoint(const BoardLayer& board, int column, int row) {
    // Where the board looks for the touch: its position plus the cell's centre at its scale.
    const Vec2 centre(BoardRules::kCellWidthUnits * (static_cast<float>(column) + 0.5f),
                      BoardRules::kCellHeightUnits * (static_cast<float>(kRows - 1 - row) + 0.5f));
    return board.getPosition() + centre * board.getScale();
}

float AutoPlayer::randomBetween(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
}

bool AutoPlayer::isItemTouch(const Move& move, const BoardLayer& board) {
    const ZeluLayer* piece = board.grid[move.row][move.column].get();
    return move.isTap() && piece && piece->itemMode != 0;
}

// Queues the whole gesture at once with times on the time_ clock. steps_ must be empty here, as
// beforeFrame sees to: runDueSteps looks only at the front, so the times have to ascend.
void AutoPlayer::plan(const Move& move, const BoardLayer& board) {
    if (isItemTouch(move, board)) ++itemsTouched_;
    const Vec2 from = cellPoint(board, move.column, move.row);
    const Vec2 to = cellPoint(board, move.toColumn, move.toRow);
    if (move.isTap()) {
        tap(from);
    } else {
        steps_.push_back({time_, Phase::Began, from});
        const float seconds = randomBetween(0.18f, 0.3f);
        // About one step per frame at 60 frames a second: 0.21 s gives 12 steps.
        const int moves = std::max(6, static_cast<int>(seconds / kFrame));
        for (int k = 1; k <= moves; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(moves);
            steps_.push_back({time_ + seconds * f, Phase::Moved, from + (to - from) * f});
        }
        // The last Moved step has already reached the target; the release follows a frame's time
        // later at the same point.
        steps_.push_back({time_ + seconds + kFrame, Phase::Ended, to});
    }
    ++movesMade_;
}

void AutoPlayer::runDueSteps() {
    TouchDispatcher& touches = Director::getInstance().getTouchDispatcher();
    // A long frame can make several steps due at once; they all go out now, in their order.
    while (!steps_.empty() && steps_.front().at <= time_ + 1e-6f) {
        const Step step = steps_.front();
        steps_.pop_front();
        // A host's finger replaces the dispatcher; sending to both could deliver a touch twice.
        if (finger_) {
            finger_(step.phase, step.point);
            continue;
        }
        switch (step.phase) {
            case Phase::Began: touches.touchBegan(kFinger, step.point); break;
            case Phase::Moved: touches.touchMoved(kFinger, step.point); break;
            case Phase::Ended: touches.touchEnded(kFinger, step.point); break;
        }
    }
}

const std::vector<std::string>& AutoPlayer::buttonsToPress() {
    // The order is the priority, as pressScreenButton presses the first button found.
    static const std::vector<std::string> buttons = {
        "confirm_button",      // an alert's only button: a retry, the level-5 gift, a reminder
        "no_button",           // offers to pay, declined
        "x_button",            // panels, notices and the heart shop's offer, closed
        "confirm_wide_button",  // last week's ranking
        "confirm_button_on_gameover_board",
        "policy_terms_uncheck_status_button",  // the terms box, ticked before the login
        "kakao_login_button",
        "kakao_login_button_small",
        kStartButton,  // home
        "mission_start_button",  // the slot machine over the item selection
        "select_item_start_button",
    };
    return buttons;
}

void AutoPlayer::tap(Vec2 point) {
    steps_.push_back({time_, Phase::Began, point});
    steps_.push_back({time_ + randomBetween(0.06f, 0.12f), Phase::Ended, point});
}

bool AutoPlayer::pressScreenButton() {
    // Noted once per wait: setting the time again on each frame that shows the notice would keep
    // pushing the retry back.
    if (heartsAwaitedSince_ < 0 && ScreenButtons::shows(kNoHeartsBoard)) {
        Log::info("autoplay: no hearts to start a game; waiting for one");
        heartsAwaitedSince_ = time_;
    }
    std::vector<ScreenButtons::Button> buttons = ScreenButtons::find(buttonsToPress());
    // A notice seen at 100 s hides the start button from the bot until 160 s; the other buttons
    // are still pressed meanwhile.
    if (heartsAwaitedSince_ >= 0 && time_ - heartsAwaitedSince_ < kHeartWaitSeconds)
        std::erase_if(buttons, [](const ScreenButtons::Button& b) { return b.picture == kStartButton; });
    if (buttons.empty()) {
        waitingButton_ = nullptr;
        return false;
    }
    const ScreenButtons::Button& button = buttons.front();
    // waitingAt_ stays where the wait began, so a slow drift adds up and also restarts the wait
    // once it passes half a unit.
    if (button.item != waitingButton_ || button.centre.distance(waitingAt_) > 0.5f) {
        // A person lets a button arrive and reads its panel before pressing it.
        waitingButton_ = button.item;
        waitingAt_ = button.centre;
        waitingSince_ = time_;
        readFor_ = randomBetween(1.2f, 2.5f);
        return true;
    }
    // True while still reading, which keeps beforeFrame away from the board.
    if (time_ - waitingSince_ < readFor_) return true;
    // Forgotten on the press, so a button that stays up is read anew before it is pressed again.
    waitingButton_ = nullptr;
    if (button.picture == kStartButton) heartsAwaitedSince_ = -1;
    ++buttonsPressed_;
    Log::info("autoplay: presses %s at %.2f s", button.picture.c_str(), time_);
    tap(button.centre);
    // Sends the touch down in this same frame; the release goes out from a later beforeFrame.
    runDueSteps();
    return true;
}

void AutoPlayer::beforeFrame(float dt) {
    time_ += dt;
    // No new decision while a gesture is under way, or two gestures would mix on the one finger.
    if (!steps_.empty()) {
        runDueSteps();
        return;
    }
    if (pressScreenButton()) return;
    PlayLayer* game = runningGame();
    if (!game || !game->board() || !boardAtRest(*game->board())) {
        quietSince_ = -1;
        return;
    }
    // The delay is drawn once per rest, not per frame: 0.25 to 0.55 s, or 0.75 to 1.05 s after a
    // miss.
    if (quietSince_ < 0) {
        // A person takes a moment to see the settled board and decide.
        quietSince_ = time_;
        // After a move that matched nothing it waits longer, so misses never come in a quick run.
        thinkFor_ = randomBetween(0.25f, 0.55f) + (lastMissed_ ? 0.5f : 0);
        return;
    }
    if (time_ - quietSince_ < thinkFor_) return;
    // Cleared before choosing, so the full thinking time runs again even when no move is found.
    quietSince_ = -1;
    if (auto move = chooseMove(*game->board())) {
        lastMissed_ = move->gain == 0;
        plan(*move, *game->board());
        runDueSteps();
    }
}
