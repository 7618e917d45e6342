/*
 * Checks that text drawn from shared glyph pages costs no repeated rasterising, looks like text
 * rendered in one piece and stays sharp when scaled. Most tests put Labels into a running scene,
 * advance it with engine.step() and then look at the cache's counter or at the frame's draw
 * commands. One compares cached glyphs with TextRenderer's output pixel by pixel, and others cover
 * wrapping and the steps that scales snap to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/render/DrawList.h"
#include "engine/scene/Label.h"
#include "engine/text/GlyphCache.h"
#include "engine/text/TextRenderer.h"
#include "support/EngineHarness.h"

namespace {

class GlyphCacheTest : public ::testing::Test {
protected:
    EngineHarness engine;
    // Initialised by calling the engine, so it has to stay declared after it.
    RefPtr<Scene> scene = engine.runScene();
    GlyphCache& cache = GlyphCache::getInstance();

    std::size_t trianglesDrawn() {
        std::size_t n = 0;
        for (const auto& c : engine.drawList().commands()) n += c.kind == DrawKind::Triangles ? 1 : 0;
        return n;
    }
};

TEST_F(GlyphCacheTest, ACountingLabelRasterisesNothingAfterItsFirstFrame) {
    auto label = Label::create("0", "zumblo.ttf", 30);
    label->enableStroke(Color3B::black(), 2);
    label->enableShadow({2, -2}, 0.5f, 2);
    label->setPosition({320, 480});
    scene->addChild(label);
    auto clock = Label::create("1:00", "zumblo.ttf", 24);
    clock->setPosition({320, 900});
    scene->addChild(clock);
    engine.step();
    // Taken after one frame, when only "0" and "1:00" have been shown. The other digits must
    // already have been made by then, or the counter would rise in the loop.
    std::size_t afterFirstFrame = cache.rasterisedGlyphs();
    for (int frame = 1; frame <= 120; ++frame) {
        // Multiples of 1237 bring in all ten digits within the first ten frames: 1237, 2474, 3711
        // and so on up to 12370.
        label->setString(std::to_string(frame * 1237));
        clock->setString("0:" + std::to_string(59 - frame / 2));
        engine.step();
    }
    EXPECT_EQ(cache.rasterisedGlyphs(), afterFirstFrame);
    EXPECT_GT(trianglesDrawn(), 0u);
}

TEST_F(GlyphCacheTest, NewCharactersAreMadeOnceAndAllLabelsShareThePages) {
    auto a = Label::create("점블로 Zumblo", "zumblo.ttf", 20);
    auto b = Label::create("점블로", "zumblo.ttf", 20);
    a->setPosition({200, 200});
    b->setPosition({200, 400});
    scene->addChild(a);
    engine.step();
    // Label b uses only characters that a has already shown, so adding it must leave this number
    // unchanged.
    std::size_t seen = cache.rasterisedGlyphs();
    scene->addChild(b);
    engine.step();
    EXPECT_EQ(cache.rasterisedGlyphs(), seen);  // the same characters, size and style
    // Every glyph of both labels comes from one page: one draw call for all their text.
    EXPECT_EQ(engine.drawList().batches().size(), 1u);
}

TEST_F(GlyphCacheTest, GlyphsLandWhereTheWholeTextWouldBeDrawn) {
    // The glyph quads, painted from their pages, cover what the text renderer draws in one piece.
    for (bool outlined : {false, true}) {
        SCOPED_TRACE(outlined);
        TextStyle style;
        style.fontName = "zumblo.ttf";
        style.fontSize = 24;
        if (outlined) style.outline = TextOutline{Color3B::black(), 2};
        RenderedText whole = TextRenderer::render("Zumblo 점블로 fj", style);
        ASSERT_TRUE(whole.texture);
        GlyphLayout layout = cache.layOut("Zumblo 점블로 fj", style, 1);
        int w = whole.texture->pixelsWide(), h = whole.texture->pixelsHigh();
        std::vector<int> painted(static_cast<std::size_t>(w) * h, 0);
        for (const GlyphQuad& q : layout.quads) {
            // Just one layer is painted per run. Only alpha is compared, and with an outline that
            // layer alone has to match the coverage of the whole text.
            if (q.layer != (outlined ? GlyphQuad::Outline : GlyphQuad::Fill)) continue;
            const auto& page = q.page->pixels();
            for (int y = 0; y < static_cast<int>(q.source.size.height); ++y)
                for (int x = 0; x < static_cast<int>(q.source.size.width); ++x) {
                    int px = static_cast<int>(q.place.minX()) + x;
                    // Quads are placed with y up, while pixel rows count down. With h = 40, a quad
                    // at y 5 and 20 high, its top row y = 0 lands in row 39 - 24 = 15 and its
                    // last, y = 19, in row 39 - 5 = 34.
                    int py = h - 1 - (static_cast<int>(q.place.minY()) + static_cast<int>(q.source.size.height) - 1 - y);
                    // A glyph picture may reach past the edges of the whole text, and those pixels
                    // have no counterpart to compare with.
                    if (px < 0 || py < 0 || px >= w || py >= h) continue;
                    // Four bytes per pixel, and + 3 picks the alpha.
                    std::size_t at = ((static_cast<std::size_t>(q.source.minY()) + y) * GlyphAtlas::kPageSide +
                                      static_cast<std::size_t>(q.source.minX()) + x) * 4 + 3;
                    int& cell = painted[static_cast<std::size_t>(py) * w + px];
                    // Neighbouring quads can overlap; keeping the larger value stops the empty
                    // border of one from erasing the edge of another.
                    cell = std::max(cell, static_cast<int>(page[at]));
                }
        }
        int differing = 0, covered = 0;
        const auto& expected = whole.texture->pixels();
        for (int i = 0; i < w * h; ++i) {
            int a = expected[static_cast<std::size_t>(i) * 4 + 3];
            covered += a > 128;
            // Small differences at soft edges are expected, so a pixel counts only when it is off
            // by more than 96 of 255. With 2000 covered pixels, fewer than 100 may differ.
            differing += std::abs(a - painted[static_cast<std::size_t>(i)]) > 96;
        }
        EXPECT_GT(covered, 100);
        EXPECT_LT(differing, covered / 20) << differing << " of " << covered;
    }
}

TEST_F(GlyphCacheTest, LabelsWrapAtTheirWidth) {
    auto label = Label::create("하트를 보내면 선물 포인트가 쌓입니다", "zumblo.ttf", 20);
    float oneLine = label->getContentSize().height;
    label->setWrapWidth(120);
    EXPECT_EQ(label->getContentSize().width, 120);
    EXPECT_GT(label->getContentSize().height, 2 * oneLine);
    std::string shown = label->getDisplayedString();
    std::size_t start = 0;
    // Runs up to and including size() so that the last line, which has no break after it, is
    // measured too. For "ab\ncd" start goes 0, 3, 6 and the loop ends; min() turns a failed find
    // into the end of the text.
    while (start <= shown.size()) {
        std::size_t end = std::min(shown.find('\n', start), shown.size());
        EXPECT_LE(TextRenderer::measure(shown.substr(start, end - start), "zumblo.ttf", 20).width, 120);
        start = end + 1;
    }
    // A word wider than the width breaks between its characters; no width, no breaks.
    EXPECT_NE(TextRenderer::wrap("점블로점블로점블로점블로", "zumblo.ttf", 20, 60).find('\n'), std::string::npos);
    label->setWrapWidth(0);
    EXPECT_EQ(label->getDisplayedString(), label->getString());
}

TEST_F(GlyphCacheTest, ALabelShownLargerGetsGlyphsMadeForThePixelsItCovers) {
    auto label = Label::create("Z", "zumblo.ttf", 20);
    label->setPosition({320, 480});
    scene->addChild(label);
    auto tallest = [&] {  // of the glyph pictures drawn, and of what they cover in the window
        float source = 0, shown = 0;
        for (const auto& c : engine.drawList().commands()) {
            if (c.kind != DrawKind::Triangles) continue;
            // Corner 0 is the lower left and corner 2 the upper right. v grows downwards, so the
            // difference is taken the other way round than for positions, and the page side turns
            // it into texels.
            source = std::max(source, (c.vertices[0].texCoord.y - c.vertices[2].texCoord.y) * GlyphAtlas::kPageSide);
            shown = std::max(shown, c.vertices[2].position.y - c.vertices[0].position.y);
        }
        return std::make_pair(source, shown);
    };
    engine.step();
    auto [sourceAtOne, shownAtOne] = tallest();
    label->setScale(2);
    engine.step();
    auto [sourceAtTwo, shownAtTwo] = tallest();
    // Glyph pictures have whole-pixel sizes, so doubling may be off by a pixel or two.
    EXPECT_NEAR(shownAtTwo, 2 * shownAtOne, 2);
    EXPECT_NEAR(sourceAtTwo, 2 * sourceAtOne, 2);  // not the small picture stretched
    EXPECT_NEAR(sourceAtTwo, shownAtTwo, 1);       // one texel per window pixel
}

TEST(GlyphCacheScale, ScalesSnapUpToAFewSteps) {
    // Zero and negative scales give 0, values between steps go up so that glyphs are never
    // enlarged, and anything beyond the last step stays at 4.
    struct Case {
        float wanted, step;
    } cases[] = {{0, 0}, {-1, 0}, {0.3f, 0.5f}, {1, 1}, {1.1f, 1.25f}, {1.9f, 2}, {3.5f, 4}, {9, 4}};
    for (const Case& c : cases) EXPECT_EQ(GlyphCache::quantisedScale(c.wanted), c.step) << c.wanted;
}

} // namespace
