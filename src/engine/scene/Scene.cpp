/*
 * Builds a root node whose size is the director's window size as read at construction.
 */
#include "engine/scene/Scene.h"

#include "engine/director/Director.h"

RefPtr<Scene> Scene::create() { return makeRef<Scene>(); }

Scene::Scene() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance().getWinSize());
}
