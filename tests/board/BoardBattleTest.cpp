#include <gtest/gtest.h>

#include <cstdlib>

#include "board/BoardFixture.h"
#include "board/DoctorLayer.h"
#include "bridge/GameUserInfo.h"

namespace {

using namespace BoardRules;

// The fixture's content: the doctor has 25 energy, power 8 and pays 30000; the king attacks
// with 10 and defends with 3; the weapon has no flight ("none").
class BoardBattleTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        play();
        paintQuiet();
        board_->doctorMoveUp();
        harness_->run(3);
    }
    void kingJoints(int n) {
        for (int i = 0; i < n; ++i) board_->updateKingEnergy(board_->kingColorIndex);
    }
    // Full gauges until the doctor is beaten.
    void beatTheDoctor() {
        while (board_->doctorEnergy > 0) {
            kingJoints(8);
            harness_->run(1.5);
        }
    }
    int partyBeams() { return audio_->count("playEffect", "sound/user_energy_full_up_weapon.mp3"); }
};

TEST_F(BoardBattleTest, EightKingColourJointsMakeOneAttack) {
    EXPECT_EQ(board_->kingAttackPower, 10);
    EXPECT_EQ(board_->kingDefencePower, 3);
    kingJoints(7);
    board_->updateKingEnergy(R);  // other colours give nothing
    EXPECT_EQ(board_->kingEnergy, 28);
    EXPECT_FLOAT_EQ(board_->kingGauge()->getRate(), 28.0f / 32);
    EXPECT_FALSE(board_->kingAttacking);
    kingJoints(1);
    EXPECT_EQ(board_->kingEnergy, 0);
    EXPECT_TRUE(board_->kingAttacking);
    harness_->run(1.5);
    EXPECT_EQ(board_->doctorEnergy, 15);
    EXPECT_FALSE(board_->kingAttacking);
    EXPECT_FLOAT_EQ(board_->doctor->gauge()->getRate(), 15.0f / 25);
    EXPECT_EQ(audio_->count("playEffect", "sound/enemy_attacked.mp3"), 1);
}

TEST_F(BoardBattleTest, EveryWeaponTypeLandsAndAnUnknownOneActsAsNone) {
    for (const char* type : {"spin", "move", "beam", "none", "laser sword"}) {
        SCOPED_TRACE(type);
        board_->doctorEnergy = 25;
        board_->weaponDic->setText("type", type);
        board_->kingAttack();  // it may wait for a drift of the doctor
        harness_->run(2.5);
        EXPECT_EQ(board_->doctorEnergy, 15);
        EXPECT_FALSE(board_->kingAttacking);
    }
}

TEST_F(BoardBattleTest, AnAttackWaitsForTheDoctorsDriftAndStopsWithPlay) {
    board_->doctorMoving = true;
    board_->kingAttack();
    harness_->run(1);
    EXPECT_FALSE(board_->kingAttacking);
    board_->doctorMoving = false;
    harness_->run(1.5);
    EXPECT_EQ(board_->doctorEnergy, 15);

    board_->kingAttacking = true;  // an attack that never ends (an earlier game's weapon)
    board_->kingAttack();
    app().playState = GameApplication::TimeUp;  // the waiting attack gives up with the game
    harness_->run(1);
    app().playState = GameApplication::Playing;
    harness_->run(1);
    EXPECT_EQ(board_->doctorEnergy, 15);
}

TEST_F(BoardBattleTest, TheDoctorIsBeatenOnceAndLaterFullGaugesStartPartiesOfTen) {
    app().playScore = 1000;
    beatTheDoctor();
    EXPECT_LE(board_->doctorEnergy, 0);
    EXPECT_EQ(app().playScore, 1000 + 30000);
    EXPECT_EQ(board_->scoreLabel->getString(), "31,000");
    EXPECT_TRUE(board_->kingAttacking);  // no further attack starts
    harness_->run(1);
    EXPECT_GT(board_->doctor->getPosition().y, 2 * 350 + 300);  // flown off
    board_->kingAttackDelayDone();  // a late landing pays nothing more
    EXPECT_EQ(app().playScore, 31000);

    // A party beams at ten pieces, skipping one that falls when its turn comes.
    paintQuiet();
    const std::size_t eventsBefore = board_->events.size();
    kingJoints(8);
    harness_->run(2);
    const int firstParty = partyBeams();
    EXPECT_GE(firstParty, 5);
    EXPECT_LE(firstParty, 10);
    // The party scores nothing: whatever scored since are the matches of the pieces it sent down.
    for (std::size_t n = eventsBefore; n < board_->events.size(); ++n) {
        EXPECT_EQ(board_->events[n].item, 0);
        EXPECT_LE(std::abs(board_->events[n].count), 3);
    }
    settle();
    board_->kingAttack();  // a waiting attack after the doctor is beaten is a party, not a poll
    harness_->run(2);
    EXPECT_GT(partyBeams(), firstParty);
    harness_->run(5);
    EXPECT_LE(partyBeams(), firstParty + 10);
}

