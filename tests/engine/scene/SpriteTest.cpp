/*
 * Checks what sprites, clipping nodes and labels put into the draw list: positions, texture
 * coordinates, colours, blend modes and scissor commands. A test builds a node over a small
 * generated texture, adds it to the running scene, steps a frame and reads the commands. The
 * texture's premultiplied flag matters throughout, because it decides both how opacity enters the
 * vertex colour and which blend a sprite uses by default.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/ClippingRectNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "support/EngineHarness.h"

namespace {

// Four bytes per pixel, all 255, give opaque white. The flag only labels the pixels here, as
// opaque white is the same in both forms.
RefPtr<Texture2D> texture(int w, int h, bool premultiplied = true) {
    return Texture2D::createWithPixels(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255),
                                       premultiplied, "test");
}

class SpriteTest : public ::testing::Test {
protected:
    EngineHarness engine;
    RefPtr<Scene> scene = engine.runScene();

    // Steps one frame and returns the first Triangles command, without checking that no others
    // follow. The reference leads into the harness's draw list, so read it before stepping again.
    const DrawCommand& onlyTriangles() {
        engine.step();
        const auto& commands = engine.drawList().commands();
        for (const auto& c : commands)
            if (c.kind == DrawKind::Triangles) return c;
        // Static, so that the returned reference stays valid after a failure has been recorded.
        static DrawCommand none;
        ADD_FAILURE() << "nothing drawn";
        return none;
    }
};

TEST_F(SpriteTest, DrawsItsFrameAsAQuadAroundTheAnchor) {
    auto tex = texture(64, 32);
    auto sprite = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(16, 0, 32, 16)));
    sprite->setPosition({100, 200});
    scene->addChild(sprite);
    EXPECT_EQ(sprite->getContentSize(), Size(32, 16));
    const DrawCommand& c = onlyTriangles();
    ASSERT_EQ(c.vertices.size(), 6u);
    EXPECT_EQ(c.texture, tex);
    EXPECT_EQ(c.blend, BlendFunc::alphaPremultiplied());
    // A 32x16 frame centred on (100, 200) spans x 84 to 116 and y 192 to 208.
    EXPECT_EQ(c.vertices[0].position, Vec2(84, 192));   // bottom-left
    EXPECT_EQ(c.vertices[2].position, Vec2(116, 208));  // top-right
    // The frame covers x 16 to 48 of 64 and y 0 to 16 of 32, hence 0.25 to 0.75 and 0 to 0.5.
    // Texture rows count downwards, so the bottom corner has the larger second coordinate.
    EXPECT_EQ(c.vertices[0].texCoord, Vec2(0.25f, 0.5f));
    EXPECT_EQ(c.vertices[2].texCoord, Vec2(0.75f, 0.0f));
}

TEST_F(SpriteTest, FlipOpacityTintAndBlendReachTheVertices) {
    auto sprite = Sprite::createWithTexture(texture(10, 10, true));
    sprite->setFlipX(true);
    sprite->setOpacity(128);
    sprite->setColor({255, 0, 0});
    sprite->setBlendFunc({BlendFunc::DstColor, BlendFunc::OneMinusSrcAlpha});
    scene->addChild(sprite);
    const DrawCommand& c = onlyTriangles();
    EXPECT_EQ(c.vertices[0].texCoord, Vec2(1, 1));  // bottom-left shows the picture's right edge
    // The opacity is multiplied into the red as well: 255 * 128 / 255 = 128. The blend set by hand
    // must survive instead of the texture's default.
    EXPECT_EQ(c.vertices[0].color, (Color4B{128, 0, 0, 128}));  // premultiplied tint
    EXPECT_EQ(c.blend, (BlendFunc{BlendFunc::DstColor, BlendFunc::OneMinusSrcAlpha}));
}

TEST_F(SpriteTest, StraightAlphaTextureKeepsItsColourAndBlendsBySourceAlpha) {
    auto sprite = Sprite::createWithTexture(texture(10, 10, false));
    sprite->setOpacity(100);
    scene->addChild(sprite);
    const DrawCommand& c = onlyTriangles();
    // With straight alpha the opacity goes into the alpha alone and the colour stays at full
    // white.
    EXPECT_EQ(c.vertices[0].color, (Color4B{255, 255, 255, 100}));
    EXPECT_EQ(c.blend, BlendFunc::alphaNonPremultiplied());
}

TEST_F(SpriteTest, MissingFrameDrawsAPlaceholderAndLogsOneLine) {
    // The cache is shared by the whole process, so it is emptied first to make sure the lookup
    // fails.
    SpriteFrameCache::getInstance().removeAllSpriteFrames();
    LogCapture log;
    auto sprite = Sprite::createWithSpriteFrameName("no_such_frame.png");
    auto again = Sprite::createWithSpriteFrameName("no_such_frame.png");
    sprite->setPosition({50, 50});
    scene->addChild(sprite);
    scene->addChild(again);
    engine.step();
    engine.step();
    // Two sprites ask for the name and two frames are drawn, yet the log gets a single line.
    EXPECT_EQ(log.count("no_such_frame.png"), 1);
    EXPECT_TRUE(sprite->isPlaceholder());
    EXPECT_EQ(sprite->missingName(), "no_such_frame.png");
    auto placeholder = SpriteFrameCache::getInstance().placeholderFrame();
    const auto& commands = engine.drawList().commands();
    ASSERT_EQ(commands.size(), 2u);
    const DrawCommand& box = commands[0];
    EXPECT_EQ(box.kind, DrawKind::Triangles);
    EXPECT_EQ(box.texture, placeholder->texture());
    Size size = placeholder->originalSize();
    EXPECT_EQ(sprite->getContentSize(), size);
    // The placeholder behaves like a normal picture: it gives the sprite its size and is centred
    // on the position.
    EXPECT_EQ(box.vertices[0].position, Vec2(50 - size.width / 2, 50 - size.height / 2));
    // A picture that arrives later replaces the placeholder.
    sprite->setDisplayFrame(SpriteFrame::createWithTexture(texture(8, 8)));
    EXPECT_FALSE(sprite->isPlaceholder());
}

TEST_F(SpriteTest, EmptySpriteDrawsNothing) {
    scene->addChild(Sprite::create());
    engine.step();
    EXPECT_TRUE(engine.drawList().empty());
}

TEST_F(SpriteTest, ClippingNodePushesItsWindowRectangleAroundItsChildren) {
    auto clip = ClippingRectNode::create(Rect(0, 0, 100, 40));
    clip->setPosition({20, 30});
    clip->setScale(2);
    clip->addChild(Sprite::createWithTexture(texture(8, 8)));
    scene->addChild(clip);
    scene->addChild(Sprite::createWithTexture(texture(8, 8)));
    engine.step();
    const auto& c = engine.drawList().commands();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].kind, DrawKind::PushScissor);
    // The clip rectangle goes through the node's own transform: its origin moves to (20, 30) and
    // its 100x40 doubles to 200x80.
    EXPECT_EQ(c[0].scissor, Rect(20, 30, 200, 80));
    EXPECT_EQ(c[1].kind, DrawKind::Triangles);
    // The pop comes before the second sprite, which is the clip node's sibling and must not be
    // clipped.
    EXPECT_EQ(c[2].kind, DrawKind::PopScissor);
    EXPECT_EQ(c[3].kind, DrawKind::Triangles);
}

TEST_F(SpriteTest, LabelMeasuresItsTextAndDrawsItsPicture) {
    auto label = Label::create("Zumblo 점블로", "zumblo.ttf", 24);
    Size one = label->getContentSize();
    EXPECT_GT(one.width, 50);
    EXPECT_GT(one.height, 10);
    label->setString("Zumblo 점블로 Zumblo 점블로");
    // The text is doubled. The bound of 1.5 proves growth without relying on exact glyph widths.
    EXPECT_GT(label->getContentSize().width, one.width * 1.5f);
    label->setPosition({320, 480});
    scene->addChild(label);
    const DrawCommand& c = onlyTriangles();
    ASSERT_NE(c.texture, nullptr);
    // The label is centred on x 320, so its left edge lies half a width to the left. One point of
    // slack allows for rounding.
    EXPECT_LT(c.vertices[0].position.x, 320 - label->getContentSize().width / 2 + 1);
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size());
}

} // namespace
