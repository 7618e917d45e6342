/*
 * Drives the item upgrade panel on a headless engine, from the press on an item to the server's
 * answer. The fixture puts content, saved item levels and three diamonds in place, then adds the
 * panel to the root scene. A test presses an item, answers the alerts that follow and plays the
 * server by answering the save request. Diamonds and levels live in the shared user's private
 * dictionary, which the panel changes and the helpers read back, so the results are checked there
 * as well as on the panel's pictures.
 */
#include <gtest/gtest.h>

#include "engine/render/SpriteFrameCache.h"
#include "play/ItemPicture.h"
#include "play/ItemUpgradeLayer.h"
#include "play/ProfilePlayFixture.h"
#include "play/SelectLayer.h"
#include "profile/JxCommonUtil.h"
#include "shop/MoneyShopLayer.h"
#include "social/RankingArt.h"
#include "ui/DiamondAlert.h"

namespace {

// Items 0..13 of a level-1 player: item 9 has "minLevel" -1 (locked here), item 12 needs level 99
// but was bought, item 13 has no status entry. Upgrades cost 3 and 8 diamonds.
RefPtr<Dictionary> content() {
    auto array = Array::create();
    for (int i = 0; i < 14; ++i) {
        auto item = Dictionary::create();
        item->setText("image4Select", i % 2 ? "freeze" : "paint");
        item->setInt("price", 100);
        item->setInt("minLevel", i == 9 ? -1 : i == 12 ? 99 : 1);
        item->setInt("unlockPrice", 5);
        // The two prices belong to the steps from level 0 to 1 and from 1 to 2, so an item at
        // level 2 has nothing left to buy.
        item->setInt("upgrade1price", 3);
        item->setInt("upgrade2price", 8);
        array->addObject(item);
    }
    auto config = Dictionary::create();
    config->setObject(array, "itemArray");
    return config;
}

}  // namespace

TEST(ItemUpgradeLayout, ListsItemFiveAndThoseFromSevenSkippingIndexesPastTheEnd) {
    using Rows = std::vector<std::vector<int>>;
    // The expected rows fit a list of (count - 6) places shared by two rows, the first taking the
    // odd one: 14 gives 8 places, four and four; 13 gives 7, four and three.
    EXPECT_EQ(ItemUpgradeLayer::itemLayout(14), (Rows{{5, 7, 8, 9}, {10, 11, 12, 13}}));
    EXPECT_EQ(ItemUpgradeLayer::itemLayout(13), (Rows{{5, 7, 8, 9}, {10, 11, 12}})) << "13 is past the end";
    // Two places give one item to each row, rather than both to the first.
    EXPECT_EQ(ItemUpgradeLayer::itemLayout(8), (Rows{{5}, {7}}));
    // With no places left even item 5 is not listed, though index 5 exists. Both rows are still
    // returned, empty.
    EXPECT_EQ(ItemUpgradeLayer::itemLayout(6), (Rows{{}, {}}));
    EXPECT_EQ(ItemUpgradeLayer::itemLayout(0), (Rows{{}, {}}));
}

// The test object is itself the panel's delegate, so the panel's closing call lands in done_.
class ItemUpgradeFixture : public ProfilePlayFixture, public ItemUpgradeLayerDelegate {
protected:
    void SetUp() override {
        // The base goes first: the user, root scene and harness used below come from it.
        ProfilePlayFixture::SetUp();
        GameApplication::getInstance().setConfigDic(content());
        auto statuses = Array::create();
        for (int i = 0; i < 13; ++i) {
            auto status = Dictionary::create();
            // Item 8 starts at the last level. The others start at 0, where the next step costs 3.
            status->setInt("itemLevel", i == 8 ? 2 : 0);
            status->setText("isPurchased", i == 12 ? "1" : "0");
            statuses->addObject(status);
        }
        user().privateDic->setObject(statuses, "itemStatusArray");
        // Exactly the price of a first upgrade, so the fixture starts on the boundary between
        // paying and falling short.
        setDiamonds(3);
        auto layer = ItemUpgradeLayer::create();
        layer->setDelegate(this);
        // A plain pointer: the root scene keeps the panel alive from the next line on, and it must
        // not be used once the panel has left its parent, unless a test holds its own reference.
        upgrade_ = layer.get();
        root_->addChild(layer);
        harness_->step(0);
    }
    void TearDown() override {
        // GameApplication is shared by all tests in the process, so this test's items are replaced
        // by empty content before the next one runs.
        GameApplication::getInstance().setConfigDic(Dictionary::create());
        ProfilePlayFixture::TearDown();
    }
    void doneItemUpgradeLayer(ItemUpgradeLayer* layer) override { done_.push_back(layer); }

