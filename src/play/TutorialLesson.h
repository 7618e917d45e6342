#pragma once

#include <functional>
#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "ui/AlertLayerDelegate.h"

class BoardLayer;
class Layer;

// The tutorial's script on the play screen: the explanation boards with the character, the
// pointing finger, the touch mark, circles and arrow of each guided move, and the next button.
// It reads and advances the board's step (the board moves it on too, for the touches it takes),
// runs every 0.1 s from the board's arrival, and at the end clears the first-visit flag, saves it
// and leaves. Its pictures are children of the play screen (tags 9 to 20).
class TutorialLesson : public Node, public AlertLayerDelegate {
public:
    enum Tag {
        kCharacterTag = 9,
        kExplainBoardTag = 10,
        kWordsTag = 11,  // on the explanation board
        kBackgroundTag = 12,
        kTitleTag = 13,
        kLeftCircleTag = 14,
        kRightCircleTag = 15,
        kArrowTag = 16,
        kFingerTag = 17,
        kTwoMatchTag = 18,
        kThreeMatchTag = 19,
        kTouchMarkTag = 20,
        kTimerExplanationTag = 46,
        kVeilSheetTag = 47,  // holds the sheet of the veil on show
        kSaveAlertTag = 27,
    };
    static constexpr int kNodeTag = 45;  // the lesson on the play screen

    // `screen` holds the pictures; `startPlay` starts the board (play without a clock); `leave`
    // ends the game (one scene pop).
    static RefPtr<TutorialLesson> create(Layer* screen, BoardLayer* board, std::function<void()> startPlay,
                                         std::function<void()> leave);

    // The board has come down: the welcome board, then the script.
    void startFuncHelp();
    // One pass of the script; it runs again after 0.1 s until the lesson ends.
    void startFuncHelpState();
    // The next button (the tutorial's back button).
    void helpBackAction();
    bool backEnabled = true;

    // ---- the script's primitives (each adds 1 to the step)
    void helpStateInit(const char* picture, Point at, Point words, const char* background);
    void helpStateExpNext(const char* picture, Point at, Point words);
    void helpStateMatchNext(const char* picture, Point at, Point words, int matchTag, Point matchAt);
    struct Guide {
        const char* title;
        Point titleAt;
        const char* background;
        Point fingerFrom, fingerTo;
        Point mark;            // x < 0: no mark
        Point circle1, circle2;  // a coordinate <= 0: no circle
    };
    void helpStateReady(const Guide& guide);
    void helpStateMatch();
    void helpStateExp();
    void boardFadeIn();
    void boardFadeOut();
    void fingerMoveAction(Point from, Point to);
    void touchMarkAction(Point at);

    void alertButtonAction(AlertLayer* alert, int button) override;
    void onUpdateFirstFlagComplete();

protected:
    TutorialLesson() = default;

private:
    void makeSprites();
    Sprite* sprite(int tag) const;
    void step(int number);
    void showBoard(const char* picture, Point at, Point words);
    void setBackground(const std::string& picture);
    void disableNextFor(float seconds);
    void finish();
    void saveFirstFlag();
    void advance(int by = 1);

    Layer* screen_ = nullptr;  // the play screen, which owns this node
    BoardLayer* board_ = nullptr;
    std::function<void()> startPlay_;
    std::function<void()> leave_;
    bool left_ = false;
    CallbackGuard guard_{this};
};
