/*
 * Shows the friends in last week's order and gives the player's reward when the confirm button is
 * pressed. makeScreen fills and sorts list_ once; the table and myRanking both read it, so the
 * place rewarded is the place shown. confirmMenuAction either goes straight on or opens the reward
 * alert, marks the week, starts the upload and the animation, and leaves going on to the alert's
 * yes button. A failed upload opens an alert of its own, whose yes button repeats only the upload.
 */
#include "social/LastWeekRankingLayer.h"

#include <cstdlib>

#include "app/GameApplication.h"
#include "bridge/GameFriends.h"
#include "bridge/GameInfo.h"
#include "bridge/GameUserInfo.h"
#include "engine/action/Actions.h"
#include "engine/platform/Log.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "profile/JxCommonUtil.h"
#include "social/FriendTableDataSource.h"
#include "social/RowParts.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/TableView.h"

namespace {

constexpr int kAlertZ = 30;
constexpr int kFlyingCopies = 45;

struct Reward {
    int gold;  // 0: hearts
    const char* picture;
};
// Indexed by the zero-based rank, so the range check in confirmMenuAction has to match the number
// of entries.
constexpr Reward kRewards[] = {{6000, "honeypot.png"}, {4000, "honeypot.png"}, {0, "strawberry.png"}};

GameApplication& app() { return GameApplication::getInstance(); }

} // namespace

RefPtr<LastWeekRankingLayer> LastWeekRankingLayer::create(std::function<void()> done) {
    auto layer = makeRef<LastWeekRankingLayer>();
    layer->done_ = std::move(done);
    layer->makeScreen();
    return layer;
}

std::string LastWeekRankingLayer::currentSeason() {
    return std::to_string(GameInfo::getInstance().nextScoreResetTimestamp);
}

// A profile that is not there counts as not paid.
bool LastWeekRankingLayer::isRewardPaid() {
    Dictionary* profile = GameUserInfo::getInstance().privateDic.get();
    return profile && profile->textForKey(kSeasonKey) == currentSeason();
}

void LastWeekRankingLayer::makeScreen() {
    Common::loadImage("mainMenu.plist", this);
    Array* friends = GameFriends::getInstance().friendArray.get();
    // A missing friend array leaves the list empty, and entries of another type are passed over.
    for (std::size_t i = 0; friends && i < friends->count(); ++i) {
        auto* person = refCast<GameFriends::LeaderBoardFriend>(friends->objectAtIndex(i));
        if (!person) continue;
        Log::info("lastWeekScore = %lld, %s", person->lastSeasonScore, person->nickname.c_str());
        list_->addObject(RefPtr<Ref>(person));
    }
    // The rank is a position in this list, so sorting has to come before the table shows it or
    // myRanking searches it.
    JxCommonUtil::sortWithLastSeason(list_.get());

    Node* stage = RowParts::addStage(this, kVeilTag);
    auto board = Sprite::createWithSpriteFrameName("lastweek_ranking_board.png");
    board->setPosition(Common::ccnp(160, 340));
    for (const char* rope : {"lastweek_ranking_board_leftstring.png", "lastweek_ranking_board_rightstring.png"}) {
        auto string = Sprite::createWithSpriteFrameName(rope);
        string->setAnchorPoint({0, 0});
        board->addChild(string);
    }
    stage->addChild(board, 1, kBoardTag);

    dataSource_ = FriendTableDataSource::create();
    dataSource_->setDelegate(this);
    dataSource_->setFriends(list_.get());
    dataSource_->setLastWeekMode(true);
    auto table = RowParts::makeTable(dataSource_.get(), dataSource_.get(), {273, 232}, {22, 60});
    board->addChild(table, 1, kTableTag);
    // The home board's cap, raised so that it covers the lower edge of this list as it does at home.
    auto cap = Sprite::createWithSpriteFrameName("home_ranking_board_under_cap.png");
    cap->setAnchorPoint({0, 0});
    cap->setPosition(Common::ccnp(0, 55));
    board->addChild(cap, 2);
    board->addChild(Common::createSingleItemMenu("confirm_wide_button", this,
                                                 menu_selector(&LastWeekRankingLayer::confirmMenuAction),
                                                 Common::ccnp(160, 0), 0, 1),
                    3);
    table->reloadDataWithReset();
}

int LastWeekRankingLayer::myRanking() const { return JxCommonUtil::getMyRanking(list_.get()); }