    // The utility takes a difference, not a total: going from 3 to 2 adds -1, and from 2 to 12
    // adds 10.
    static void setDiamonds(int diamonds) { JxCommonUtil::addDiamondMoney(diamonds - JxCommonUtil::getDiamondMoney()); }
    // Levels are stored as numbers but read back as text, so tests compare with "1" and not 1. The
    // index must have a status entry, which item 13 lacks.
    static std::string level(int index) {
        return user().privateDic->arrayForKey("itemStatusArray")->dictionaryAtIndex(static_cast<std::size_t>(index))->textForKey("itemLevel");
    }
    // Calls the item's action directly, without a touch passing through the list. Whether the list
    // would accept touches is therefore checked apart, with isListEnabled().
    void touch(int index) { upgrade_->itemAction(upgrade_->itemButton(index)); }
    // The price text on the item's picture.
    std::string shownPrice(int index) const {
        // The label hangs two levels below the button's normal image: first the cover, then the
        // price. If either is missing the text "(none)" makes the comparison fail readably instead
        // of reading a null pointer.
        Node* cover = upgrade_->itemButton(index)->getNormalImage()->getChildByTag(ItemPicture::kCoverTag);
        auto* label = cover ? dynamic_cast<Label*>(cover->getChildByTag(ItemUpgradeLayer::kPriceLabelTag)) : nullptr;
        return label ? label->getString() : "(none)";
    }
    Node* child(int tag) const { return upgrade_->getChildByTag(tag); }
    // Each matching request adds 1, since the comparison counts as 0 or 1. The host keeps its
    // requests, so a retry raises the total from 1 to 2.
    std::size_t saves() const {
        std::size_t n = 0;
        for (const std::string& request : host_->requests()) n += request.find("UpdatePrivateData") != std::string::npos;
        return n;
    }

    ItemUpgradeLayer* upgrade_ = nullptr;
    std::vector<ItemUpgradeLayer*> done_;
};

// Four columns of the generated tiles are wider than the list's window at full size: still every
// listed item lies whole inside the window when the panel opens.
TEST_F(ItemUpgradeFixture, EveryListedItemLiesWholeInsideTheListsWindow) {
    RankingArt art;  // the generated pictures, at their sizes
    GameApplication::getInstance().setConfigDic(content());
    // A second panel is needed because the fixture's own was built before the generated pictures
    // existed.
    auto layer = ItemUpgradeLayer::create();
    root_->addChild(layer);
    harness_->step(0);
    ScrollView* list = layer->scrollView();
    ASSERT_NE(list, nullptr);
    const Size window = list->getViewSize();
    for (const auto& row : ItemUpgradeLayer::itemLayout(14))
        for (int index : row) {
            SCOPED_TRACE(index);
            // The box is measured in the list's coordinates, so it can be compared with 0 and the
            // window's size directly.
            const Rect drawn = RankingArt::drawnBox(layer->itemButton(index), list);
            EXPECT_GT(drawn.size.width, 100) << "the generated tile, not a placeholder";
            EXPECT_GE(drawn.minX(), 0);
            EXPECT_LE(drawn.maxX(), window.width);
            EXPECT_GE(drawn.minY(), 0);
            EXPECT_LE(drawn.maxY(), window.height);
        }
    // The panel leaves while the generated pictures are still there; art is destroyed at the end
    // of the test.
    layer->removeFromParent();
}

// Payment and level change happen at the confirmation, before the server has answered: 3 - 3
// leaves 0 diamonds and level 0 becomes 1. A failed save therefore must repeat the request without
// repeating the payment.
TEST_F(ItemUpgradeFixture, DiamondsEqualToThePriceBuyTheLevelWhichIsSavedAndRetriedUntilItSucceeds) {
    ASSERT_TRUE(upgrade_->isAvailable(7));
    EXPECT_EQ(shownPrice(7), "3");
    touch(7);
    ASSERT_NE(child(ItemUpgradeLayer::kUpgradeAlertTag), nullptr);
    EXPECT_FALSE(upgrade_->isListEnabled());
    confirm(upgrade_, ItemUpgradeLayer::kUpgradeAlertTag);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0);
    EXPECT_EQ(level(7), "1");
    EXPECT_EQ(shownPrice(7), "8") << "the next level's price";
    EXPECT_EQ(child(ItemUpgradeLayer::kUpgradeAlertTag), nullptr);
    ASSERT_NE(child(ItemUpgradeLayer::kIndicatorTag), nullptr);
    ASSERT_EQ(saves(), 1u);
    // Kept whole so that the retry can be compared with it character by character.
    const std::string save = host_->requests().back();

    // The refusal takes the indicator away and brings the retry alert, but leaves the new level
    // and the spent diamonds in place.
    host_->answerError(R"({"action":"UpdatePrivateData","tag":7,"error":{"status":-500,"message":"down"}})");
    EXPECT_EQ(child(ItemUpgradeLayer::kIndicatorTag), nullptr);
    confirm(upgrade_, ItemUpgradeLayer::kRetryTag);
    ASSERT_EQ(saves(), 2u);
    EXPECT_EQ(host_->requests().back(), save) << "the same level and diamonds again";
    host_->answerSuccess(R"({"action":"UpdatePrivateData","tag":7})");
    EXPECT_EQ(child(ItemUpgradeLayer::kIndicatorTag), nullptr);
    EXPECT_TRUE(upgrade_->isListEnabled());
    EXPECT_EQ(level(7), "1");
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0) << "paid once";
}

