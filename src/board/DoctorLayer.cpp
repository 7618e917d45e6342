/*
 * Assembles a flying figure from smoke, body, power effect and gauge, and animates it with
 * actions. It starts hidden below its working height, and moveUp shows it and raises it there.
 * drift, shake and windUp take a callback that runs when their sequence ends, which lets the
 * caller chain steps. windUp animates the child sprites while the other moves act on the layer
 * itself.
 */
#include "board/DoctorLayer.h"

#include <cmath>

#include "board/BoardAnimation.h"
#include "engine/action/Actions.h"
#include "ui/Common.h"

namespace {
constexpr float kHeight = 350;  // design points
}  // namespace

RefPtr<DoctorLayer> DoctorLayer::create() {
    auto doctor = makeRef<DoctorLayer>();
    doctor->build();
    return doctor;
}

void DoctorLayer::build() {
    setAnchorPoint({0, 0});
    setPosition(Common::ccnp(142, -125));
    setVisible(false);

    auto smoke = Common::createAnimateSprite("doctor_rocket_smoke", 25, 0.05f);
    smoke->setAnchorPoint({0.54f, 0.9f});
    smoke->setScale(2);
    addChild(smoke, 0, kSmokeTag);

    body_ = Sprite::createWithSpriteFrameName(Common::frameName("doctor_attack_ani", 1));
    body_->setAnchorPoint({0.5f, 0.1f});
    addChild(body_, 1, kBodyTag);

    gathering_ = Sprite::createWithSpriteFrameName(Common::frameName("doctor_gathering_power_ani", 1));
    gathering_->setScale(2);
    gathering_->setPosition(Common::ccnp(-15, 75));
    gathering_->setVisible(false);
    addChild(gathering_, 2, kGatheringTag);

    // The gauge lies between two pictures of its frame.
    auto frame = [this] {
        auto picture = Sprite::createWithSpriteFrameName("enemy_defense_gauge_background.png");
        picture->setAnchorPoint({0, 0});
        picture->setPosition(Common::ccnp(-20, -0.5f));
        addChild(picture, 3);
    };
    // Both pictures and the gauge share z order 3, so the order of adding them is what puts the
    // gauge in between.
    frame();
    gauge_ = Gauge::create(Common::ccnr(-18, 3, 30, 3), 1, {247, 48, 58, 255});
    addChild(gauge_, 3, kGaugeTag);
    frame();
}

void DoctorLayer::moveUp() {
    setVisible(true);
    runAction(EaseElasticOut::create(MoveTo::create(3, Common::ccnp(142, kHeight)), 3));
}

// Sets y outright, between 690 and 710 node units, so it would override the height of a move still
// running.
void DoctorLayer::bob(float bobTime) {
    setPositionY(2 * (kHeight + 5 * std::sin(5 * bobTime)));
}

void DoctorLayer::drift(float x, std::function<void()> done) {
    const float dx = x - getPosition().x;
    const float tilt = dx > 0 ? 13.0f : dx < 0 ? -13.0f : 0.0f;
    runAction(RotateTo::create(0.3f, tilt));
    // The tilt is back to 0 after 0.7 + 0.3 s, just as the one-second move ends.
    runAction(Sequence::create(DelayTime::create(0.7f), RotateTo::create(0.3f, 0)));
    runAction(Sequence::create(EaseElasticInOut::create(MoveTo::create(1, {x, getPosition().y}), 1),
                               CallFunc::create(std::move(done))));
}

// Five relative turns that shrink and quicken, about 0.12 s in all, added to whatever rotation the
// layer has.
void DoctorLayer::shake(std::function<void()> done) {
    runAction(Sequence::create(RotateBy::create(0.042f, 21), RotateBy::create(0.056f, -28),
                               RotateBy::create(0.0186f, 9.3f), RotateBy::create(0.006f, -3),
                               RotateBy::create(0.0014f, -0.7f), CallFunc::create(std::move(done))));
}

void DoctorLayer::flyOff() {
    // Keeps earlier moves from pulling against the exit; callbacks still waiting in them will not
    // run.
    stopAllActions();
    runAction(Spawn::create(MoveBy::create(0.9f, Common::ccnp(200, 200)), RotateBy::create(0.9f, 2880),
                            ScaleBy::create(0.9f, 0.1f)));
}

// The effect waits 0.9 s, plays for 11 x 0.0375 s and hides, so shoot runs after about 1.3 s,
// before the 2 s body animation is over.
void DoctorLayer::windUp(std::function<void()> shoot) {
    body_->runAction(Common::createAnimate("doctor_attack_ani", 25, 0.08f));
    gathering_->runAction(Sequence::create(DelayTime::create(0.9f), Show::create(),
                                           BoardAnimation::playFrames("doctor_gathering_power_ani", 11, 0.0375f),
                                           Hide::create(), CallFunc::create(std::move(shoot))));
}