// Ranks 0 to 2 are rewarded; -1, for a player who is not in the list, and 3 or more go on at once.
// After the reward is given, a second press finds the week marked and goes on too.
void LastWeekRankingLayer::confirmMenuAction(Ref*) {
    app().playEffect("sound/click.mp3");
    int rank = myRanking();
    if (rank < 0 || rank > 2) return goOn();
    if (isRewardPaid()) {
        Log::info("last week's ranking reward: already paid for this week");
        return goOn();
    }
    showAlert("ranking_reward_board.png", kRewardAlert, 0);
    // The week is marked in the same upload that carries the reward.
    GameUserInfo::getInstance().privateDic->setText(kSeasonKey, currentSeason());
    // Rank 0 adds 6000 honey and rank 1 adds 4000, while rank 2 has gold 0 and takes the heart
    // branch. The amount is added here and not in updateMoney, so repeating the upload does not
    // add it again.
    const Reward& reward = kRewards[rank];
    if (reward.gold > 0) {
        JxCommonUtil::addGoldMoney(reward.gold);
        updateMoney(rank + 1);
    } else {
        updateUser(JxCommonUtil::getPossibleHeartMoney(5));
    }
    makeRewardAnimation(rank);
}

void LastWeekRankingLayer::makeRewardAnimation(int rank) {
    const Common& common = Common::sharedUtil();
    for (int i = 0; i < kFlyingCopies; ++i) {
        // Each copy stays hidden until its own delay is over, then jumps once while turning, and
        // removes itself, so nothing has to be cleaned up afterwards.
        auto copy = Sprite::createWithSpriteFrameName(kRewards[rank].picture);
        copy->setScale(common.screenScale());
        copy->setPosition(common.ccsp(160, 500));
        copy->setVisible(false);
        // Starts are spread over 0 to 0.45 seconds in steps of 0.05, landing points run from -50
        // to 319, and the turn is between 360 and 1079 degrees.
        float delay = 0.05f * static_cast<float>(lrand48() % 10);
        float x = static_cast<float>(lrand48() % 370 - 50);
        float angle = static_cast<float>(360 + lrand48() % 720);
        copy->runAction(Sequence::create(DelayTime::create(delay), Show::create(),
                                         Spawn::create(JumpTo::create(1.0f, common.ccsp(x, -140), 300 * common.screenScale(), 1),
                                                       RotateTo::create(1.0f, angle)),
                                         RemoveSelf::create()));
        // One level above the alerts, so the copies fly in front of the reward board opened just
        // before.
        addChild(copy, kAlertZ + 1);
    }
    app().playEffect("sound/highscore.mp3");
}

void LastWeekRankingLayer::updateMoney(int tag) {
    JxCommonUtil::updatePrivateData(guard_.wrap([](int) { Log::info("last week's reward uploaded"); }),
                                    guard_.wrap([this](const std::string&, const std::string&, int failed) {
                                        showAlert("check_server_connection_board.png", kMoneyAlert, failed);
                                    }),
                                    tag);
}

// The number the failure callback receives is kept as the alert's user value, and
// alertButtonAction passes it back in here when the player chooses to retry.
void LastWeekRankingLayer::updateUser(int hearts) {
    JxCommonUtil::updateUser(guard_.wrap([](int) { Log::info("last week's reward uploaded"); }),
                             guard_.wrap([this](const std::string&, const std::string&, int failed) {
                                 showAlert("check_server_connection_board.png", kHeartAlert, failed);
                             }),
                             hearts, hearts);
}

void LastWeekRankingLayer::showAlert(const char* board, int tag, int value) {
    // One alert per tag: a second failure of the same kind while its alert is open adds no other
    // board.
    if (getChildByTag(tag)) return;
    auto alert = AlertLayer::createWithBoardNameAtBase(board, 2, this, tag);
    alert->setUserValue(value);
    addChild(alert, kAlertZ, tag);
}

void LastWeekRankingLayer::alertButtonAction(AlertLayer* alert, int button) {
    // Tag and value are read before the alert leaves its parent, which may hold the last reference
    // to it.
    int tag = alert->getTag();
    int value = alert->getUserValue();
    alert->removeFromParent();
    if (button != AlertLayer::kYesButton) return;
    switch (tag) {
    case kRewardAlert: goOn(); break;
    case kMoneyAlert: updateMoney(value); break;
    case kHeartAlert: updateUser(value); break;
    default: break;
    }
}

void LastWeekRankingLayer::goOn() {
    if (!done_) return;
    // The callback is moved out and cleared before it runs. It can therefore run only once, and it
    // stays valid even if it releases this layer, because the local copy is the one being
    // executed.
    auto done = std::move(done_);
    done_ = nullptr;
    done();
}