TEST_F(ItemUpgradeFixture, AShortageLeadsToTheShopAndAPurchaseThereCompletesTheUpgrade) {
    setDiamonds(2);
    touch(10);
    confirm(upgrade_, ItemUpgradeLayer::kUpgradeAlertTag);
    // The shortage alert and the shop take their tags from the upgrade alert's tag plus an offset,
    // which is how the test finds the boards that a single upgrade has stacked up.
    const int shortageTag = ItemUpgradeLayer::kUpgradeAlertTag + ItemUpgradeLayer::kShortageOffset;
    ASSERT_NE(dynamic_cast<DiamondAlert*>(child(shortageTag)), nullptr);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2);
    EXPECT_EQ(level(10), "0");

    // Closed without buying: both boards go, nothing is paid, the list reacts again.
    confirm(upgrade_, shortageTag);
    const int shopTag = ItemUpgradeLayer::kUpgradeAlertTag + ItemUpgradeLayer::kShopOffset;
    auto* shop = dynamic_cast<MoneyShopLayer*>(child(shopTag));
    ASSERT_NE(shop, nullptr);
    // The shop's closing is played by calling the delegate method it would report to.
    upgrade_->moneyShopLayerExit(shop);
    EXPECT_EQ(child(shopTag), nullptr);
    EXPECT_EQ(child(shortageTag), nullptr);
    EXPECT_EQ(child(ItemUpgradeLayer::kUpgradeAlertTag), nullptr);
    EXPECT_TRUE(upgrade_->isListEnabled());
    EXPECT_EQ(saves(), 0u);

    // Bought: the upgrade goes through with the new diamonds.
    touch(10);
    confirm(upgrade_, ItemUpgradeLayer::kUpgradeAlertTag);
    confirm(upgrade_, shortageTag);
    shop = dynamic_cast<MoneyShopLayer*>(child(shopTag));
    ASSERT_NE(shop, nullptr);
    // The balance must be raised before the shop reports the purchase, because that report
    // completes the upgrade at once: 12 - 3 leaves 9.
    setDiamonds(12);  // diamonds bought in the shop
    upgrade_->moneyShopLayerSelect(shop, 0);
    EXPECT_EQ(child(shopTag), nullptr);
    EXPECT_EQ(child(shortageTag), nullptr);
    EXPECT_EQ(level(10), "1");
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 9);
    EXPECT_EQ(saves(), 1u);
}

TEST_F(ItemUpgradeFixture, TheFinalLevelBoardAndTheLockedNoticeOnlyClose) {
    // Plenty of diamonds, so that a lack of money cannot be why nothing is bought.
    setDiamonds(100);
    EXPECT_EQ(shownPrice(8), "최종레벨");
    // Yes and No must behave alike here: at level 2 there is no further step for Yes to buy.
    for (int button : {AlertLayer::kYesButton, AlertLayer::kNoButton}) {
        touch(8);
        auto* board = dynamic_cast<AlertLayer*>(child(ItemUpgradeLayer::kFinalLevelTag));
        ASSERT_NE(board, nullptr);
        board->getDelegate()->alertButtonAction(board, button);
        EXPECT_EQ(child(ItemUpgradeLayer::kFinalLevelTag), nullptr);
        EXPECT_TRUE(upgrade_->isListEnabled());
    }
    EXPECT_EQ(level(8), "2");
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 100);

    struct Case {
        int index;
        // Being bought outweighs the level: item 12 asks for level 99 of a level-1 player and is
        // still available.
        bool available;
    } cases[] = {{9, false}, {13, false}, {12, true}, {11, true}};  // "minLevel" -1; no status; bought; by level
    for (const Case& c : cases) {
        EXPECT_EQ(upgrade_->isAvailable(c.index), c.available) << c.index;
        // Touching an available item would open the upgrade alert instead of the locked notice.
        if (c.available) continue;
        touch(c.index);
        ASSERT_NE(child(ItemUpgradeLayer::kLockedTag), nullptr) << c.index;
        confirm(upgrade_, ItemUpgradeLayer::kLockedTag);
        EXPECT_TRUE(upgrade_->isListEnabled());
    }
    // Looking up or touching an item without a status must not create one, neither in the user's
    // data here nor in the shared content below.
    EXPECT_EQ(user().privateDic->arrayForKey("itemStatusArray")->count(), 13u) << "nothing stored for item 13";
    EXPECT_FALSE(GameApplication::getInstance().configDic()->arrayForKey("itemArray")->dictionaryAtIndex(13)->hasKey("status"));
    EXPECT_EQ(saves(), 0u);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 100);
}

