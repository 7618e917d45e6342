#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "board/BoardLayer.h"
#include "board/BoardLayerDelegate.h"
#include "engine/audio/NullAudioEngine.h"
#include "support/EngineHarness.h"
#include "support/TestContent.h"
#include "ui/Common.h"

// A board whose scoring events are written down before they are scored.
class ScoringBoard : public BoardLayer {
public:
    static RefPtr<ScoringBoard> create(BoardLayerDelegate* owner) {
        RefPtr<ScoringBoard> board(new ScoringBoard());
        board->init(owner);
        return board;
    }
    struct Event {
        Point point;
        int item;
        int count;
    };
    std::vector<Event> events;

    void updateComboWithObject(Dictionary* event) override {
        events.push_back({{event->floatForKey("keyX"), event->floatForKey("keyY")},
                          event->intForKey("keyItemIndex"),
                          event->intForKey("KeyNoOfZelu")});
        BoardLayer::updateComboWithObject(event);
    }
};

// What the board asked of its owner.
class BoardOwner : public BoardLayerDelegate {
public:
    BoardLayer* board = nullptr;
    int gameOvers = 0;
    bool movingAtGameOver = false;
    int thunders = 0, shakes = 0, unshakes = 0, stars = 0, bonusShows = 0;
    void gameOverAction() override {
        ++gameOvers;
        movingAtGameOver |= board->checkMove();
    }
    void makeThunder() override { ++thunders; }
    void shakeOn() override { ++shakes; }
    void shakeOff() override { ++unshakes; }
    void makeStarForBonusTime() override { ++stars; }
    void banusTimeStartAction() override { ++bonusShows; }
};

// A board on a 640 x 960 window with content for every item, one king and the doctor, its score
// label, bonus frames, bomb gauge and doctor; play starts when the test says so.
class BoardFixture : public ::testing::Test {
protected:
    static constexpr int R = 0, G = 1, B = 2, Y = 3;
    static constexpr std::uint32_t kSeed = 26;  // deals the king at column 2, row 0

    void SetUp() override {
        harness_ = std::make_unique<EngineHarness>(Size{640, 960});
        Common::resetShared({640, 960});
        previousAudio_ = AudioEngine::install(audio_);
        GameApplication::reset();
        srand48(5);  // the doctor's and the party's draws, the same in every run
        app().setConfigDic(content());
        app().playState = GameApplication::Playing;
    }
    void TearDown() override {
        harness_->director().reset();
        AudioEngine::install(previousAudio_);
        app().setConfigDic(Dictionary::create());
        GameApplication::reset();
    }

    static GameApplication& app() { return GameApplication::getInstance(); }

    // Every item has a board animation but bonus time and hints; one king; the doctor.
    static RefPtr<Dictionary> content() {
        auto config = Dictionary::create();
        auto items = Array::create();
        for (int mode = 0; mode <= 12; ++mode) {
            auto item = Dictionary::create();
            if (mode != 0 && mode != 10 && mode != 11) item->setText("ani4Play", "item" + std::to_string(mode) + "_ani");
            items->addObject(item);
        }
        config->setObject(items, "itemArray");
        return TestContent::withKingWeaponAndDoctor(config);
    }

    static void choose(int index, const std::string& level) {
        auto item = Dictionary::create();
        item->setText("itemIndex", std::to_string(index));
        item->setText("itemLevel", level);
        app().selectedItemArray->addObject(item);
    }

    // Deals and shows the board (the game starts when it enters the screen).
    ScoringBoard& build(std::uint32_t seed = kSeed) {
        Common::srand(seed);
        board_ = ScoringBoard::create(&owner_);
        owner_.board = board_.get();
        board_->setAnchorPoint({0, 0});
        board_->setPosition({40, 100});
        board_->layoutZelu();
        board_->makeScoreLabel();
        board_->makeBonusFrames();
        board_->makeBombGauge();
        board_->makeDoctor();
        auto scene = Scene::create();
        scene->addChild(board_);
        harness_->runScene(scene);
        return *board_;
    }
    ScoringBoard& play(std::uint32_t seed = kSeed) {
        build(seed);
        board_->onPlay();
        return *board_;
    }

    // Plain pieces (R, G) in even columns and (B, B) in odd ones: nothing matches, and no half
    // shows the king's yellow.
    void paintQuiet() {
        for (int row = 0; row < BoardRules::kRows; ++row)
            for (int column = 0; column < BoardRules::kColumns; ++column)
                if (!at(column, row)->isKing) at(column, row)->setBothIndex(column % 2 ? B : R, column % 2 ? B : G);
    }

    ZeluLayer* at(int column, int row) { return board_->grid[row][column].get(); }
    static Point cellPosition(int column, int row) {
        return {112.0f * static_cast<float>(column), 104.0f * static_cast<float>(BoardRules::kRows - 1 - row)};
    }
    // Runs frames until nothing moves, spins or is held for a tenth of a second.
    void settle(double limit = 5) {
        double quiet = 0;
        for (double t = 0; t < limit && quiet < 0.1; t += EngineHarness::kFrame) {
            harness_->step();
            quiet = board_->checkMove() || board_->heldPiece ? 0 : quiet + EngineHarness::kFrame;
        }
    }
    int piecesWithMode(int mode) {
        int n = 0;
        for (auto& row : board_->grid)
            for (auto& piece : row) n += piece->itemMode == mode ? 1 : 0;
        return n;
    }

    std::unique_ptr<EngineHarness> harness_;
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previousAudio_;
    BoardOwner owner_;
    RefPtr<ScoringBoard> board_;
};
