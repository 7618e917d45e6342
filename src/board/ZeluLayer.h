#pragma once

#include <string>

#include "board/BoardRules.h"
#include "engine/core/Array.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

class BoardLayer;

// One piece of the board: two halves side by side, each of one colour kind. The board owns the
// 30 pieces for the whole game and recycles them; a piece knows its cell, its motion state and
// the item it may carry.
class ZeluLayer : public Layer {
public:
    // A plain piece at (i, j) whose left kind differs from avoidLeft and whose right kind differs
    // from the left kind and from avoidRight (-1 avoids nothing).
    static RefPtr<ZeluLayer> createWithAvoidKind(int avoidLeft, int i, int j, int kinds, int avoidRight);
    static RefPtr<ZeluLayer> createKing(int kind, int i, int j);
    static RefPtr<ZeluLayer> createWithKinds(BoardRules::Kinds kinds, int i, int j);

    int leftKind = -1;
    int rightKind = -1;
    int savedLeftKind = -1;
    int savedRightKind = -1;
    int iIndex = 0;
    int jIndex = 0;
    int itemMode = 0;
    // 0 at rest, 1 displaced sideways by a drag, 2 moving vertically, 3 held under the finger.
    int moveDir = 0;
    bool isKing = false;
    bool spinning = false;
    bool movedByPlayer = false;
    BoardLayer* board = nullptr;  // the owner; not retained

    void setZeluPosition(int i, int j) { iIndex = i; jIndex = j; }
    // Both kinds, shown at once.
    void setBothIndex(int left, int right);
    // New kinds drawn as at creation with the board's kind count.
    void changeBothIndex(int avoidLeft, int avoidRight);
    // Spins the piece (its halves change places in 0.12 s); with check the match test runs on it
    // when the spin ends. A spin asked for while the kinds are unknown waits for them.
    void swap(bool check);
    // Sets (mode > 0) or clears (0) the item the piece carries and its look.
    void functionWithMode(int mode);
    // Clears the item without using it, whatever the mode given.
    void itemAction(int mode);
    // Items, motion, a spin or the king: random choices on the board pass such pieces over.
    bool isSpecial() const;

    static std::string nameString(int kind);
    static std::string pngString(int kind);

    Sprite* leftSprite() const { return leftSprite_.get(); }
    Sprite* rightSprite() const { return rightSprite_.get(); }
    Node* itemOverlay() const { return itemOverlay_.get(); }
    // Number of moves started on the piece so far: lets an end-of-move step tell whether the piece
    // was sent on a new move while it ran.
    unsigned moveGeneration() const { return moveGeneration_; }
    void beginMove() { ++moveGeneration_; }

    void onEnter() override;
    void onExit() override;

private:
    void layoutZelu();
    void showKinds();
    std::string halfPicture(int kind) const;
    void swapImage();
    void swapIndex(bool check);
    void removeFunctionTimer(float dt);
    void scheduleExpiry();
    void cancelExpiry();

    RefPtr<Sprite> leftSprite_;
    RefPtr<Sprite> rightSprite_;
    RefPtr<Node> itemOverlay_;
    RefPtr<Array> itemTable_;
    unsigned moveGeneration_ = 0;
    unsigned pendingSpins_ = 0;  // names the retries, so no asked-for spin is lost
    bool expiryArmed_ = false;
};
