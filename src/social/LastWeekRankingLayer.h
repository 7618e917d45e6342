#pragma once

#include <functional>
#include <string>

#include "engine/core/Array.h"
#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "social/FriendTableDataSourceDelegate.h"
#include "ui/AlertLayerDelegate.h"

class FriendTableDataSource;

// Last week's friend ranking, shown while loading when the message server asks for it, with the
// reward of the top three (6000 honey, 4000 honey, 5 hearts). The reward is paid once per
// ranking week: the week it was paid for is kept in the private data ("rankingRewardSeason")
// and travels with the reward's upload. The done callback runs when the player goes on.
class LastWeekRankingLayer : public Layer, public FriendTableDataSourceDelegate, public AlertLayerDelegate {
public:
    enum Tag { kVeilTag = 1, kBoardTag = 11, kTableTag = 12, kRewardAlert = 13, kMoneyAlert = 14, kHeartAlert = 15 };
    static constexpr const char* kSeasonKey = "rankingRewardSeason";

    static RefPtr<LastWeekRankingLayer> create(std::function<void()> done);

    // The ranking week now ending (the service's next reset time), as a text.
    static std::string currentSeason();
    static bool isRewardPaid();
    // The player's place in last week's order, -1 when absent.
    int myRanking() const;
    Array* lastWeekList() const { return list_.get(); }

    void confirmMenuAction(Ref* sender);
    void makeRewardAnimation(int rank);
    void updateMoney(int tag);
    void updateUser(int hearts);
    void alertButtonAction(AlertLayer* alert, int button) override;

    // FriendTableDataSourceDelegate: last week's rows have no buttons.
    void heartButtonAction(FriendTableDataSource*, int) override {}
    void cellButtonAction(FriendTableDataSource*, int, Sprite*) override {}
    void reloadTable() override {}

private:
    void makeScreen();
    void showAlert(const char* board, int tag, int value);
    void goOn();

    RefPtr<Array> list_ = Array::create();
    RefPtr<FriendTableDataSource> dataSource_;
    std::function<void()> done_;
    CallbackGuard guard_{this};
};
