/*
 * Shows two lists of lines from one property list, each under its own title picture, with a button
 * that pops the scene. Entering the layer builds the whole screen, and a non-null terms_ marks it
 * as built. Leaving removes the children and then clears the dictionary and both data sources, so
 * the next entry reads the file again. Each DataSource serves its table as both source and
 * delegate, while the layer keeps the owning references.
 */
#include "app/AgreeReadLayer.h"

#include "engine/core/PropertyList.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "ui/Common.h"
#include "ui/TableView.h"

namespace {

// Design points: the two lists share the screen below the top title, each under its own title.
constexpr float kTableHeight = 202;
// With y as a table's lower edge, the service list spans 240 to 442 and the information list 6 to
// 208, which leaves 208 to 238 for the second title.
constexpr float kServiceTableY = 240;
constexpr float kInformationTitleTop = 238;
constexpr float kInformationTableY = 6;

} // namespace

RefPtr<Scene> AgreeReadLayer::scene() {
    auto scene = Scene::create();
    scene->addChild(create());
    return scene;
}

void AgreeReadLayer::onEnter() {
    Layer::onEnter();
    if (!terms_) makeScreen();
}

void AgreeReadLayer::onExit() {
    // The lists go with their lines.
    removeAllChildren();
    // The tables were handed these as plain pointers, so the tables are removed first.
    service_ = nullptr;
    information_ = nullptr;
    terms_ = nullptr;
    Layer::onExit();
}

void AgreeReadLayer::makeScreen() {
    Common::loadImage("login.plist", this);
    std::string path = FileUtils::getInstance().fullPathForFilename(kTermsFile);
    Log::info("configFilePath=%s", path.c_str());
    terms_ = path.empty() ? nullptr : PropertyList::dictionaryFromFile(path);
    if (!terms_) {
        Log::warning("the terms (%s) are missing or unreadable; the lists stay empty", kTermsFile);
        // The empty dictionary keeps terms_ non-null, which onEnter reads as built, and the close
        // button still comes up.
        terms_ = Dictionary::create();
    }
    service_ = DataSource::create(terms_->arrayForKey("service"));
    information_ = DataSource::create(terms_->arrayForKey("information"));

    const Common& c = Common::sharedUtil();
    Size window = Director::getInstance().getWinSize();
    addChild(LayerColor::create({255, 255, 255, 255}, window.width, window.height), 0, kBackgroundTag);
    // Titles and lists stand in the design frame.
    auto base = Node::create();
    base->setPosition(c.ccspZero());
    base->setScale(c.screenScale());
    addChild(base, 1);
    auto serviceTitle = Sprite::createWithSpriteFrameName("game_service_title.png");
    serviceTitle->setPosition(Common::ccnp(160, 457));
    base->addChild(serviceTitle, 1, kServiceTitleTag);
    auto informationTitle = Sprite::createWithSpriteFrameName("information_agreement_title.png");
    // Anchored by its top edge, the picture hangs down from kInformationTitleTop whatever its
    // height.
    informationTitle->setAnchorPoint({0.5f, 1});
    informationTitle->setPosition(Common::ccnp(160, kInformationTitleTop));
    base->addChild(informationTitle, 1, kInformationTitleTag);
    addTable(base.get(), service_.get(), kServiceTableY, kServiceTableTag);
    addTable(base.get(), information_.get(), kInformationTableY, kInformationTableTag);
    addChild(Common::createSingleItemMenu("policy_terms_x_button", this, menu_selector(&AgreeReadLayer::closeAction),
                                          c.ccsp(297, 457), kCloseTag, c.screenScale()),
             2, kCloseTag);
}

void AgreeReadLayer::addTable(Node* base, DataSource* source, float y, int tag) {
    auto table = TableView::create(source, Common::sharedUtil().ccss(320, kTableHeight));
    table->setDelegate(source);
    table->setVerticalFillOrder(TableView::TopDown);
    table->setPosition(Common::ccnp(0, y));
    base->addChild(table, 0, tag);
    // Filled last, once delegate, order and place are set.
    table->reloadData();
}

void AgreeReadLayer::closeAction(Ref*) { Director::getInstance().popScene(); }