TEST_F(BoardBattleTest, DamageToTheKingIsNeverBelowOne) {
    struct Case {
        int power, defence, energy, after;
    } cases[] = {{8, 3, 20, 15}, {8, 8, 20, 19}, {2, 30, 20, 19}, {8, 3, 2, 0}};
    for (const auto& c : cases) {
        board_->doctorPower = c.power;
        board_->kingDefencePower = c.defence;
        board_->kingEnergy = c.energy;
        board_->doctorShooting = true;
        board_->doctorAttackShoot(board_->kingPiece);
        harness_->run(0.4);
        EXPECT_EQ(board_->kingEnergy, c.after) << c.power << " against " << c.defence;
        EXPECT_FALSE(board_->doctorShooting);
        EXPECT_FLOAT_EQ(board_->kingGauge()->getRate(), static_cast<float>(c.after) / 32);
    }
}

TEST_F(BoardBattleTest, AShotAtAPieceThatBecameAnItemTakesTheItemBranch) {
    board_->doctorEnergy = 20;
    ZeluLayer* target = at(1, 4);
    board_->doctorAttackShoot(target);
    harness_->run(0.1);
    target->functionWithMode(kThunder);  // while the shot flies
    harness_->run(0.3);
    EXPECT_EQ(target->itemMode, 0);
    EXPECT_EQ(board_->doctorEnergy, 22);
    EXPECT_FLOAT_EQ(board_->doctor->gauge()->getRate(), 22.0f / 25);

    board_->doctorEnergy = 24;
    at(3, 2)->functionWithMode(kRowFire);
    board_->doctorAttackShoot(at(3, 2));
    harness_->run(0.4);
    EXPECT_EQ(board_->doctorEnergy, 25);  // never above the maximum

    board_->doctorAttackShoot(at(0, 3));  // a plain piece is recoloured, matching none
    harness_->run(0.4);
    EXPECT_NE(at(0, 3)->leftKind, at(0, 3)->rightKind);
    EXPECT_NE(at(0, 3)->rightKind, at(1, 3)->leftKind);
    EXPECT_EQ(board_->doctorEnergy, 25);
}

TEST_F(BoardBattleTest, TheAttackPatternRestartsAtStepZeroFiveSecondsAfterAKingHit) {
    board_->doctorAttackStep = 4;
    board_->doctorAttackTimer = 4;
    board_->doctorMoveTimer = 0;
    kingJoints(8);
    harness_->run(0.6);  // the hit has landed: clock and pattern start over
    EXPECT_EQ(board_->doctorAttackStep, 0);
    EXPECT_LT(board_->doctorAttackTimer, 0.6f);
    harness_->run(3.8);
    EXPECT_FALSE(board_->doctorShooting);
    harness_->run(1.3);
    EXPECT_TRUE(board_->doctorShooting);
    EXPECT_EQ(audio_->count("playEffect", "sound/enemy_weapon.mp3"), 0);
    harness_->run(2);
    EXPECT_EQ(audio_->count("playEffect", "sound/enemy_weapon.mp3"), 1);
    EXPECT_EQ(board_->doctorAttackStep, 1);  // step 0 fired: a plain piece
    EXPECT_EQ(board_->kingEnergy, 0);
    EXPECT_FALSE(board_->doctorShooting);
}

