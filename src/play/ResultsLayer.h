#pragma once

#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "play/GameResult.h"
#include "play/ResultsLayerDelegate.h"
#include "ui/AlertLayerDelegate.h"
#include "ui/IncrementLabel.h"

// The end of a game: the game-over board with the experience, honey, level bonus and the
// counted score; the upload of the result (and of the level-up hearts) with a retry that
// repeats until it succeeds; then, as the player confirms, the record, level-up, level-5 gift
// and ranking-climb panels. It tells its delegate to leave only once the uploads have
// succeeded, so a game's score, honey and experience are never lost to the screen's pop.
class ResultsLayer : public Layer, public AlertLayerDelegate {
public:
    static constexpr int kBackdropTag = 8;
    static constexpr int kUploadRetryTag = 25;
    static constexpr int kHeartRetryTag = 26;
    static constexpr int kRecordPanelTag = 31;
    static constexpr int kPaperTag = 32;
    static constexpr int kLevelUpPanelTag = 33;
    static constexpr int kClimbTag = 34;
    static constexpr int kClimbFriendRowTag = 35;
    static constexpr int kClimbOwnRowTag = 36;
    static constexpr int kLevel5GiftTag = 37;

    // `board` is the game's board: it takes no touches once the player confirms. The result is
    // granted (gold, diamonds, the final score) and uploaded when the layer enters the screen.
    static RefPtr<ResultsLayer> create(ResultsLayerDelegate* delegate, Layer* board, const GameResult& result);

    const GameResult& result() const { return result_; }
    Sprite* gameOverBoard() const { return gameOverBoard_.get(); }
    IncrementLabel* scoreLabel() const { return scoreLabel_.get(); }
    // The button the panel shown asks the player to press (null while none waits).
    Menu* waitingMenu() const { return waitingMenu_.get(); }
    // The confirm button of a failed upload's retry alert, while one is shown.
    Menu* retryMenu() const;
    bool isUploadSettled() const { return resultUploaded_ && heartsUploaded_; }

    void onEnter() override;

    // ---- the sequence, in order
    void gameOverScoreAninStart();
    void updateResult();
    void updateHeart(int hearts);
    void endAction(Ref* sender);
    void checkNewRecord();
    void endNewRecord(Ref* sender);
    void checkLevelUp();
    void endLevelUp(Ref* sender);
    void checkLevel5Gift();
    void checkRankingChamge();
    void changeRanking();
    void endRankingChamge();
    void boardUpAction();

    void alertButtonAction(AlertLayer* alert, int button) override;

private:
    ResultsLayer(ResultsLayerDelegate* delegate, Layer* board, const GameResult& result);
    void start();
    void grant();
    void makeGameOverBoard();
    void addResultNumber(int value, float x);
    void addBoardAnimations();
    void onUpdateResultComplete();
    void onUpdateResultErrorComplete(const std::string& status, const std::string& message);
    void onUpdateHeartComplete(int hearts);
    void onUpdateHeartErrorComplete(const std::string& status, const std::string& message, int hearts);
    void showRetryAlert(int tag, int payload);
    // A panel on the results board's picture with its title, sparkles, confetti and x button.
    Sprite* showPanel(int tag, const char* title, SEL_MenuHandler close, const char* sound);
    static void addRays(Sprite* panel);
    static void addWords(Sprite* panel, const std::string& words, float size, float y);
    void closePanel(int tag);
    void after(float delay, std::function<void()> fn);

    ResultsLayerDelegate* delegate_;
    Layer* board_;
    GameResult result_;
    bool started_ = false;
    bool confirmed_ = false;
    bool resultUploaded_ = false;
    bool heartsUploaded_ = false;
    bool waitingToLeave_ = false;
    bool left_ = false;
    RefPtr<Sprite> gameOverBackground_;
    RefPtr<Sprite> gameOverBoard_;
    RefPtr<IncrementLabel> scoreLabel_;
    RefPtr<Menu> waitingMenu_;
    CallbackGuard guard_{this};
};
