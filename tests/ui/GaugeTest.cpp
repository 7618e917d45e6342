#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "support/EngineHarness.h"
#include "ui/BombGauge.h"
#include "ui/Gauge.h"
#include "ui/RoundGauge.h"

namespace {

// The gauge pictures sit inside a larger sheet texture, as the generated sheets hold them, so
// the picture coordinates must land inside the frame's own rectangle.
class GaugeDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        sheet_ = Texture2D::createWithPixels(64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255), true, "sheet");
        for (const char* name : {Gauge::kBarPicture, RoundGauge::kRoundBarPicture})
            SpriteFrameCache::getInstance().addSpriteFrame(SpriteFrame::create(sheet_, Rect(16, 8, 32, 16)), name);
        scene_ = harness_.runScene();
    }
    void TearDown() override {
        for (const char* name : {Gauge::kBarPicture, RoundGauge::kRoundBarPicture})
            SpriteFrameCache::getInstance().removeSpriteFrameByName(name);
    }
    // The triangles of the one command the frame drew.
    const DrawCommand& drawn(Node* node) {
        node->setPosition({100, 200});
        scene_->addChild(node);
        harness_.step();
        const auto& commands = harness_.drawList().commands();
        EXPECT_EQ(commands.size(), 1u);
        return commands.front();
    }
    // A bomb ring showing the value, at (100, 200), drawn once.
    RefPtr<BombGauge> drawnRing(float value) {
        auto ring = BombGauge::create();
        ring->shownValue = value;
        ring->setPosition({100, 200});
        scene_->addChild(ring);
        harness_.step();
        return ring;
    }
    static float minX(const DrawCommand& c) {
        return std::min_element(c.vertices.begin(), c.vertices.end(),
                                [](const Vertex& a, const Vertex& b) { return a.position.x < b.position.x; })
            ->position.x;
    }
    static float maxX(const DrawCommand& c) {
        return std::max_element(c.vertices.begin(), c.vertices.end(),
                                [](const Vertex& a, const Vertex& b) { return a.position.x < b.position.x; })
            ->position.x;
    }

    EngineHarness harness_;
    RefPtr<Texture2D> sheet_;
    RefPtr<Scene> scene_;
};

TEST_F(GaugeDrawing, BarFillsTheRatedPartOfItsRectangleInItsColour) {
    struct Case {
        float rate;
        float right;  // window x of the filled end
    };
    for (Case c : {Case{0.5f, 100 + 26 + 30}, Case{1, 100 + 26 + 60}}) {
        SCOPED_TRACE(c.rate);
        auto gauge = Gauge::create(Rect(26, 6, 60, 6), c.rate, Color4B{250, 246, 153, 255});
        const DrawCommand& cmd = drawn(gauge.get());
        ASSERT_EQ(cmd.kind, DrawKind::Triangles);
        ASSERT_EQ(cmd.vertices.size(), 6u);  // a strip of four corners
        EXPECT_EQ(cmd.texture, sheet_);
        EXPECT_EQ(cmd.blend, BlendFunc::alphaPremultiplied());
        EXPECT_FLOAT_EQ(minX(cmd), 126);
        EXPECT_FLOAT_EQ(maxX(cmd), c.right);
        for (const Vertex& v : cmd.vertices) {
            EXPECT_EQ(v.color, (Color4B{250, 246, 153, 255}));
            EXPECT_TRUE(v.position.y == 206 || v.position.y == 212);
            // The whole picture is stretched over the fill: from the centres of the frame's
            // corner pixels, so nothing of the sheet around it is sampled.
            bool atStart = v.position.x == 126;
            EXPECT_FLOAT_EQ(v.texCoord.x, atStart ? 16.5f / 64 : 47.5f / 64);
            EXPECT_FLOAT_EQ(v.texCoord.y, v.position.y == 206 ? 8.5f / 32 : 23.5f / 32);
        }
        gauge->removeFromParent();
    }
    // At rate 0 start and end coincide: a strip with no area, left out of the frame.
    auto empty = Gauge::create(Rect(26, 6, 60, 6), 0, Color4B{250, 246, 153, 255});
    empty->setPosition({100, 200});
    scene_->addChild(empty);
    harness_.step();
    EXPECT_TRUE(harness_.drawList().empty());
}

