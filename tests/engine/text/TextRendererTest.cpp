/*
 * Checks the sizes TextRenderer measures and the textures it renders for English, Korean,
 * malformed and oversized text. Because the font can differ between machines, sizes are compared
 * with each other or with wide ranges instead of exact numbers. Rendered text is judged by its
 * alpha and colour bytes, and its size must agree with what measure() gives for the same string.
 */
#include "engine/text/TextRenderer.h"

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/text/FontLibrary.h"

namespace {

// The measurements use whatever font the resources resolve to (the system's Nanum font when the
// built resources are not on the search paths); the assertions only ask for plausible sizes.
class TextRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = FileUtils::getInstance().searchPaths();
        // With no search paths the bundled fonts are not found. The font library is cleared both
        // here and in TearDown, since a font picked under one set of paths would otherwise be kept
        // for the other.
        FileUtils::getInstance().setSearchPaths({});
        FontLibrary::getInstance().clear();
    }
    void TearDown() override {
        FileUtils::getInstance().setSearchPaths(saved_);
        FontLibrary::getInstance().clear();
    }

    static int opaquePixels(const Texture2D& texture) {
        int count = 0;
        // Starts at byte 3, the first pixel's alpha, and moves on a pixel at a time. Above 128
        // means more than half covered, which leaves out faint edges.
        for (std::size_t i = 3; i < texture.pixels().size(); i += 4) count += texture.pixels()[i] > 128;
        return count;
    }

private:
    std::vector<std::string> saved_;
};

