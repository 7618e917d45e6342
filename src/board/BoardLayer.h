#pragma once

#include <array>
#include <functional>
#include <string>

#include "board/BoardRules.h"
#include "board/DoctorLayer.h"
#include "board/ZeluLayer.h"
#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/platform/Clock.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "ui/BombGauge.h"
#include "ui/Gauge.h"

class BoardLayerDelegate;
class Touch;

// The match board: 6 rows by 5 columns of pieces, the player's touches on them, the match test
// and the refill from the top, the combo and score, the items, and the battle of the king piece
// against the doctor above the board. The owning screen hears of game over and effects through
// its delegate.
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

    // ---- combos, score and bonus time ----
    float sinceLastMatch = 0;  // seconds of play since the last scoring event
    int comboGrade = 0;        // the combo shown is comboGrade - 1
    int comboStreak = 0;       // combo events since the combo began, outside bonus time
    int comboLock = 0;         // coming in-window events that lower this instead of the combo
    int bonusTicks = 0;        // remaining 0.2 s ticks of bonus time
    int bonusCount = 0;        // bonus times started in this game
    bool bonusActive = false;
    RefPtr<Array> bonusFrames;
    RefPtr<Label> scoreLabel;
    int missionIndex = -1;  // -1: none, or already met
    int missionReward = 0;  // the honey the game pays

    // ---- items ----
    RefPtr<BombGauge> bombGauge;
    float bombGaugeTarget = 0;
    // Set while bombs are left at the end of the game.
    bool bombsRemaining = false;
    RefPtr<Array> selectedItems;

    // ---- the king ----
    ZeluLayer* kingPiece = nullptr;
    int kingIndex = 0;
    int kingColorIndex = 3;
    std::string kingImageName;
    std::string kingName;  // the content's "imageName" of the king: its pictures' middle part
    int kingEnergy = 0;
    int kingEnergyMax = 32;
    int kingAttackPower = 0;
    int kingDefencePower = 0;
    RefPtr<Dictionary> weaponDic;  // "type" and "imageName" of the king's weapon
    bool kingAttacking = false;    // stays set once the doctor is beaten

    // ---- the doctor ----
    RefPtr<DoctorLayer> doctor;
    int doctorEnergy = 0;  // may go below 0
    int doctorMaxEnergy = 0;
    int doctorPower = 0;
    int doctorPoint = 0;
    bool doctorMoving = false;
    bool doctorShooting = false;
    float doctorBobTime = 0;
    float doctorMoveTimer = 0;
    float doctorAttackTimer = 0;
    int doctorAttackStep = 0;

    // ---- hints and the tutorial ----
    float hintTimer = 0;
    bool hintCounting = false;
    // The markers; each one's user data is the piece it points at, or null while parked.
    RefPtr<Sprite> hintMarker, hintMarkerA, hintMarkerB;
    int helpState = 0;  // the tutorial's step, 0..70

    void setDelegate(BoardLayerDelegate* delegate) { delegate_ = delegate; }
    BoardLayerDelegate* delegate() const { return delegate_; }

    // Builds the window, deals the 30 pieces and dresses the king.
    void layoutZelu();
    // Start of play (in state 2): touches, the board's timers and the chosen items' timers. /
    // The end of the game's timers.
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

    // ---- screen parts of the board (in the order the screen assembly adds them) ----
    // The whole screen of the board, once when it is built: background, pieces, score, bonus
    // frames, bomb gauge, doctor, particle layer, then the effects' pictures and the sounds
    // loaded in advance.
    void makeScreen();
    void warmUpEffects();
    void preloadSounds();
    void makeScoreLabel();
    void makeBonusFrames();
    void makeBombGauge();

    // ---- combos, score and bonus time ----
    // One scoring event: a match (itemIndex 0) or an item's effect; count < 0 when the king
    // took part.
    virtual void updateCombo(Point point, int count);
    void updateCombo(Point point, int itemIndex, int count);
    virtual void updateComboWithObject(Dictionary* event);
    void bonusTimeAction();
    void bonusTimer(float dt);
    void createComboAni();
    // Every frame of play: the combo window's clock.
    void boardTimer(float dt);

    // ---- the king ----
    // A matched joint of the kind: the king's colour fills its gauge, a full gauge attacks.
    virtual void updateKingEnergy(int kind);
    void kingAttack();
    void kingAttackDone(Node* weapon);
    void kingAttackDelayDone();
    // Once the doctor is beaten: beams destroy up to ten random pieces.
    void kingParty();
    void kingPartySub(ZeluLayer* piece);
    void kingPartyEnd(Node* beam, ZeluLayer* piece);
    void updateKingGuage();
    // The king's energy gauge (tag 51 on the king piece).
    Gauge* kingGauge() const;
    virtual void makeAbsorbParticle(Point point);
    void absorbAnimation();
    // The king's centre, node units.
    Point getKingPosition() const;

    // ---- the doctor ----
    void makeDoctor();
    // Every 0.5 s of play: drift and the attack clock.
    void doctorTimer(float dt);
    void doctorMoveUp();
    void doctorMoveDone();
    void doctorAttack();
    ZeluLayer* doctorAttackToZelu();
    ZeluLayer* doctorAttackToKing();
    ZeluLayer* doctorAttackToItem();
    ZeluLayer* doctorAttackToOldItem();
    void doctorAttackShoot(ZeluLayer* piece);
    void doctorShootMiddleAction(ZeluLayer* piece);
    void doctorShootEndAction(Node* shot, ZeluLayer* piece);
    void doctorGuageUpdate();

    // ---- items ----
    // Uses the item of a touched piece, of a chained fire piece or of a bomb at the end.
    virtual void itemAction(ZeluLayer* piece);
    // Puts one chosen item on a random piece and re-arms itself.
    void functionTimer(Dictionary* item);
    void bombTimer(float dt);
    void makeBomb();
    void setItemMode(ZeluLayer* piece);
    void inkAction(ZeluLayer* piece);
    void inkExplosion(ZeluLayer* piece);
    // Item level for this game: the chosen item's own level, else the player's stored one (0..2).
    int getItemLevel(int index) const;
    // The bomb gauge's shown value, 0..360.
    float bombGaugeValue() const { return bombGauge ? bombGauge->shownValue : 0; }
    // Time is up: no more hints, the gauge stops.
    void gameOverAction1();
    // After play: the remaining bombs explode, or the game ends once the board has settled.
    void gameOverAction2();
    void explodeRemainBomb();
    // Asks the owner to shake the screen for 0.4 s.
    void shakeOn();
    void shakeOff();

    // ---- effect animations (one-shot, removed at their end, z 2000) ----
    RefPtr<Sprite> createFuncAniWithName(const std::string& name, int n, Point position, Point anchor, float delay,
                                         float scaleX, float scaleY);
    RefPtr<Sprite> createFuncAniWithName(const std::string& name, int n, Point position, Point anchor, float delay);
    void createFuncAniWithName(const std::string& name, int n, Point position, Point anchor);
    void createAniWithName(const std::string& name, int n, Point position, Point anchor, float delay, float wait);
    void makeTornado(int j, int i, ZeluLayer* piece);
    void makeCrossFireAni(Point point, bool mirrored, int arm, int longest);
    void makeCrossFireHAni(Point point, bool mirrored, int arm, int longest);

    // ---- hints ----
    void startHintCount();
    void stopHintCount();
    // Seconds without a touch before the hint shows.
    float hintDelay() const;
    // Finds a move that would match and points the markers at it (nothing when there is none).
    void showHint();
    virtual void hideHint();
    // True when a hint marker points at the piece (the item timer passes such pieces over).
    virtual bool isHintTarget(const ZeluLayer* piece) const;
    // A recoloured piece in the row of the armed hint makes the hint be found again.
    virtual void rearmHintNear(const ZeluLayer* piece);

    // ---- the tutorial's guided moves ----
    // Settles the match the lesson explains at its step (20, 30, 38, 46).
    void helpMatch();
    // Makes the move the lesson shows at its guided step (6, 11, 16, 26, 34, 42, 50, 62).
    void helpNext();

    // ---- helpers ----
    static int getZeluColor(int kind);
    std::string pngString(int kind) const;
    std::string nameString(int kind) const;
    // A touch in design points relative to the board.
    Point currentRelativeLocation(const Touch* touch) const;
    ZeluLayer* pieceAt(int column, int row) const;

    // ---- touch handlers ----
    bool ccTouchBegan(Touch* touch) override;
    void ccTouchMoved(Touch* touch) override;
    void ccTouchEnded(Touch* touch) override;
    // A touch the system takes away ends as a release in place that never counts as a tap.
    void ccTouchCancelled(Touch* touch) override;

    void onEnter() override;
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
    // The tutorial's rules for a touch: true when the touch began goes on.
    bool tutorialAcceptsStart();
    bool tutorialAcceptsCell(int column, int row);
    // The release of a drag in the tutorial: the expected one lands, any other is undone.
    void finishTutorialDrag(ZeluLayer* piece);
    void makeHintMarkers();
    void parkMarker(Sprite* marker);
    void pointMarker(Sprite* marker, const ZeluLayer* piece, Point offset);
    void dragHorizontally(float dx);
    void dragVertically(float dy);
    void showMatchEffect(ZeluLayer* left, ZeluLayer* right, int kind);
    void showTripleEffect(ZeluLayer* piece);
    // The board's own clock: the game time of its frames, so a replay with the same frame steps
    // reads the same times (the wall clock would differ from machine to machine).
    TimeValue boardNow() const;
    double secondsSince(const TimeValue& then) const;

    // Scoring.
    void startGame();
    void showCombo();
    void showPoints(Point point, int itemIndex, int points);
    void checkMission();
    void showBonusFrames(bool shown);
    // The battle.
    void readBattleValues();
    void decorateKing();
    // Up to 50 random cells (lrand48, column then row) until one passes; the last one drawn
    // otherwise.
    ZeluLayer* doctorTargetDrawn(const std::function<bool(const ZeluLayer*)>& wanted);
    void launchWeapon(const std::string& type, Point from, Point to, float seconds);
    // Items.
    void armItemTimers();
    // Stops a piece on its way in the cell the grid already gives it.
    void catchInCell(ZeluLayer* piece);
    // Destroys the piece (delayed fall when asked) unless it is special; true when it did.
    bool destroy(ZeluLayer* piece, bool delayed);
    void clearCell(ZeluLayer* piece) { piece->itemAction(0); }
    // A random piece that no random choice skips, drawn column then row with the board
    // generator; null after `draws` failures. `except` is never chosen.
    ZeluLayer* drawPlainPiece(int draws, const ZeluLayer* except = nullptr, bool skipHints = false);
    void fireLine(ZeluLayer* piece, bool alongRow);
    void chainFire(ZeluLayer* piece, int mode);
    void breakIce(ZeluLayer* piece);
    void thunder(ZeluLayer* piece);
    void explodeBomb(ZeluLayer* piece);
    void freeze(ZeluLayer* piece);
    void blackHole(ZeluLayer* piece);
    void paint(ZeluLayer* piece);
    void crossFire(ZeluLayer* piece);
    void flyDrop(ZeluLayer* from, ZeluLayer* to);
    RefPtr<Sprite> playAnimationOnce(const std::string& name, int n, Point position, Point anchor, float delay,
                                     float wait, Vec2 scale);
    RefPtr<Sprite> makeCrossFireArm(Point point, bool mirrored, int arm, int longest);
    bool anyBomb() const;
    // A piece that an effect acts on later must still carry the mode and be at rest.
    bool stillCarries(const ZeluLayer* piece, int mode) const;
    void setBombGaugeValue(float value) {
        if (bombGauge) bombGauge->shownValue = value;
    }
    // Runs fn after delay seconds of the board's time (stopped with the board).
    void later(float delay, std::function<void()> fn);
    Point centreOf(const ZeluLayer* piece) const;

    static constexpr int kBombGaugeAnimationTag = 1;
    static constexpr int kComboLabelTag = 2;
    static constexpr int kKingGaugeTag = 51;
    static constexpr int kKingAccessoryTag = 100;  // 100..103: "WW", "WT", "WG", "WH"

    BoardLayerDelegate* delegate_ = nullptr;
    bool gameStarted_ = false;
    bool playing_ = false;  // between onPlay and onClose
    unsigned laterCount_ = 0;
    double boardSeconds_ = 0;  // game time of the frames since the board entered
};
