#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

// The windows the screens are laid out for: the art's own size, a dense phone's (everything at
// 1.5 times) and a wide desktop window (the art's shape between bars). A window's points are
// those the program gives it.
struct WindowSize {
    const char* name;
    Size window;
    Size points() const { return fittedInside(window, {640, 960}); }
};

inline const std::vector<WindowSize>& layoutWindowSizes() {
    static const std::vector<WindowSize> sizes = {{"Art640x960", {640, 960}},
                                                  {"Dense960x1440", {960, 1440}},
                                                  {"Wide800x600", {800, 600}}};
    return sizes;
}

inline std::string windowSizeName(const ::testing::TestParamInfo<WindowSize>& info) { return info.param.name; }

// What a screenshot's name carries before its extension: nothing at the art's own size, else the
// size's name ("_Dense960x1440").
inline std::string screenshotSuffix(const WindowSize& size) {
    return size.window == Size{640, 960} ? "" : std::string("_") + size.name;
}

inline std::string boxText(const Rect& r) {
    return "(" + std::to_string(int(r.minX())) + ", " + std::to_string(int(r.minY())) + ") - (" +
           std::to_string(int(r.maxX())) + ", " + std::to_string(int(r.maxY())) + ")";
}

// Where a node's content lies on the window.
inline Rect windowBox(const Node* node) {
    return node->nodeToWorldTransform().applyToRect({{0, 0}, node->getContentSize()});
}

// The one item of an alert's button menu, null when the alert has no such button.
inline MenuItem* alertButton(const AlertLayer* alert, int tag) {
    const Node* menu = alert->getChildByTag(tag);
    return menu && !menu->getChildren().empty() ? dynamic_cast<MenuItem*>(menu->getChildren().front().get()) : nullptr;
}

// The centre of an alert's button on the window, where a finger presses it.
inline Point alertButtonCentre(const AlertLayer* alert, int tag) {
    const MenuItem* item = alertButton(alert, tag);
    if (!item) return {-1, -1};
    const Rect box = windowBox(item);
    return {box.midX(), box.midY()};
}

// An alert as the player meets it on a window of `points`: its board at the design frame's scale
// and centred on the window, wholly on it, its veil over the whole window and every button on it.
inline void expectAlertFits(const AlertLayer* alert, Size points) {
    ASSERT_NE(alert, nullptr);
    const Rect window{0, 0, points.width, points.height};
    const float s = Common::sharedUtil().screenScale();
    const Sprite* board = alert->getBoradSprite();
    ASSERT_NE(board, nullptr);
    const Rect boardBox = windowBox(board);
    EXPECT_NEAR(boardBox.size.width, board->getContentSize().width * s, 1) << "the board is drawn at the window's scale";
    EXPECT_NEAR(boardBox.midX(), points.width / 2, 1) << boxText(boardBox);
    EXPECT_NEAR(boardBox.midY(), points.height / 2, 1) << boxText(boardBox);
    EXPECT_TRUE(window.containsPoint(boardBox.origin) &&
                window.containsPoint({boardBox.maxX(), boardBox.maxY()}))
        << "the board " << boxText(boardBox) << " leaves the window";
    const Node* veil = alert->getChildByTag(AlertLayer::kLockTag);
    ASSERT_NE(veil, nullptr);
    ASSERT_FALSE(veil->getChildren().empty());
    const Rect veilBox = windowBox(veil->getChildren().front().get());
    EXPECT_TRUE(veilBox.containsPoint({1, 1}) && veilBox.containsPoint({points.width - 1, points.height - 1}))
        << "the veil " << boxText(veilBox) << " leaves part of the window uncovered";
    for (int tag : {AlertLayer::kYesTag, AlertLayer::kNoTag, AlertLayer::kCloseTag}) {
        if (!alertButton(alert, tag)) continue;
        const Rect box = windowBox(alertButton(alert, tag));
        EXPECT_TRUE(window.containsPoint(box.origin) && window.containsPoint({box.maxX(), box.maxY()}))
            << "button " << tag << " at " << boxText(box) << " leaves the window";
    }
}

// A fixture run at each of the window sizes: `Fixture` takes its window's points from windowSize().
template <class Fixture>
class AtWindowSize : public Fixture, public ::testing::WithParamInterface<WindowSize> {
protected:
    Size windowSize() const override { return this->GetParam().points(); }
};
