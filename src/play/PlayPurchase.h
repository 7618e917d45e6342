#pragma once

#include "engine/core/CallbackGuard.h"
#include "engine/core/Dictionary.h"
#include "shop/MoneyShopLayerDelegate.h"
#include "ui/AlertLayerDelegate.h"

class PlayLayer;

// The diamond purchases of a game ("playPurchaseArray"): before the start, sometimes, a play item
// or a higher level of one; after time up, once, the time extension (the last entry). Both use
// the offer board, the price check, the confirmation and the save of the private data. The
// alerts and the money shop stand on the play screen; the results go back to it (the ready
// step, the extension's countdown, or the board's end).
class PlayPurchase : public AlertLayerDelegate, public MoneyShopLayerDelegate {
public:
    enum Tag {
        kNewItemOfferTag = 21,
        kConfirmTag = 22,
        kShortageTag = 23,
        kSaveFailedTag = 24,
        kTimeExtensionOfferTag = 29,
        kMoneyShopTag = 30,
    };

    explicit PlayPurchase(PlayLayer& play);

    // Shows the offer of the entry at the index; false (nothing shown) when the player's level of
    // the item leaves nothing to offer.
    bool offerNewItem(int index);
    bool offerTimeExtension();

    // The level the offer gives the item, or -1 when it offers nothing at the player's level.
    static int getNewItemIndex(const Dictionary* offer);

    void makeItemConfirmAlert(int index);
    void itemPurchase(int index);
    void updateDiamond(int index);
    void onItemPurchaseComplete(int index);
    void onItemPurchaseErrorComplete(int index);

    void alertButtonAction(AlertLayer* alert, int button) override;
    void moneyShopLayerExit(MoneyShopLayer* shop) override;
    void moneyShopLayerSelect(MoneyShopLayer* shop, int tag) override;

private:
    void priceCheck(int index);
    void showShortage(int index);
    AlertLayer* addAlert(const std::string& board, int type, int tag, int index, int z);
    void remove(int tag);
    bool isLast(int index) const;

    PlayLayer& play_;
    bool purchasing_ = false;
    CallbackGuard guard_;
};
