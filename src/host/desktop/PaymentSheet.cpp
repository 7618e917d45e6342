/*
 * Asks the player to confirm a diamond pack's price and reports the choice through a callback. The
 * sheet object is both the alert's delegate and its user object, so a button press and a newer
 * request each reach it and end in the same closing step. That step takes the callback out before
 * calling it, so one request gets at most one answer.
 */
#include "host/desktop/PaymentSheet.h"

#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "shop/MoneyShopPage.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/PriceTag.h"

namespace {

const Color3B kInk{90, 50, 20};

void addLine(Sprite& board, const std::string& text, float size, float heightShare) {
    auto line = Label::create(text, "", size);
    line->setColor(kInk);
    line->setPosition({board.getContentSize().width / 2, board.getContentSize().height * heightShare});
    board.addChild(line, 5);
}

} // namespace

AlertLayer* PaymentSheet::shown() {
    Scene* scene = Director::getInstance().getRunningScene();
    return scene ? dynamic_cast<AlertLayer*>(scene->getChildByTag(kTag)) : nullptr;
}

void PaymentSheet::ask(int pack, Decision decided) {
    const auto offer = MoneyShopPage::ofType(MoneyShopPage::kDiamond).pack(pack);
    Scene* scene = Director::getInstance().getRunningScene();
    if (!offer || !scene) {
        Log::warning("store: no pack %d to offer (or no screen); the purchase is cancelled", pack);
        decided(false);
        return;
    }
    // The earlier request's callback gets its false here, before the new sheet is built.
    if (AlertLayer* earlier = shown()) {
        if (auto* sheet = dynamic_cast<PaymentSheet*>(earlier->getUserObject())) sheet->decide(earlier, false);
    }
    RefPtr<PaymentSheet> sheet(new PaymentSheet(std::move(decided)));
    auto alert = AlertLayer::createWithBoardNameAtBase("payment_sheet_board.png", 0, sheet.get(), kTag);
    alert->setYesMenuSpriteWithCStr("pay_button");
    alert->setNoMenuSpriteWithCStr("cancel_payment_button");
    if (Sprite* board = alert->getBoradSprite()) {
        addLine(*board, PriceTag::text(PriceTag::Currency::Diamond, offer->amount) + "개", 40, 0.49f);
        addLine(*board, PriceTag::text(PriceTag::Currency::Won, offer->price), 40, 0.36f);
        addLine(*board, "데스크톱 샌드박스 스토어: 실제로 청구되지 않아요", 20, 0.24f);
    }
    alert->setUserObject(sheet);  // the sheet lives as long as its alert
    scene->addChild(alert, kZ, kTag);
}

void PaymentSheet::alertButtonAction(AlertLayer* alert, int button) { decide(alert, button == AlertLayer::kYesButton); }

void PaymentSheet::decide(AlertLayer* alert, bool pay) {
    // Removing the alert may drop the last reference to this sheet, so one is held until the
    // callback has returned.
    RefPtr<PaymentSheet> keep(this);
    Decision decided = std::move(decided_);
    decided_ = nullptr;
    // The alert leaves before the callback runs, so a callback that asks again does not find this
    // one still shown.
    alert->removeFromParent();
    if (decided) decided(pay);
}
