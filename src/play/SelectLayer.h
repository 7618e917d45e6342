#pragma once

#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "play/ItemUpgradeLayerDelegate.h"
#include "play/MissionLayerDelegate.h"
#include "shop/MoneyShopLayerDelegate.h"
#include "ui/AlertLayerDelegate.h"
#include "ui/ScrollView.h"

class Dictionary;

// The screen between home and a game: the player ticks play items (paid in gold at once,
// refunded on untick), unlocks locked ones with diamonds, upgrades them on the item upgrade panel,
// and presses start, which records the choice in the application, saves the private data and
// starts the game. No way back.
class SelectLayer : public Layer,
                    public AlertLayerDelegate,
                    public MoneyShopLayerDelegate,
                    public ScrollViewDelegate,
                    public MissionLayerDelegate,
                    public ItemUpgradeLayerDelegate {
public:
    static constexpr int kBoardTag = 2;
    static constexpr int kScrollTag = 3;
    static constexpr int kGoldLabelTag = 4;
    static constexpr int kPlusTag = 5;
    static constexpr int kPlusShopTag = 6;
    static constexpr int kTickShopTag = 9;
    static constexpr int kExplainTag = 10;
    static constexpr int kIndicatorTag = 13;
    static constexpr int kGoldAlertTag = 14;
    static constexpr int kUnlockAlertTag = 15;
    static constexpr int kUnlockShopTag = 16;
    static constexpr int kDiamondAlertTag = 17;
    static constexpr int kUnlockRetryTag = 23;
    static constexpr int kStartRetryTag = 24;
    static constexpr int kStartSaveTag = 25;
    static constexpr int kMissionTag = 30;
    static constexpr int kUpgradeTag = 31;
    static constexpr int kFirstShownItem = 7;

    static RefPtr<Scene> scene();
    static RefPtr<SelectLayer> create();

    // The shown item indexes of an "itemArray" of `count` entries, row by row.
    static std::vector<std::vector<int>> itemLayout(std::size_t count);

    MenuItemSprite* itemButton(int index) const;
    bool isTicked(int index) const;
    bool isAvailable(int index) const;
    Sprite* board() const { return board_.get(); }
    ScrollView* scrollView() const;
    Menu* startMenu() const { return startMenu_.get(); }
    // The button the player is asked to press: start, then the slot machine's start (null between).
    Menu* waitingMenu() const;

    void onEnter() override;
    void keyBackClicked() override;

    void menuDown();
    void itemAction(Ref* sender);
    void startAction(Ref* sender);
    void plusMenuAction(Ref* sender);
    void upgradeAction(Ref* sender);
    // Forgets the touched item, unticks every item (refunding it) and opens the upgrade panel.
    void upgradeRealAction();
    void doneItemUpgradeLayer(ItemUpgradeLayer* layer) override;
    // The mission drawn for the game (-1: none): saves it and pushes the game.
    void doneMissionLayer(int missionIndex) override;

    void alertButtonAction(AlertLayer* alert, int button) override;
    void moneyShopLayerExit(MoneyShopLayer* shop) override;
    void moneyShopLayerSelect(MoneyShopLayer* shop, int tag) override;

private:
    struct Item {
        int index = 0;
        RefPtr<Dictionary> content;
        RefPtr<Dictionary> status;  // null when the profile has no entry for it
        RefPtr<MenuItemSprite> button;
        bool available = false;
        bool ticked = false;
    };

    bool init();
    void makeScreen();
    void makeItemMenu();
    RefPtr<Node> itemPicture(const Item& item, bool selected) const;
    Item* itemFor(int index);
    const Item* itemFor(int index) const;
    void checkMark(Item& item);
    void unCheckMark(Item& item);
    void unCheckMarkAll();
    void setTickShown(Item& item, bool shown);
    void unlock(Item& item);
    void updateForUnlock();
    void updateForStart();
    void buildSelection();
    void refreshGold();
    void setScrollEnabled(bool enabled);
    void openMoneyShop(int tag, int type, int need);
    void closeShop(MoneyShopLayer* shop);
    void showAlert(RefPtr<AlertLayer> alert, int tag, int item);

    RefPtr<Sprite> board_;
    RefPtr<Label> goldLabel_;
    RefPtr<Menu> startMenu_;
    std::vector<Item> items_;
    int touchedItem_ = -1;
    bool starting_ = false;
    bool upgrading_ = false;
    bool entered_ = false;
    CallbackGuard guard_{this};
};
