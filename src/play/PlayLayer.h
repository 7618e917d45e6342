#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/BoardLayer.h"
#include "board/BoardLayerDelegate.h"
#include "play/PlayPurchase.h"
#include "engine/action/Action.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "play/TutorialLesson.h"
#include "play/ResultsLayerDelegate.h"

// The screen of one game: the loading page, the board's descent, the ready-go start, the
// 60-second clock with its warnings, pause and quit, the background notice, time up and the
// end of the game, and the effects the board asks for around it. The game's state lives in the
// application object (playState, playScore, isPaused), which the board reads too.
class PlayLayer : public Layer, public BoardLayerDelegate, public ResultsLayerDelegate {
public:
    // Tags of the layer's children that other screens and tests rely on.
    static constexpr int kTag = 1;  // the layer in its scene
    static constexpr int kTimerStringTag = 2;
    static constexpr int kClockCharacterTag = 3;
    static constexpr int kLoadingPageTag = 5;
    static constexpr int kTutorialBackTag = 7;
    static constexpr int kEdgeWarningTag = 6;
    static constexpr int kNewItemOfferTag = 21;
    static constexpr int kTimeUpTag = 28;
    static constexpr int kTimeExtensionOfferTag = 29;
    static constexpr int kCountdownTag = 38;
    static constexpr int kResultsTag = 40;
    static constexpr int kPauseMenuTag = 109;  // on the board
    static constexpr float kGameSeconds = 60;

    // A scene holding a new layer (tag 1). The game's random draws start from the seed, or from
    // the clock without one.
    static RefPtr<Scene> scene(std::optional<std::uint32_t> seed = {});
    static RefPtr<PlayLayer> create(std::optional<std::uint32_t> seed = {});

    BoardLayer* board() const { return board_.get(); }
    // The seed this game's random draws started from (a replay starts there too).
    std::uint32_t seed() const { return seed_; }
    // The diamond offers of this game (pre-game item, time extension).
    PlayPurchase& purchase() { return purchase_; }
    bool isScreenReady() const { return screenReady_; }
    float elapsedSeconds() const { return elapsed_; }
    float shownSecondValue() const { return shownSecond_; }
    bool isTimeExtended() const { return timeExtended_; }
    Label* timeLabel() const { return timeLabel_.get(); }
    Sprite* dimSprite() const { return dimSprite_.get(); }
    Sprite* pauseBoard() const { return pauseBoard_.get(); }
    Menu* resumeMenu() const { return resumeMenu_.get(); }
    Menu* mainMenuMenu() const { return mainMenuMenu_.get(); }
    bool isShaking() const { return shaking_; }
    // The tutorial's script (tutorial games only).
    TutorialLesson* lesson() const { return lesson_.get(); }

    // ---- what the board asks of its screen
    void gameOverAction() override;
    void banusTimeStartAction() override;
    void makeStarForBonusTime() override;
    void makeThunder() override;
    void shakeOn() override;
    void shakeOff() override;
    // The results are over (uploaded and seen): the board rises and the game quits.
    void resultsFinished() override;

    // ---- pause and quit (buttons, back key, background notice)
    void pauseAction(Ref* sender = nullptr);
    void resumeAction(Ref* sender = nullptr);
    // Quits the game: two scene pops back past the item selection, one in a mini play or the
    // tutorial. With a sender (the pause board's button) the game's timers stop first.
    void menuAction(Ref* sender = nullptr);
    void onClose();
    void keyBackClicked() override;

    void onEnter() override;
    void onExit() override;

    // ---- the flow, step by step (each checks the state it expects)
    void endLoading();
    void menuDown();
    void startFuncStep0();
    void startFuncStep1();
    void startFuncStep2();
    void startFuncStep3();
    void onPlay();
    void playTimer(float dt);
    void afterPlayAction1();
    void afterPlayAction2();
    // The time extension was bought (the offer calls this): a 3-2-1-go count, then about ten
    // more seconds played as bonus time, without beeps.
    void timeExtensionAccepted();
    void incrementStart();

protected:
    PlayLayer() = default;
    bool init(std::optional<std::uint32_t> seed);

    // The pre-game new-item offer for the entry of "playPurchaseArray" at the index; true when it
    // is shown (it resumes the start when answered); false when the player's level of the item
    // leaves nothing to offer.
    virtual bool offerNewItem(int purchaseIndex);
    // The time-extension offer at time up; true when it is shown.
    virtual bool offerTimeExtension();
    // The results after the board settled: a ResultsLayer (tag kResultsTag) over the screen.
    virtual void showResults();
    // The tutorial's own start once the board is down: the lesson's script.
    virtual void startTutorial();
    // The tutorial's back button: the lesson's next button (on a replay it saves and leaves).
    void tutorialBackAction(Ref* sender);

private:
    void makeLoadingPage();
    void realInit();
    void makeScreen();
    void makePauseBoard();
    void makeTimer();
    void showClockCharacter(const std::string& king);
    void makeTutorialBackButton();
    void setPauseMenusEnabled(bool enabled);
    // Shows the count's picture growing in, then the next one a second later.
    void showCountStep(Sprite* count, int step);
    void showEdgeWarning();
    void createAlertSprite();
    void createStarSprite(Point at, Vec2 direction);
    // Pauses or resumes the music channel in use (the bonus channel while bonus time runs).
    void pauseMusic();
    void resumeMusic();
    void setDimmed(bool dimmed);
    Sprite* stretchedToScreen(const std::string& picture, int z);
    // Runs fn after `delay` seconds of the layer's time (actions: frozen while paused).
    void after(float delay, std::function<void()> fn);
    bool isTutorialClockless() const;

    RefPtr<BoardLayer> board_;
    RefPtr<TutorialLesson> lesson_;
    std::uint32_t seed_ = 0;
    bool screenReady_ = false;
    bool entered_ = false;
    float elapsed_ = -0.3f;
    float shownSecond_ = 0;
    bool beepLock_ = false;
    bool shaking_ = false;
    float shakeAmplitude_ = 2.0f;
    bool timeExtended_ = false;
    bool newRecord_ = false;
    RefPtr<Sprite> readySprite_;
    RefPtr<Label> timeLabel_;
    RefPtr<Sprite> dimSprite_;
    RefPtr<Sprite> pauseBoard_;
    RefPtr<Menu> resumeMenu_;
    RefPtr<Menu> mainMenuMenu_;
    RefPtr<Action> clockAnimation_;
    PlayPurchase purchase_{*this};
};
