/*
 * Runs the mission slot machine from the drop of the board to the press of start. The drawn index
 * in missionIndex_ is fixed before the reel turns, and the reel, the reward plate and the delegate
 * are all given that same number. Entering the scene drops board and reel, the drop starts the
 * spin, the end of the spin adds the reward and the start button, and the button slides everything
 * out. The steps are joined by delayed actions on the layer and by the picker's callbacks.
 */
#include "play/MissionLayer.h"

#include <random>

#include "app/GameApplication.h"
#include "engine/action/Actions.h"
#include "engine/platform/Log.h"
#include "ui/Common.h"

namespace {

GameApplication& app() { return GameApplication::getInstance(); }
Common& common() { return Common::sharedUtil(); }
float S() { return Common::sharedUtil().screenScale(); }

std::string missionPicture(int index, const char* suffix) {
    return std::string("mission_") + MissionLayer::kMissionNames[static_cast<std::size_t>(index)] + suffix;
}

RefPtr<Sprite> atLowerLeft(RefPtr<Sprite> sprite) {
    sprite->setAnchorPoint({0, 0});
    return sprite;
}

}  // namespace

RefPtr<MissionLayer> MissionLayer::create() {
    RefPtr<MissionLayer> layer(new MissionLayer());
    layer->init();
    return layer;
}

// The design position (160, y) raised by one screen height, so the board can slide straight down
// into its place at the same x.
Point MissionLayer::above(float y) const { return common().ccsp(160, y) + Vec2(0, common().screenSize().height); }

bool MissionLayer::init() {
    Common::loadImage("mission.plist", this);
    addChild(common().lockMenu("screenLockGray"));
    picker_ = PickerView::create();
    picker_->setPosition(above(230));
    picker_->setDataSource(this);
    picker_->setDelegate(this);
    addChild(picker_);
    board_ = Sprite::createWithSpriteFrameName("mission_board.png");
    board_->setScale(S());
    board_->setPosition(above(388));
    for (const char* string : {"mission_board_left_string.png", "mission_board_right_string.png"})
        board_->addChild(atLowerLeft(Sprite::createWithSpriteFrameName(string)), -1);
    // The generated board is an opaque panel without a window for the reel: the reel is drawn
    // over it so that it shows.
    addChild(board_, 0);
    picker_->setZOrder(1);
    setKeypadEnabled(true);
    return true;
}

void MissionLayer::onEnter() {
    Layer::onEnter();
    // The scene can be entered more than once; without this flag a second entry would drop the
    // board and draw another mission.
    if (entered_) return;
    entered_ = true;
    menuDown();
}

void MissionLayer::menuDown() {
    board_->runAction(EaseElasticInOut::create(MoveTo::create(1.2f, common().ccsp(160, 388)), 0.8f));
    picker_->runAction(EaseElasticInOut::create(MoveTo::create(1.2f, common().ccsp(160, 230)), 0.8f));
    // The reel starts 0.7 seconds into the 1.2 second drop, so it is already turning while the
    // board settles.
    runAction(Sequence::create(DelayTime::create(0.7f), CallFunc::create([this] { moveDownEffect(); })));
}

void MissionLayer::moveDownEffect() {
    app().playEffect("sound/board_down.mp3");
    // The system's random source, not the board's seeded generator: every visit draws afresh.
    missionIndex_ = static_cast<int>(app().systemRandom() % kMissionCount);
    Log::info("mission: drew %s", kMissionNames[static_cast<std::size_t>(missionIndex_)]);
    // Rows follow the order of kMissionNames, so the drawn index is also the stop row: index 3
    // halts the reel on "100000point".
    picker_->spinComponent(0, kSpinSpeed, kSpinRate, kSpinRepeats, missionIndex_);
    light_ = Common::createAnimateSprite("mission_board_light", 2, 0.2f);
    light_->setAnchorPoint({0, 0});
    board_->addChild(light_, 2);
    runAction(Sequence::create(DelayTime::create(0.41f), CallFunc::create([] { app().playEffect("sound/slotmachine_01.mp3"); })));
}

float MissionLayer::rowHightOfPickerView(PickerView*, int) { return 88 * S(); }

RefPtr<Node> MissionLayer::nodeOfPickerView(PickerView*, int row, int, Node*) {
    auto sprite = Sprite::createWithSpriteFrameName(missionPicture(row, ".png"));
    sprite->setScale(S());
    return sprite;
}

void MissionLayer::didSelect(PickerView*, int, int) { app().playEffect("sound/slotmachine_02.mp3"); }

Size MissionLayer::sizeOfPickerView(PickerView*) { return common().ccss(200, 88); }

RefPtr<Node> MissionLayer::overlayImage(PickerView*) {
    auto cap = Sprite::createWithSpriteFrameName("mission_board_cap.png");
    cap->setScale(S());
    return cap;
}

void MissionLayer::onDoneSpinning(PickerView*, int) {
    // The plate is drawn above the reel's window on a board-sized picture; the glow lies over the
    // row the reel stopped on, so it goes on the reel, which is drawn over the board.
    board_->addChild(atLowerLeft(Sprite::createWithSpriteFrameName(missionPicture(missionIndex_, "_reward.png"))), 1);
    // The blinking light of the spin gives way to the glow, and light_ is reused for it.
    if (light_) light_->removeFromParent();
    light_ = Common::createAnimateSprite("mission_board_selected_ani", 8, 0.04f);
    light_->setScale(S());
    picker_->addChild(light_, 11);
    startMenu_ = Common::createSingleItemMenu("mission_start_button", this, menu_selector(&MissionLayer::startAction),
                                              Common::ccnp(142, -63), 1, 1);
    board_->addChild(startMenu_, 3);
    app().playEffect("sound/slotmachine_02.mp3");
}

void MissionLayer::startAction(Ref*) {
    // Further presses during the departure are absorbed: the delegate hears of the mission once.
    if (started_) return;
    started_ = true;
    startMenu_->setEnabled(false);
    // The slide out takes 0.4 seconds and the delegate is told after 0.7, when the board has
    // already left the screen.
    board_->runAction(MoveTo::create(0.4f, above(388)));
    picker_->runAction(MoveTo::create(0.4f, above(230)));
    app().playEffect("sound/click.mp3");
    runAction(Sequence::create(DelayTime::create(0.7f), CallFunc::create([this] {
        // The delegate is looked up when the delay ends, not at the press; with none set, nothing
        // follows the slide.
        if (delegate_) delegate_->doneMissionLayer(missionIndex_);
    })));
}
