#pragma once

#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "shop/MoneyShopLayerDelegate.h"
#include "shop/MoneyShopPage.h"
#include "ui/AlertLayerDelegate.h"

class AlertLayer;
class Menu;

// The panel in which the player buys game currency: honey and hearts paid with another game
// currency, diamonds paid through the host's store (InAppPurchaseCheckInventory / Request /
// Finish). Five packs a page from the content. It reports through its delegate and removes
// nothing itself: the opener removes it.
//
// The opener scales it by the screen scale, anchors it at (0, 0) at the design origin, sets the
// delegate and tag, adds it and calls setType.
class MoneyShopLayer : public Layer, public AlertLayerDelegate, public MoneyShopLayerDelegate {
public:
    enum Tag {
        kVeilTag = 1,
        kBoardTag = 2,
        kPackMenuTag = 3,
        kBackMenuTag = 4,
        kTitleTag = 5,
        kLackAlertTag = 6,
        kBuyConfirmTag = 7,
        kInnerShopTag = 8,
        kHeartFullTag = 9,
        kGoldLabelTag = 10,
        kDiamondLabelTag = 11,
        kHeartLabelTag = 12,
        kRefreshedTag = 13,     // a paid, undelivered order: confirm grants it
        kIndicatorTag = 14,
        kCloseShopTag = 15,     // confirm closes the shop
        kFinishTag = 16,        // confirm finishes the order
        kIllegalTag = 17,       // confirm closes the shop
        kUploadDiamondTag = 18, // confirm uploads the granted diamonds again
        kUpdateUserTag = 19,    // confirm sends the user update again
        kProblemTag = 20,       // confirm only closes the alert
        kRecheckTag = 21,       // a request of unknown outcome: confirm checks the inventory
    };
    static constexpr const char* kClickSound = "sound/click.mp3";
    static constexpr const char* kDoneSound = "sound/use_lock_item.mp3";

    static RefPtr<MoneyShopLayer> create();

    // Chooses the page (MoneyShopPage::Type) and drops the board in; packs giving less than
    // `need` are shown locked. The diamond page checks the store's inventory first.
    void setType(int type, int need = 0);
    int getType() const { return page_.type(); }
    int getNeed() const { return need_; }
    void setDelegate(MoneyShopLayerDelegate* delegate) { delegate_ = delegate; }
    // In a diamond shop opened by another shop: the pack the opener wanted to buy.
    void setPendingIndex(int index) { pendingIndex_ = index; }
    int getPendingIndex() const { return pendingIndex_; }

    void itemAction(Ref* sender);
    void backButtonAction(Ref* sender);
    void alertButtonAction(AlertLayer* alert, int button) override;
    void moneyShopLayerExit(MoneyShopLayer* shop) override;
    void moneyShopLayerSelect(MoneyShopLayer* shop, int tag) override;

    Menu* packMenu() const;
    Menu* backMenu() const;
    AlertLayer* alert(int tag) const;
    MoneyShopLayer* innerShop() const;

private:
    MoneyShopLayer() = default;
    void makeScreen();
    void refreshLabels();
    void setPacksEnabled(bool enabled);
    AlertLayer* showAlert(const std::string& board, int type, int tag, int value);
    void removeAlert(int tag);
    void removeIndicator();
    void close(bool bought, int tag);

    // Game money (honey and heart pages).
    bool canPay(const MoneyShopPage::Pack& pack) const;
    void showLack(int index);
    void openInnerShop(int index);
    void calculateMoney(int index);
    void sendUserUpdate(int heart);

    // Diamonds through the store.
    void checkInventory();
    void onCheckInventoryError(const std::string& status, int tag);
    void requestPurchase(int index);
    void onInAppPurchaseRequestComplete(int tag);
    void onInAppPurchaseRequestError(const std::string& status, int tag);
    void grantDiamonds(int tag);
    void updateDiamond(int tag);
    void finishPurchase(int tag, bool closeAfter);
    void onInAppPurchaseFinishComplete(int tag, bool closeAfter);

    MoneyShopPage page_;
    int need_ = 0;
    int pendingIndex_ = -1;
    MoneyShopLayerDelegate* delegate_ = nullptr;
    bool closing_ = false;
    CallbackGuard guard_{this};
};
