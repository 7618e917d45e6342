#pragma once

#include <array>
#include <string>

#include "board/BoardRules.h"
#include "board/ZeluLayer.h"
#include "engine/core/Array.h"
#include "engine/platform/Clock.h"
#include "engine/scene/Layer.h"

class BoardLayerDelegate;
class Touch;

// The match board: 6 rows by 5 columns of pieces, the player's touches on them, the match test
// and the refill from the top. Scoring, king energy and items are reported through the board's
// own hooks; the owning screen hears of game over and effects through its delegate.
class BoardLayer : public Layer {
public:
    static RefPtr<BoardLayer> create(BoardLayerDelegate* delegate = nullptr);

    // ---- the grid, indexed [row][column] ----
    std::array<std::array<RefPtr<ZeluLayer>, BoardRules::kColumns>, BoardRules::kRows> grid{};
    int kindCount = BoardRules::kKindCount;
    RefPtr<Array> colorNames;
    RefPtr<Layer> boardWindow;  // parent of every piece

    // ---- touches ----
    ZeluLayer* heldPiece = nullptr;  // the piece under the finger (it stays in grid)
    bool touchActive = false;
    int startCol = 0, startRow = 0, currentCol = 0, currentRow = 0;
    Point touchStart;  // design points
    int dragDir = 0;   // 0 undecided, 1 horizontal, 2 vertical
    TimeValue touchStartTime, lastTouchTime, lastFailTime;
    int quickTouchCount = 0, kingTouchCount = 0, failcounter = 0;

    // ---- combo state the penalty writes ----
    int comboGrade = 0;
    int comboLock = 0;
    // Set while bombs are left at the end of the game.
    bool bombsRemaining = false;

    // ---- the king ----
    ZeluLayer* kingPiece = nullptr;
    int kingIndex = 0;
    int kingColorIndex = 3;
    std::string kingImageName;

    // ---- hint timer ----
    float hintTimer = 0;
    bool hintCounting = false;

    void setDelegate(BoardLayerDelegate* delegate) { delegate_ = delegate; }
    BoardLayerDelegate* delegate() const { return delegate_; }

    // Builds the window and deals the 30 pieces.
    void layoutZelu();
    // Takes touches from here on (start of play) / no more (end of the game's timers).
    void onPlay();
    void onClose();

    // ---- moves ----
    // The one move primitive: grid and indices change now, the picture follows in `time` seconds
    // with the easing (0 none, 1 bounce-out, 2 exponential-out, 3 exponential-in-out), after
    // 0.42 s when delayed; the end runs the match test when check is set.
    void zeluMove(ZeluLayer* piece, float time, int i, int j, bool check, bool delayed, int easing);
    void zeluMoveWithBounceOut(ZeluLayer* piece, float t, int i, int j, bool check, bool delayed);
    void zeluMoveWithExponentialOut(ZeluLayer* piece, float t, int i, int j, bool check);
    void zeluMoveWithExponentialInOut(ZeluLayer* piece, float t, int i, int j, bool check);
    void moveFinish(ZeluLayer* piece);
    void moveFinishWhithCheck(ZeluLayer* piece);
    // True while any piece moves.
    bool checkMove() const;

    // ---- rules ----
    // The match test on a piece and its consequences.
    void checkNeighbor(ZeluLayer* piece);
    // Removes the piece from its cell, lets its column fall and recycles it at the top.
    void changeRowColumn(ZeluLayer* piece, bool delayed = false);
    // Once nothing moves, asks the owner to finish the game.
    void checkGameOver();
    // Button mashing: the combo breaks and is locked for the next 10 scoring events.
    void applyPenalty();

    // ---- reports (the combo counter, the king and the items fill these in) ----
    virtual void updateCombo(Point point, int count);
    virtual void updateKingEnergy(int kind);
    virtual void makeAbsorbParticle(Point point);
    virtual void itemAction(ZeluLayer* piece);

    // ---- hints ----
    void startHintCount();
    void stopHintCount();
    virtual void hideHint();

    // ---- helpers ----
    static int getZeluColor(int kind);
    std::string pngString(int kind) const;
    std::string nameString(int kind) const;
    // A touch in design points relative to the board.
    Point currentRelativeLocation(const Touch* touch) const;
    ZeluLayer* pieceAt(int column, int row) const;

    // ---- touch handlers ----
    bool ccTouchBegan(Touch* touch);
    void ccTouchMoved(Touch* touch);
    void ccTouchEnded(Touch* touch);
    // A touch the system takes away ends as a release in place that never counts as a tap.
    void ccTouchCancelled(Touch* touch);

    void onExit() override;

protected:
    BoardLayer() = default;
    bool init(BoardLayerDelegate* delegate);

private:
    enum class CheckEnd { Settled, Deferred, StoppedEarly };
    CheckEnd runCheck(ZeluLayer* piece);
    void checkAfterPlay();
    void retryCheck(ZeluLayer* piece);
    void finishTouch(bool mayTap);
    void dragHorizontally(float dx);
    void dragVertically(float dy);
    void showMatchEffect(ZeluLayer* left, ZeluLayer* right, int kind);
    void showTripleEffect(ZeluLayer* piece);
    static double secondsSince(const TimeValue& then);

    BoardLayerDelegate* delegate_ = nullptr;
};