TEST_F(BoardBattleTest, TheDoctorAttacksEveryFiveSecondsAlongItsPattern) {
    harness_->run(20.5);
    EXPECT_EQ(audio_->count("playEffect", "sound/enemy_weapon.mp3"), 4);
    EXPECT_EQ(board_->doctorAttackStep, 4);
    EXPECT_LT(board_->kingEnergy, 1);  // step 2 shot the king (from an empty gauge)
}

// ------------------------------------------------------------------------------ the tutorial

TEST_F(BoardFixture, NothingOfTheDoctorInTheTutorial) {
    app().isTutorialPlay = true;
    play();
    board_->doctorMoveUp();
    harness_->run(3);
    const Point still = board_->doctor->getPosition();
    for (int n = 0; n < 8; ++n) board_->updateKingEnergy(board_->kingColorIndex);
    EXPECT_FALSE(board_->kingAttacking);
    EXPECT_EQ(board_->kingEnergy, 0);  // it still fills, without attacks
    harness_->run(15);
    EXPECT_EQ(board_->doctor->getPosition(), still);  // no bobbing, no drift
    EXPECT_EQ(board_->doctorEnergy, 25);
    EXPECT_FALSE(board_->doctorShooting);
    EXPECT_EQ(audio_->count("playEffect", "sound/enemy_weapon.mp3"), 0);
    EXPECT_EQ(board_->doctorAttackStep, 0);
}

// ------------------------------------------------------------------------------ the king's looks

TEST_F(BoardFixture, TheKingWearsTheAccessoriesOfTheProfile) {
    auto config = content();
    auto accessories = Array::create();
    for (const char* entry : {"ribbon WW", "cap WT", "monocle WG", "scarf WH", "paint WC"}) {
        std::string text(entry);
        auto accessory = Dictionary::create();
        accessory->setText("imageName", text.substr(0, text.find(' ')));
        accessory->setText("category", text.substr(text.find(' ') + 1));
        accessory->setText("power", "2");
        if (text.find("WC") != std::string::npos) accessory->setText("colorIndex", "1");
        accessories->addObject(accessory);
    }
    config->setObject(accessories, "accessoryArray");
    app().setConfigDic(config);
    auto worn = Dictionary::create();
    const char* slots[] = {"WW", "WT", "WG", "WH", "WC"};
    for (int n = 0; n < 5; ++n) worn->setText(slots[n], std::to_string(n + 1));
    auto publicDic = Dictionary::create();
    publicDic->setObject(worn, "AD");
    publicDic->setText("KI", "0");
    auto privateDic = Dictionary::create();
    auto owned = Array::create();
    for (const char* o : {"1", "1", "1", "0", "1"}) owned->addString(o);  // the scarf is a try-on
    privateDic->setObject(owned, "PAA");
    GameUserInfo::getInstance().publicDic = publicDic;
    GameUserInfo::getInstance().privateDic = privateDic;

    build();
    EXPECT_EQ(board_->kingColorIndex, G);  // the worn colour
    EXPECT_EQ(board_->kingDefencePower, 3 + 2 * 4);  // the try-on adds nothing
    const char* pictures[] = {"play_ribbon_pandy.png", "play_cap_pandy.png", "play_monocle_pandy.png", "wear_null.png"};
    for (int n = 0; n < 4; ++n) {
        auto* accessory = dynamic_cast<Sprite*>(board_->kingPiece->getChildByTag(100 + n));
        ASSERT_NE(accessory, nullptr) << n;
        EXPECT_EQ(accessory->missingName(), pictures[n]);
        EXPECT_EQ(accessory->getZOrder(), 3);
        EXPECT_EQ(accessory->getPosition(), Point(56, 52));
    }
    auto* gauge = dynamic_cast<Gauge*>(board_->kingPiece->getChildByTag(51));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->getRate(), 0);
    EXPECT_EQ(gauge->getGaugeRect().origin, Point(26, 6));

    harness_->director().reset();
    app().isMiniPlay = true;  // a guest's king wears nothing and plays yellow
    build();
    EXPECT_EQ(board_->kingPiece->getChildByTag(100), nullptr);
    EXPECT_EQ(board_->kingColorIndex, Y);
    EXPECT_NE(board_->kingPiece->getChildByTag(51), nullptr);
    GameUserInfo::getInstance().publicDic = nullptr;
    GameUserInfo::getInstance().privateDic = nullptr;
}

}  // namespace