TEST_F(GaugeDrawing, RoundGaugeDrawsItsCapBeyondTheFilledEndAlsoAtRateZero) {
    auto gauge = RoundGauge::create(Rect(10, 0, 100, 20), 0);
    const DrawCommand& cmd = drawn(gauge.get());
    ASSERT_EQ(cmd.vertices.size(), 12u);  // a strip of six corners
    EXPECT_FLOAT_EQ(minX(cmd), 110);
    EXPECT_FLOAT_EQ(maxX(cmd), 120);  // the cap, h/2 wide
    for (const Vertex& v : cmd.vertices) {
        EXPECT_EQ(v.color, (Color4B{255, 255, 255, 255}));
        // The cap shows the whole picture; the (empty) body only its left column.
        EXPECT_FLOAT_EQ(v.texCoord.x, v.position.x == 120 ? 47.5f / 64 : 16.5f / 64);
    }

    gauge->setRate(0.5f);
    harness_.step();
    const DrawCommand& half = harness_.drawList().commands().front();
    EXPECT_FLOAT_EQ(maxX(half), 100 + 10 + 50 + 10);
}

TEST_F(GaugeDrawing, BombRingDrawsTwoStrokesPerUnitFromTheTopClockwiseAndAtMost721) {
    auto ring = drawnRing(90);
    const auto& commands = harness_.drawList().commands();
    ASSERT_EQ(commands.size(), 180u);
    // A stroke is a quad one point wide around its segment: (from, to) are the middles of its ends.
    auto ends = [](const DrawCommand& c) {
        return std::pair{(c.vertices[0].position + c.vertices[1].position) * 0.5f,
                         (c.vertices[2].position + c.vertices[5].position) * 0.5f};
    };
    const DrawCommand& first = commands.front();
    ASSERT_EQ(first.kind, DrawKind::Triangles);
    ASSERT_EQ(first.vertices.size(), 6u);
    // The white picture's middle, in the same sheet as the bars, so the ring batches with them.
    EXPECT_EQ(first.texture, sheet_);
    EXPECT_EQ(first.blend, sheet_->defaultBlendFunc());
    for (const Vertex& v : first.vertices) {
        EXPECT_EQ(v.color, (Color4B{180, 246, 4, 255}));
        EXPECT_FLOAT_EQ(v.texCoord.x, 32.0f / 64);
        EXPECT_FLOAT_EQ(v.texCoord.y, 16.0f / 32);
    }
    EXPECT_NEAR(first.vertices[0].position.distance(first.vertices[1].position), 1, 1e-4);
    auto [from, to] = ends(first);  // the top of the circle around (100, 100)
    EXPECT_NEAR(from.x, 200, 1e-4);
    EXPECT_NEAR(from.y, 328, 1e-4);
    EXPECT_NEAR(to.y, 338, 1e-4);
    auto [lastFrom, lastTo] = ends(commands.back());  // just short of the right-hand side
    EXPECT_NEAR(lastTo.x, 238, 0.01);
    EXPECT_NEAR(lastTo.y, 300, 0.5);

    struct Case {
        float value;
        int strokes;
    };
    for (Case c : {Case{0, 0}, Case{0.25f, 1}, Case{359.5f, 719}, Case{360, 720}, Case{361, 721}, Case{5000, 721}}) {
        ring->shownValue = c.value;
        harness_.step();
        EXPECT_EQ(static_cast<int>(harness_.drawList().commands().size()), c.strokes) << c.value;
    }
}

TEST_F(GaugeDrawing, BombRingWithoutTheWhitePictureDrawsPlainFills) {
    SpriteFrameCache::getInstance().removeSpriteFrameByName(Gauge::kBarPicture);
    drawnRing(1);
    const auto& commands = harness_.drawList().commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].texture, nullptr);
    EXPECT_EQ(commands[0].vertices[0].color, (Color4B{180, 246, 4, 255}));
}

}  // namespace
