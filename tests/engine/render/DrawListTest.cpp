#include <gtest/gtest.h>

#include <vector>

#include "engine/render/DrawList.h"

namespace {

RefPtr<Texture2D> texture() {
    return Texture2D::createWithPixels(1, 1, {255, 255, 255, 255}, true, "t");
}

void quad(DrawList& list, RefPtr<Texture2D> t, BlendFunc blend = BlendFunc::alphaPremultiplied(), float x = 0) {
    const Vertex corners[4] = {{{x, 0}, {0, 1}, {}}, {{x + 1, 0}, {1, 1}, {}}, {{x + 1, 1}, {1, 0}, {}}, {{x, 1}, {0, 0}, {}}};
    list.addQuad(std::move(t), blend, corners);
}

TEST(DrawListTest, ConsecutiveAlikeCommandsMergeIntoOneDraw) {
    auto a = texture(), b = texture();
    struct Case {
        const char* what;
        void (*record)(DrawList&, RefPtr<Texture2D>, RefPtr<Texture2D>);
        std::vector<std::size_t> commandsPerBatch;
        std::size_t drawCalls;  // scissor changes are batches but draw nothing
    } cases[] = {
        {"one texture", [](DrawList& l, auto a, auto) { for (int i = 0; i < 60; ++i) quad(l, a, BlendFunc::alphaPremultiplied(), float(i)); }, {60}, 1},
        {"textures alternate", [](DrawList& l, auto a, auto b) { quad(l, a); quad(l, b); quad(l, a); }, {1, 1, 1}, 3},
        {"blend changes", [](DrawList& l, auto a, auto) { quad(l, a); quad(l, a, BlendFunc::additive()); quad(l, a, BlendFunc::additive()); }, {1, 2}, 2},
        {"a scissor stands alone", [](DrawList& l, auto a, auto) { quad(l, a); l.pushScissor({0, 0, 5, 5}); quad(l, a); l.popScissor(); quad(l, a); }, {1, 1, 1, 1, 1}, 3},
        {"lines of one width", [](DrawList& l, auto, auto) { l.addLine({0, 0}, {1, 1}, {}); l.addLine({1, 1}, {2, 2}, {}); l.addLine({0, 0}, {1, 1}, {}, 3); }, {2, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList list;
        c.record(list, a, b);
        std::vector<std::size_t> perDraw;
        std::size_t vertices = 0;
        for (const DrawBatch& batch : list.batches()) {
            perDraw.push_back(batch.commandCount);
            vertices += batch.vertices.size();
        }
        EXPECT_EQ(perDraw, c.commandsPerBatch);
        EXPECT_EQ(list.drawCallCount(), c.drawCalls);
        EXPECT_EQ(vertices, list.vertexCount());
    }
}

TEST(DrawListTest, RecordedGeometryStaysReadableAndACopyOutlivesTheNextFrame) {
    DrawList list;
    auto t = texture();
    quad(list, t, BlendFunc::alphaPremultiplied(), 5);
    list.addTriangles(nullptr, BlendFunc::alphaPremultiplied(), {{{1, 2}, {}, {}}, {{3, 4}, {}, {}}});  // no whole triangle
    ASSERT_EQ(list.commands().size(), 1u);
    const DrawCommand& c = list.commands()[0];
    ASSERT_EQ(c.vertices.size(), 6u);
    EXPECT_EQ(c.vertices[0].position, Vec2(5, 0));
    EXPECT_EQ(c.vertices[2].position, Vec2(6, 1));
    EXPECT_EQ(c.vertices.back().position, Vec2(5, 1));

    DrawList kept = list;
    list.clear();
    quad(list, t, BlendFunc::alphaPremultiplied(), 50);
    EXPECT_EQ(kept.commands()[0].vertices[0].position, Vec2(5, 0));
    EXPECT_EQ(list.commands()[0].vertices[0].position, Vec2(50, 0));
}

} // namespace

namespace {

void colourQuad(DrawList& list, Rect r, std::uint8_t alpha, bool opaque) {
    Color4B c{0, 0, 0, alpha};
    Vertex q[4] = {{{r.minX(), r.minY()}, {}, c}, {{r.maxX(), r.minY()}, {}, c},
                   {{r.maxX(), r.maxY()}, {}, c}, {{r.minX(), r.maxY()}, {}, c}};
    list.addQuad(nullptr, BlendFunc::alphaNonPremultiplied(), q, opaque);
}

} // namespace

// Only an opaque quad over the whole screen, outside any clip, hides what was drawn before it.
TEST(DrawListTest, AFullScreenOpaqueQuadHidesWhatLiesBeneathIt) {
    const Rect screen{0, 0, 640, 960};
    struct Case {
        const char* what;
        Rect cover;
        std::uint8_t alpha;
        bool opaque, clipped;
        std::size_t left;  // commands left of the three drawn
    };
    const Case cases[] = {
        {"opaque over the screen", {-10, -10, 700, 1000}, 255, true, false, 2},
        {"a veil lets the screen beneath show", {0, 0, 640, 960}, 128, true, false, 3},
        {"a picture with transparent pixels", {0, 0, 640, 960}, 255, false, false, 3},
        {"short of an edge", {0, 1, 640, 959}, 255, true, false, 3},
        {"inside a clip", {0, 0, 640, 960}, 255, true, true, 5},
    };
    for (const Case& c : cases) {
        DrawList list;
        colourQuad(list, {10, 10, 50, 50}, 255, true);
        if (c.clipped) list.pushScissor({0, 0, 100, 100});
        colourQuad(list, c.cover, c.alpha, c.opaque);
        if (c.clipped) list.popScissor();
        colourQuad(list, {10, 10, 50, 50}, 255, true);
        list.dropHidden(screen);
        EXPECT_EQ(list.commands().size(), c.left) << c.what;
        std::size_t coverAt = c.left == 2 ? 0 : c.clipped ? 2 : 1;
        EXPECT_EQ(list.commands()[coverAt].opaque, c.opaque && c.alpha == 255) << c.what;
    }
}
