#pragma once

#include <vector>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "play/ItemUpgradeLayerDelegate.h"
#include "shop/MoneyShopLayerDelegate.h"
#include "ui/AlertLayerDelegate.h"
#include "ui/ScrollView.h"

class Dictionary;

// The panel over the item selection where the player buys the next level (1, then 2) of a play
// item with diamonds. The level goes into the private "itemStatusArray" and is saved at once;
// a failed save keeps the level and the diamonds paid and offers the retry. The back button
// slides the panel out and tells the delegate, which rebuilds its own list.
class ItemUpgradeLayer : public Layer,
                         public AlertLayerDelegate,
                         public MoneyShopLayerDelegate,
                         public ScrollViewDelegate {
public:
    static constexpr int kBoardTag = 1;
    static constexpr int kScrollTag = 2;
    static constexpr int kDiamondLabelTag = 3;
    static constexpr int kPlusTag = 4;
    static constexpr int kPlusShopTag = 5;
    // The upgrade board's tag is the item's level + 7: to level 1, to level 2, already final.
    static constexpr int kUpgradeAlertTag = 7;
    static constexpr int kFinalLevelTag = 9;
    // The diamond shortage of upgrade board 7 or 8 is 11 or 12; its shop 14 or 15.
    static constexpr int kShortageOffset = 4;
    static constexpr int kShopOffset = 7;
    static constexpr int kLockedTag = 16;
    static constexpr int kIndicatorTag = 17;
    static constexpr int kRetryTag = 18;
    static constexpr int kMaxLevel = 2;
    static constexpr int kPriceLabelTag = 13;
    static constexpr int kLevelTag = 6;
    static constexpr float kListMargin = 8;

    static RefPtr<ItemUpgradeLayer> create();

    // The listed item indexes of an "itemArray" of `count` entries, row by row: item 5 and
    // those from 7 on; indexes past the end are left out.
    static std::vector<std::vector<int>> itemLayout(std::size_t count);
    // The scale at which `columns` tiles of `tileWidth` fit side by side in the list's window,
    // `kListMargin` design points clear of its edges (1 when they fit at full size).
    static float fittingTileScale(const ScrollView& list, float tileWidth, std::size_t columns);

    void setDelegate(ItemUpgradeLayerDelegate* delegate) { delegate_ = delegate; }
    Sprite* board() const { return board_.get(); }
    ScrollView* scrollView() const;
    MenuItemSprite* itemButton(int index) const;
    bool isAvailable(int index) const;
    bool isListEnabled() const { return listEnabled_; }
    // The price text shown on an available item ("최종레벨" at the final level).
    std::string priceText(int index) const;

    void keyBackClicked() override;

    void itemAction(Ref* sender);
    void plusMenuAction(Ref* sender);
    void backAction(Ref* sender);

    void alertButtonAction(AlertLayer* alert, int button) override;
    void moneyShopLayerExit(MoneyShopLayer* shop) override;
    void moneyShopLayerSelect(MoneyShopLayer* shop, int tag) override;

private:
    struct Item {
        int index = 0;
        int row = 0;
        int column = 0;
        RefPtr<Dictionary> content;
        RefPtr<Dictionary> status;  // null when the profile has no entry for it
        RefPtr<MenuItemSprite> button;
        bool available = false;
    };

    bool init();
    void makeItemMenu();
    RefPtr<Sprite> itemPicture(const Item& item, bool pressed) const;
    Item* itemFor(int index);
    const Item* itemFor(int index) const;
    int levelOf(const Item& item) const;
    // The diamonds the level after `level` costs ("upgrade1price", "upgrade2price").
    int priceFor(const Item& item, int level) const;
    std::string priceTextOf(const Item& item) const;
    void setLevel(Item& item, int level);
    void updateLevel(Item& item);
    void updateMoney(int index);
    void refreshDiamonds();
    void setListEnabled(bool enabled);
    void showAlert(RefPtr<AlertLayer> alert, int tag, int index);
    void openMoneyShop(int tag, int need);
    void answer(int tag, int button);
    void backRealAction();

    ItemUpgradeLayerDelegate* delegate_ = nullptr;
    RefPtr<Sprite> board_;
    RefPtr<Label> diamondLabel_;
    std::vector<Item> items_;
    bool listEnabled_ = true;
    bool leaving_ = false;
    CallbackGuard guard_{this};
};