TEST_F(ItemUpgradeFixture, ThePlusMarkShopDisablesTheListUntilItCloses) {
    upgrade_->plusMenuAction(nullptr);
    auto* shop = dynamic_cast<MoneyShopLayer*>(child(ItemUpgradeLayer::kPlusShopTag));
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(upgrade_->isListEnabled());
    // Both are checked because the item buttons and the scrolling are switched separately.
    EXPECT_FALSE(upgrade_->scrollView()->isTouchEnabled());
    upgrade_->moneyShopLayerExit(shop);
    EXPECT_TRUE(upgrade_->isListEnabled());
    EXPECT_TRUE(upgrade_->scrollView()->isTouchEnabled());
    touch(7);
    EXPECT_NE(child(ItemUpgradeLayer::kUpgradeAlertTag), nullptr) << "the list reacts again";
}

TEST_F(ItemUpgradeFixture, BackSlidesOutThenTellsTheDelegateOnceAndLeaves) {
    RefPtr<ItemUpgradeLayer> kept(upgrade_);  // still readable once it has left its parent
    upgrade_->backAction(nullptr);
    // The second press falls into the slide of the first and must not start another, or the
    // delegate would be told twice.
    upgrade_->backAction(nullptr);
    harness_->run(0.3);
    // At 0.3 s the panel is still sliding. The delegate hears of it by 0.5 s, when the panel has
    // also left its parent.
    EXPECT_TRUE(done_.empty());
    harness_->run(0.2);
    EXPECT_EQ(done_, std::vector<ItemUpgradeLayer*>{upgrade_});
    EXPECT_EQ(upgrade_->getParent(), nullptr);
}

// The selection's upgrade button: the ticks are refunded, the panel opens, and its levels show
// on the selection's rebuilt list once it closes.
TEST_F(ItemUpgradeFixture, TheSelectionsUpgradeButtonOpensThePanelAndItsLevelsShowOnTheRebuiltList) {
    harness_->director().pushScene(SelectLayer::scene());
    harness_->step(0);
    auto* select = dynamic_cast<SelectLayer*>(harness_->director().getRunningScene()->getChildren().back().get());
    ASSERT_NE(select, nullptr);
    // Read before the tick, so that equality later proves the whole amount came back.
    const int gold = JxCommonUtil::getGoldMoney();
    select->itemAction(select->itemButton(7));
    ASSERT_TRUE(select->isTicked(7));

    select->upgradeAction(nullptr);
    harness_->run(0.8);
    auto* upgrade = dynamic_cast<ItemUpgradeLayer*>(select->getChildByTag(SelectLayer::kUpgradeTag));
    ASSERT_NE(upgrade, nullptr);
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), gold) << "ticks refunded";
    EXPECT_FALSE(select->isTicked(7));

    // The three diamonds from the fixture pay for this first step, taking item 7 from level 0 to
    // 1.
    upgrade->itemAction(upgrade->itemButton(7));
    confirm(upgrade, ItemUpgradeLayer::kUpgradeAlertTag);
    host_->answerSuccess(R"({"action":"UpdatePrivateData","tag":7})");
    upgrade->backAction(nullptr);
    harness_->run(0.5);
    EXPECT_EQ(select->getChildByTag(SelectLayer::kUpgradeTag), nullptr);
    ASSERT_NE(select->itemButton(7), nullptr);
    auto* indicator = dynamic_cast<Sprite*>(select->itemButton(7)->getNormalImage()->getChildByTag(28));
    ASSERT_NE(indicator, nullptr);
    // The picture's number is one above the stored level: level 1 shows the indicator named with
    // 2.
    const std::string shown = "item_level_2_indicator.png";
    // Without loaded pictures the sprite has no frame to compare, but it still remembers the name
    // it was asked for, so either form counts.
    EXPECT_TRUE(indicator->isFrameDisplayed(SpriteFrameCache::getInstance().spriteFrameByName(shown).get()) ||
                indicator->missingName() == shown);
}
