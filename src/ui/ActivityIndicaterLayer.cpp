/*
 * Builds a waiting overlay from two children, a lock menu from Common and above it an endlessly
 * turning circle; the factories differ only in the lock picture.
 */
#include "ui/ActivityIndicaterLayer.h"

#include "engine/action/Repeat.h"
#include "engine/action/RotateTo.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "ui/Common.h"

RefPtr<ActivityIndicaterLayer> ActivityIndicaterLayer::create() { return initWithBackgroundFileCName("screenLockGray"); }

RefPtr<ActivityIndicaterLayer> ActivityIndicaterLayer::createWithClearScreen() {
    return initWithBackgroundFileCName("clearBackground");
}

RefPtr<ActivityIndicaterLayer> ActivityIndicaterLayer::initWithBackgroundFileCName(const std::string& lockPicture) {
    auto layer = makeRef<ActivityIndicaterLayer>();
    layer->makeScreen(lockPicture);
    layer->setAnchorPoint({0, 0});
    layer->setPosition(Common::sharedUtil().ccfp(0, 0));
    return layer;
}

void ActivityIndicaterLayer::makeScreen(const std::string& lockPicture) {
    addChild(Common::sharedUtil().lockMenuN(lockPicture), 0, kLockTag);
    auto circle = Sprite::createWithSpriteFrameName(kCirclePicture);
    if (Texture2D* texture = circle->getTexture()) texture->setSmoothFiltering(true);
    circle->setPosition(Common::ccnp(160, 240));
    // A relative turn of 180 degrees per half second, so each repeat continues from the angle
    // reached, one full turn a second.
    circle->runAction(RepeatForever::create(RotateBy::create(0.5f, 180)));
    addChild(circle, 0, kCircleTag);
}