TEST_F(TextRendererTest, MeasuresEnglishAndKoreanPlausibly) {
    struct Case {
        const char* text;
        const char* longer;
    } cases[] = {{"Zumblo", "Zumblo Zumblo"}, {"안녕", "안녕하세요 친구"}, {"1,234", "1,234,567"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Size shortSize = TextRenderer::measure(c.text, "zumblo.ttf", 20);
        Size longSize = TextRenderer::measure(c.longer, "zumblo.ttf", 20);
        EXPECT_GT(shortSize.width, 10);
        EXPECT_GE(shortSize.height, 15);
        EXPECT_LE(shortSize.height, 40);
        EXPECT_GT(longSize.width, shortSize.width * 1.5f);
        // Height belongs to the line and not to its characters, so more text must not change it.
        EXPECT_EQ(longSize.height, shortSize.height);
    }
    // Korean glyphs are about as wide as the font size.
    Size korean = TextRenderer::measure("가나다라", "", 20);
    // Four characters at size 20 may take between 12 and 30 points each.
    EXPECT_GT(korean.width, 4 * 12);
    EXPECT_LT(korean.width, 4 * 30);
}

TEST_F(TextRendererTest, SizeFollowsFontSizeLinesAndOutline) {
    Size small = TextRenderer::measure("Score", "Arial", 20);
    Size large = TextRenderer::measure("Score", "Arial", 40);
    // Not quite double is asked for, since glyph sizes are rounded and do not grow in exact
    // proportion.
    EXPECT_GT(large.width, small.width * 1.7f);
    EXPECT_GT(large.height, small.height * 1.7f);

    Size twoLines = TextRenderer::measure("Score\nScore board", "Arial", 20);
    EXPECT_GT(twoLines.height, small.height * 1.8f);
    EXPECT_GT(twoLines.width, small.width);

    TextStyle outlined;
    outlined.fontName = "Arial";
    outlined.fontSize = 20;
    outlined.outline = TextOutline{Color3B::black(), 3};
    Size withOutline = TextRenderer::measure("Score", outlined);
    // An outline of 3 adds room on both sides, 6 in all; one point is left for rounding.
    EXPECT_GE(withOutline.width, small.width + 5);

    EXPECT_EQ(TextRenderer::measure("", "Arial", 20), Size());
}

TEST_F(TextRendererTest, RendersVisiblePixelsInTheTextColour) {
    TextStyle style;
    style.fontSize = 24;
    style.color = {255, 0, 0};
    RenderedText text = TextRenderer::render("점수 Score", style);
    ASSERT_TRUE(text.texture);
    EXPECT_TRUE(text.texture->hasPremultipliedAlpha());
    EXPECT_EQ(text.textSize, TextRenderer::measure("점수 Score", "", 24));
    // Without an outline or shadow the texture is exactly as wide as the text.
    EXPECT_EQ(text.texture->pixelsWide(), static_cast<int>(text.textSize.width));
    EXPECT_GT(opaquePixels(*text.texture), 30);
    const auto& px = text.texture->pixels();
    for (std::size_t i = 0; i < px.size(); i += 4) {
        EXPECT_LE(px[i], px[i + 3]);  // premultiplied: colour never exceeds alpha
        // Pure red text has no green at any coverage, soft edges included.
        EXPECT_EQ(px[i + 1], 0);
    }

    EXPECT_FALSE(TextRenderer::render("", style).texture);
}

TEST_F(TextRendererTest, BrokenOrHugeTextIsHandled) {
    // 0xff and 0xfe never occur in UTF-8, and 0xc3 lacks its second byte. The literal is split
    // because "\xc3cd" would take c and d as more hex digits.
    EXPECT_GT(TextRenderer::measure("ab\xff\xfe\xc3" "cd", "", 20).width, 0);
    TextStyle style;
    style.fontSize = 20;
    // The first two bytes of a three-byte character, cut off at the end of the string, must still
    // give a picture.
    EXPECT_TRUE(TextRenderer::render("\xe2\x82", style).texture);

    LogCapture log;
    // 3000 wide letters go far beyond 4096 pixels. The texture is then empty, but the size is
    // still reported, so callers have to check the texture before using it.
    RenderedText huge = TextRenderer::render(std::string(3000, 'W'), style);
    EXPECT_FALSE(huge.texture);
    EXPECT_GT(huge.textSize.width, 4096);
    EXPECT_TRUE(log.contains("too large"));
}

TEST_F(TextRendererTest, ShadowAndOutlineAddRoomAndPixels) {
    TextStyle plain;
    plain.fontSize = 24;
    RenderedText bare = TextRenderer::render("Honey", plain);

    TextStyle shadowed = plain;
    shadowed.shadow = TextShadow{{2, -2}, 0.5f, 1.5f, Color3B::black()};
    RenderedText withShadow = TextRenderer::render("Honey", shadowed);
    ASSERT_TRUE(bare.texture && withShadow.texture);
    // The shadow enlarges the texture but not textSize, so adding one does not shift a layout
    // based on it.
    EXPECT_EQ(withShadow.textSize, bare.textSize);
    EXPECT_GT(withShadow.texture->pixelsWide(), bare.texture->pixelsWide());
    EXPECT_GT(withShadow.texture->pixelsHigh(), bare.texture->pixelsHigh());
    // The shadow falls down and right, so the text sits up and left in the texture.
    EXPECT_GT(withShadow.textOrigin.y, 0);
    // The room on the right is what the texture has beyond the text's own right edge, textOrigin.x
    // + textSize.width.
    EXPECT_LT(withShadow.textOrigin.x + withShadow.textSize.width, withShadow.texture->pixelsWide());
    EXPECT_GT(opaquePixels(*withShadow.texture), opaquePixels(*bare.texture) / 2);

    TextStyle outlined = plain;
    outlined.outline = TextOutline{{255, 0, 0}, 2};
    RenderedText withOutline = TextRenderer::render("Honey", outlined);
    ASSERT_TRUE(withOutline.texture);
    EXPECT_GT(opaquePixels(*withOutline.texture), opaquePixels(*bare.texture));
    int red = 0;
    const auto& px = withOutline.texture->pixels();
    // Colours are premultiplied, so a high alpha is required as well: it limits the count to solid
    // outline pixels and skips the blended edges.
    for (std::size_t i = 0; i < px.size(); i += 4) red += px[i + 3] > 200 && px[i] > 200 && px[i + 1] < 50;
    EXPECT_GT(red, 20);
}

} // namespace
