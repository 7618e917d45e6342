/*
 * Checks the scene tree: drawing order, transforms, entering and leaving, tags, and the cascade of
 * colour and opacity. Each test gets its own engine with a 640 by 960 window and a running scene.
 * Drawing tests add nodes to that scene, step one frame and read the resulting draw list, while
 * transform tests ask the nodes directly and need no frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/action/MoveTo.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "support/EngineHarness.h"

namespace {

class NodeTest : public ::testing::Test {
protected:
    // Must stay declared before scene: members are initialised in this order, and the scene comes
    // from the engine. They are destroyed in reverse, so the scene reference goes first.
    EngineHarness engine{{640, 960}};
    RefPtr<Scene> scene = engine.runScene();
};

void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

// Each box is a 10x10 colour layer whose red channel names it; half transparent, so none hides
// the boxes drawn before it in the same place.
RefPtr<LayerColor> box(std::uint8_t id) { return LayerColor::create({id, 0, 0, 128}, 10, 10); }

// Gives one id per triangle command, in drawing order, taken from the first vertex. It therefore
// counts on each box having a command of its own.
std::vector<int> drawnIds(const DrawList& list) {
    std::vector<int> ids;
    for (const auto& c : list.commands())
        if (c.kind == DrawKind::Triangles) ids.push_back(c.vertices[0].color.r);
    return ids;
}

TEST_F(NodeTest, ChildrenDrawInZOrderThenOrderOfArrival) {
    auto parent = box(100);
    scene->addChild(parent);
    parent->addChild(box(1), 2);
    parent->addChild(box(2), -1);
    auto three = box(3);
    parent->addChild(three, 0);
    parent->addChild(box(4), 2);
    parent->addChild(box(5), -1);
    parent->addChild(box(6), 0);
    engine.step();
    // Children with a negative z come before the parent itself: 2 and 5 at -1, then the parent
    // 100, then 3 and 6 at 0, then 1 and 4 at 2. Equal z keeps the order of adding.
    EXPECT_EQ(drawnIds(engine.drawList()), (std::vector<int>{2, 5, 100, 3, 6, 1, 4}));

    // Reordering counts as a new arrival among its equals.
    three->setZOrder(2);  // goes after box 4
    engine.step();
    EXPECT_EQ(drawnIds(engine.drawList()), (std::vector<int>{2, 5, 100, 6, 1, 4, 3}));
}

TEST_F(NodeTest, InvisibleNodesAndTheirChildrenDoNotDraw) {
    auto parent = box(1);
    parent->addChild(box(2));
    scene->addChild(parent);
    scene->addChild(box(3));
    parent->setVisible(false);
    engine.step();
    // Box 2 is still visible by its own flag, but its hidden parent keeps it out of the list.
    EXPECT_EQ(drawnIds(engine.drawList()), (std::vector<int>{3}));
}

TEST_F(NodeTest, PositionIsTheAnchorsPlaceAndRotationIsClockwise) {
    auto node = Node::create();
    node->setContentSize({100, 50});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition({200, 300});
    // The anchor of a 100 x 50 node at one half is the local point (50, 25), and that point lands
    // on the position. The corner therefore lies at 200 - 50 and 300 - 25.
    expectNear(node->convertToWorldSpace({50, 25}), {200, 300});
    expectNear(node->convertToWorldSpace({0, 0}), {150, 275});
    node->setRotation(90);
    // The right-hand end of the node turns down.
    expectNear(node->convertToWorldSpace({100, 25}), {200, 250});
    node->setRotation(0);
    node->setScaleX(2);
    node->setScaleY(3);
    // Scaling works about the anchor: 200 - 50 * 2 is 100 and 300 - 25 * 3 is 225. The box below
    // grows to 100 * 2 by 50 * 3.
    expectNear(node->convertToWorldSpace({0, 0}), {100, 225});
    EXPECT_EQ(node->boundingBox(), Rect(100, 225, 200, 150));
    expectNear(node->convertToNodeSpace({100, 225}), {0, 0});
    // The AR form measures from the anchor, so the node's position maps to zero, where the plain
    // form gives zero for the corner.
    expectNear(node->convertToNodeSpaceAR({200, 300}), {0, 0});
}

TEST_F(NodeTest, SkewSlantsAlongX) {
    auto node = Node::create();
    node->setContentSize({10, 10});
    node->setSkewX(45);
    // The tangent of 45 degrees is 1, so a point 10 up moves 10 along x and keeps its height.
    expectNear(node->convertToWorldSpace({0, 10}), {10, 10});
}

TEST_F(NodeTest, LayersAreWindowSizedAndScaleAboutTheirCentreFromTheirCorner) {
    auto layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(640, 960));
    layer->setPosition({10, 20});
    // A layer's position places its corner, although its scaling is about the centre.
    expectNear(layer->convertToWorldSpace({0, 0}), {10, 20});
    layer->setScale(0.5f);
    // The centre stays at (10 + 320, 20 + 480) at every scale. At half size the corner is 160 and
    // 240 away from it, which gives (170, 260).
    expectNear(layer->convertToWorldSpace({320, 480}), {330, 500});
    expectNear(layer->convertToWorldSpace({0, 0}), {170, 260});
    // With the anchor at the corner it shrinks towards its position.
    layer->setAnchorPoint({0, 0});
    expectNear(layer->convertToWorldSpace({0, 0}), {10, 20});
    expectNear(layer->convertToWorldSpace({640, 960}), {330, 500});
}

TEST_F(NodeTest, TransformsNestThroughParents) {
    auto parent = Node::create();
    parent->setPosition({100, 100});
    parent->setScale(2);
    auto child = Node::create();
    child->setPosition({10, 5});
    parent->addChild(child);
    scene->addChild(parent);
    // The child's offset comes first, then the parent's scale and position: (1 + 10) * 2 + 100 is
    // 122 and (1 + 5) * 2 + 100 is 112.
    expectNear(child->convertToWorldSpace({1, 1}), {122, 112});
    expectNear(child->convertToNodeSpace({122, 112}), {1, 1});
}

// Counts how often the node enters and leaves a running scene. Each override calls Node's version
// first, so the engine's own handling still takes place.
class LifeNode : public Node {
public:
    int enters = 0, exits = 0;
    void onEnter() override {
        Node::onEnter();
        ++enters;
    }
    void onExit() override {
        Node::onExit();
        ++exits;
    }
};

TEST_F(NodeTest, EnterAndExitFollowTheRunningScene) {
    auto parent = makeRef<LifeNode>();
    auto child = makeRef<LifeNode>();
    parent->addChild(child);
    // Having a parent is not enough to enter: the parent is not in the running scene yet.
    EXPECT_EQ(child->enters, 0);
    scene->addChild(parent);
    EXPECT_EQ(child->enters, 1);
    EXPECT_TRUE(child->isRunning());
    // Gives the child a running action, so that the count of zero after the removal proves
    // something.
    child->runAction(MoveTo::create(1, {10, 10}));
    parent->removeFromParent();
    EXPECT_EQ(child->exits, 1);
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->numberOfRunningActions(), 0u);  // removal cleans up
}

TEST_F(NodeTest, TagsUserDataAndDoubleParentRefused) {
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child, 3, 42);
    EXPECT_EQ(parent->getChildByTag(42), child.get());
    EXPECT_EQ(child->getZOrder(), 3);
    int data = 5;
    child->setUserData(&data);
    child->setUserObject(Node::create());
    EXPECT_EQ(child->getUserData(), &data);
    EXPECT_NE(child->getUserObject(), nullptr);
    auto other = Node::create();
    // The child already has a parent, so this call changes nothing; a node moves only after it has
    // been removed.
    other->addChild(child);
    EXPECT_EQ(child->getParent(), parent.get());
    child->addChild(parent);  // a loop would never end
    child->addChild(child);
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(child->getChildrenCount(), 0u);
    parent->removeChildByTag(42);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhereTheParentSaysSo) {
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    parent->setColor({255, 0, 128});
    child->setOpacity(128);
    // Without the cascade the child shows its own 128, whatever the parent's opacity is.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    // Switched on after the values were set, so turning on the cascade must itself update the
    // children.
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    // The two opacities multiply as fractions of 255: 128 * 128 / 255 is about 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{255, 0, 128}));
}

TEST_F(NodeTest, LayerColorFillsItsRectangleInWindowPoints) {
    auto layer = LayerColor::create({10, 20, 30, 128}, 100, 50);
    layer->setPosition({5, 6});
    scene->addChild(layer);
    engine.step();
    const auto& commands = engine.drawList().commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].texture, nullptr);
    // Vertex 0 is the bottom-left corner and vertex 2 the one opposite: 5 + 100 and 6 + 50.
    EXPECT_EQ(commands[0].vertices[0].position, Vec2(5, 6));
    EXPECT_EQ(commands[0].vertices[2].position, Vec2(105, 56));
    EXPECT_EQ(commands[0].vertices[0].color, (Color4B{10, 20, 30, 128}));
}

} // namespace
