/*
 * Drives two text labels and reads back what they show: a number that counts up over time and a
 * text with an outline. The counting tests add the label to the running scene, because its value
 * advances with the harness frames; the outline test needs no scene, as its copies are placed and
 * changed at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Label.h"
#include "support/EngineHarness.h"
#include "ui/IncrementLabel.h"
#include "ui/StrokeLabel.h"

namespace {

// Drops the thousands separators so that shown values can be compared as numbers. stoi throws if
// no digits remain.
int shownNumber(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != ',') digits += c;
    return std::stoi(digits);
}

class Labels : public ::testing::Test {
protected:
    void SetUp() override { scene_ = harness_.runScene(); }
    EngineHarness harness_;
    RefPtr<Scene> scene_;
};

TEST_F(Labels, CountRisesWithSeparatorsAndEndsExactlyOnTheTarget) {
    auto label = IncrementLabel::create("0", "zumblo.ttf", 20);
    scene_->addChild(label);
    label->start(0, 1234, 1);
    int previous = 0;
    // 59 of the 60 frames in a second: a steady count stands near 1213 at the last one, still
    // below 1234. From frame 49 on (about 1007) the separator must appear.
    for (int frame = 1; frame < 60; ++frame) {
        harness_.step();
        int shown = shownNumber(label->getString());
        EXPECT_GE(shown, previous);
        EXPECT_LT(shown, 1234) << "frame " << frame;
        if (shown >= 1000) {
            EXPECT_EQ(label->getString()[1], ',');
        }
        previous = shown;
    }
    EXPECT_TRUE(label->isCounting());
    harness_.step();  // one second has passed
    EXPECT_EQ(label->getString(), "1,234");
    EXPECT_FALSE(label->isCounting());
}

TEST_F(Labels, CountWithoutTimeShowsTheTargetAtOnce) {
    auto label = IncrementLabel::create("", "zumblo.ttf", 20);
    scene_->addChild(label);
    // No time, negative time: no infinite rate, the target shows before any frame.
    for (float duration : {0.0f, -1.0f}) {
        label->start(5, 1000000, duration);
        EXPECT_EQ(label->getString(), "1,000,000");
        EXPECT_FALSE(label->isCounting());
    }
    // A duration shorter than the first frame ends on that frame.
    label->start(2500, 0.001f);
    harness_.step();
    EXPECT_EQ(label->getString(), "2,500");
    // Starting again counts from the new values.
    label->start(10, 20, 1);
    harness_.run(0.5);
    EXPECT_EQ(label->getString(), "15");
}

TEST_F(Labels, StrokeLabelOutlinesAndFollowsTheText) {
    auto label = StrokeLabel::create("12", "zumblo.ttf", 20, Color3B{255, 255, 0}, Color3B{0, 0, 0}, 2);
    const auto& children = label->getChildren();
    // Twelve outline copies, one every 30 degrees at distance 2, plus the front label. It comes
    // last so that it is drawn over them.
    ASSERT_EQ(children.size(), 13u);
    EXPECT_EQ(label->getFrontLabel(), children.back().get());
    EXPECT_EQ(label->getFrontLabel()->getColor(), (Color3B{255, 255, 0}));
    EXPECT_EQ(label->getFrontLabel()->getPosition(), Vec2(0, 0));
    EXPECT_NEAR(children[0]->getPosition().x, 2, 1e-5);   // 0 degrees
    EXPECT_NEAR(children[3]->getPosition().y, 2, 1e-5);   // 90 degrees
    EXPECT_NEAR(children[6]->getPosition().x, -2, 1e-5);  // 180 degrees
    EXPECT_EQ(static_cast<Label*>(children[6].get())->getColor(), (Color3B{0, 0, 0}));

    label->setString("3,456");
    // children refers to the label's own list, so this sees the copies after the change; one left
    // out would show the old text behind the new.
    for (const auto& child : children) EXPECT_EQ(static_cast<Label*>(child.get())->getString(), "3,456");
}

}  // namespace
