#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Dictionary.h"
#include "engine/scene/Layer.h"
#include "profile/ContentTables.h"
#include "shop/MoneyShopLayerDelegate.h"
#include "ui/AlertLayerDelegate.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

class AlertLayer;
class Label;
class Sprite;
class SpriteFrame;
class TableView;

// What the accessory and the weapon shop share: a board sliding in over my room with a list of
// goods, try-on by touch, purchase through a confirmation board, the money label, and leaving or
// switching with the unpaid try-ons taken off. A subclass names its goods, slots and pictures.
//
// Money is charged once per purchase: a save that fails is retried on its own, never by paying
// again. The purchase's upload carries only what was bought; other try-ons still worn stay on
// the screen but are not sent.
class WardrobeShopLayer : public Layer,
                          public TableViewDataSource,
                          public TableViewDelegate,
                          public AlertLayerDelegate,
                          public MoneyShopLayerDelegate {
public:
    enum Tag {
        kLockTag = 1,
        kBoardLayerTag = 2,
        kMoneyLabelTag = 10,
        kPlusTag = 11,
        kListTag = 20,
        kSwitchTag = 21,
        kBackTag = 22,
    };
    enum CellTag { kCellItemTag = 1, kPictureTag = 2, kTitleTag = 3, kPriceTag = 4, kCurrencyTag = 5, kBuyTag = 6,
                   kBoughtTag = 7 };
    enum AlertTag {
        kBuyAlert = 5,
        kMoneyShopForGold = 8,
        kMoneyShopForDiamonds = 9,
        kMoneyShopFromPlus = 12,
        kLeaveAlert = 13,
        kSwitchAlert = 14,
        kLeaveSaveAlert = 15,
        kSwitchSaveAlert = 16,
        kPurchaseSaveAlert = 17,
    };
    static constexpr const char* kConnectionBoard = "check_server_connection_board.png";

    // ---- the list
    Size cellSizeForTable(TableView* table) override;
    RefPtr<TableViewCell> tableCellAtIndex(TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(TableView* table) override;
    void tableCellTouched(TableView*, TableViewCell*) override {}

    // ---- actions
    void tableSelectAction(Ref* sender);
    void tableBuyAction(Ref* sender);
    void backButtonAction(Ref* sender);
    void switchButtonAction(Ref* sender);
    void plusButtonAction(Ref* sender);
    void keyBackClicked() override;
    void alertButtonAction(AlertLayer* alert, int button) override;
    void moneyShopLayerExit(MoneyShopLayer* shop) override;
    void moneyShopLayerSelect(MoneyShopLayer* shop, int tag) override;
    // Pays for row r when the money covers it, then saves; nothing changes when it does not.
    // The owner (the buy board or the money shop) is removed.
    void purchase(Node* owner, int row);

    // ---- state, for the screen and its tests
    TableView* list() const;
    Node* boardLayer() const { return board_; }
    int goodsCount() const { return static_cast<int>(entries_.size()); }
    // Content position of the good in row r (-1 outside the list).
    int entryOfRow(int row) const;
    ContentTables::Price priceOfRow(int row) const;
    bool listTouchable() const { return listTouchable_; }
    Sprite* preview(const std::string& slot) const;
    // A try-on is worn and not bought.
    bool haveUnpurchaseItem();

protected:
    struct Look {
        const char* board;
        const char* leftString;
        const char* rightString;
        const char* switchButton;
        const char* buyPicture;  // "%s" = the good's "imageName"
        const char* plusButton;
        Point plusAt;
        bool moneyInDiamonds;
        int goldAlertTag;
        int diamondAlertTag;
    };

    explicit WardrobeShopLayer(Look look) : look_(look) {}
    // Collects the goods and builds the screen; the subclass's pieces come through the hooks.
    void build();

    // ---- what a subclass says
    virtual const Array* goodsTable() const = 0;
    virtual bool offers(const Dictionary* entry) const = 0;
    virtual bool isWorn(int entry) const = 0;
    virtual bool isPurchased(int entry) const = 0;
    virtual bool markPurchased(int entry) = 0;
    virtual Dictionary* wornDic() const = 0;
    virtual void setWorn(const std::string& slot, int number) = 0;
    virtual RefPtr<SpriteFrame> wornFrame(const std::string& slot) const = 0;
    // The character and its slots on the board layer (fills the preview).
    virtual void makePreview(Node* board) = 0;
    // The power pictures and labels on the board layer.
    virtual void makePowerDisplay(Node* board) = 0;
    // The good of the row was touched.
    virtual void selectRow(int row) = 0;
    // The good was put on: the power picture and sound.
    virtual void showWorn(const Dictionary* entry) = 0;
    // Before the unpaid check of a leave confirmed through the alert.
    virtual void beforeLeavingWithTryOns() {}
    // Before any unpaid check (the accessory shop's colour slot).
    virtual void normaliseWorn() {}
    virtual void tellExit(bool move) = 0;

    void setPreview(const std::string& slot, RefPtr<Sprite> sprite) { preview_[slot] = sprite.get(); }
    void refreshPreview(const std::string& slot);
    void reloadList();
    void setListTouchable(bool touchable);
    void refreshMoneyLabel();
    const Dictionary* entryDic(int entry) const;
    static std::string imageName(const Dictionary* entry);
    // The power animation: 10 frames of 0.05 s, then a second's pause, for ever.
    static RefPtr<Sprite> abilityAnimation(const std::string& name, Point position);

private:
    void makeBoard();
    void makeList(Node* board);
    void slideIn();
    void showAlert(RefPtr<AlertLayer> alert, int tag, int value);
    void showBuyBoard(int row);
    void removeUnpurchaseItem();
    void savePurchase(int row);
    void onPurchaseSaved(int row);
    void leave(bool move);
    void saveBeforeLeaving(bool move);
    void onLeaveSaved(bool move);
    void openMoneyShop(int shopTag, int type, int amount, int row);
    void closeAlert(AlertLayer* alert);
    // The shortage alert a money shop was opened from.
    int alertOfMoneyShop(int shopTag) const;

    Look look_;
    std::vector<int> entries_;  // content positions of the listed goods
    std::map<std::string, Sprite*> preview_;  // children of the board layer
    Node* board_ = nullptr;
    bool listTouchable_ = true;
    bool leaving_ = false;
    int moneyShopRow_ = -1;  // the row a money shop was opened for
    // Per slot, the bought good worn when the shop opened or bought since: an unpaid try-on
    // gives its slot back to it.
    std::map<std::string, int> keptOn_;
    CallbackGuard guard_{this};
};
