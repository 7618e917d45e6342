/*
 * Records quads, lines, triangles and scissor changes into a DrawList and checks what the list
 * then reports, with no renderer involved. The first tests look at how neighbouring commands join
 * into batches and whether recorded vertices survive a copy. The later ones call dropHidden() with
 * a screen rectangle after recording and compare the commands that remain. Small helpers build the
 * input, while boxOf and areaOf turn a command's triangles back into numbers that can be compared
 * with rectangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/render/DrawList.h"

namespace {

// Each call makes a new texture object, so two calls give textures that cannot share a draw even
// though their single white pixel is the same.
RefPtr<Texture2D> texture() {
    return Texture2D::createWithPixels(1, 1, {255, 255, 255, 255}, true, "t");
}

// Records a 1 x 1 square whose first corner is (x, 0), which is how the tests recognise a quad by
// its vertices[0]. The v coordinate runs against y: the edge at y = 0 has v = 1.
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
    // In the scissor case the push and the pop each form a batch of their own, so three quads give
    // five batches but three draws. In the line case the third line has width 3 and cannot join
    // the two of default width, hence {2, 1}.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList list;
        c.record(list, a, b);
        // Holds one entry per batch, scissor batches included, so its length can exceed
        // drawCallCount().
        std::vector<std::size_t> perDraw;
        std::size_t vertices = 0;
        for (const DrawBatch& batch : list.batches()) {
            perDraw.push_back(batch.commandCount);
            vertices += batch.vertices.size();
        }
        EXPECT_EQ(perDraw, c.commandsPerBatch);
        EXPECT_EQ(list.drawCallCount(), c.drawCalls);
        // Merging must neither lose nor repeat vertices: the batches together hold exactly what
        // the list counted.
        EXPECT_EQ(vertices, list.vertexCount());
    }
}

TEST(DrawListTest, RecordedGeometryStaysReadableAndACopyOutlivesTheNextFrame) {
    DrawList list;
    auto t = texture();
    quad(list, t, BlendFunc::alphaPremultiplied(), 5);
    // Two vertices cannot make a triangle, so nothing is recorded and the list still has one
    // command.
    list.addTriangles(nullptr, BlendFunc::alphaPremultiplied(), {{{1, 2}, {}, {}}, {{3, 4}, {}, {}}});  // no whole triangle
    ASSERT_EQ(list.commands().size(), 1u);
    const DrawCommand& c = list.commands()[0];
    // The four corners are stored as two triangles, which makes six vertices. The third is corner
    // 2 and the last is corner 3, at (5, 1).
    ASSERT_EQ(c.vertices.size(), 6u);
    EXPECT_EQ(c.vertices[0].position, Vec2(5, 0));
    EXPECT_EQ(c.vertices[2].position, Vec2(6, 1));
    EXPECT_EQ(c.vertices.back().position, Vec2(5, 1));

    // The copy must keep vertices of its own. If it merely pointed into the list's storage, the
    // quad recorded after clear() would show through it at x = 50.
    DrawList kept = list;
    list.clear();
    quad(list, t, BlendFunc::alphaPremultiplied(), 50);
    EXPECT_EQ(kept.commands()[0].vertices[0].position, Vec2(5, 0));
    EXPECT_EQ(list.commands()[0].vertices[0].position, Vec2(50, 0));
}

} // namespace

namespace {

// Draws an untextured black rectangle with its minimum corner first, so vertices[0] equals
// r.origin. The opaque argument is only the caller's word; alpha decides as well.
void colourQuad(DrawList& list, Rect r, std::uint8_t alpha, bool opaque) {
    Color4B c{0, 0, 0, alpha};
    Vertex q[4] = {{{r.minX(), r.minY()}, {}, c}, {{r.maxX(), r.minY()}, {}, c},
                   {{r.maxX(), r.maxY()}, {}, c}, {{r.minX(), r.maxY()}, {}, c}};
    list.addQuad(nullptr, BlendFunc::alphaNonPremultiplied(), q, opaque);
}

// The box a command's vertices span.
Rect boxOf(const DrawCommand& c) {
    // The limits start far outside the coordinates used here, so the first vertex replaces all
    // four.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vertex& v : c.vertices) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Adds up half the cross product of each triangle, with abs so that winding does not matter.
// Overlapping triangles count twice, so an expected total also shows that pieces do not overlap.
double areaOf(const DrawCommand& c) {
    double area = 0;
    for (std::size_t i = 0; i + 2 < c.vertices.size(); i += 3) {
        Vec2 a = c.vertices[i].position, b = c.vertices[i + 1].position, d = c.vertices[i + 2].position;
        area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

} // namespace

// What lies wholly inside an opaque rectangle drawn later (within that one's clip) is left out, and
// so is what its own clip or the screen cuts away entirely; anything that shows a pixel stays.
TEST(DrawListTest, WhatAnOpaqueRectangleDrawnLaterCoversIsLeftOut) {
    const Rect screen{0, 0, 640, 960};
    const Rect inside{10, 10, 50, 50}, later{300, 300, 20, 20};
    struct Case {
        const char* what;
        Rect under;  // drawn first, opaque
        Rect cover;
        std::uint8_t alpha;
        bool opaque;
        std::optional<Rect> clip;  // around the cover
        bool underLeft;
    };
    // Without a clip, equal edges count as covered: "the same rectangle" goes. With a clip they do
    // not: a rectangle from 0 to 50 under a cover clipped to 0 to 50 stays. In "a corner pokes
    // out" the lower one starts at 5 and the cover at 6, so a strip one point wide still shows.
    const Case cases[] = {
        {"opaque over the screen", inside, {-10, -10, 700, 1000}, 255, true, {}, false},
        {"opaque over part of it", inside, {0, 1, 300, 300}, 255, true, {}, false},
        {"the same rectangle", {200, 200, 40, 40}, {200, 200, 40, 40}, 255, true, {}, false},
        {"a corner pokes out", {5, 5, 60, 60}, {6, 6, 100, 100}, 255, true, {}, true},
        {"a veil lets it show", inside, screen, 128, true, {}, true},
        {"a picture with transparent pixels", inside, screen, 255, false, {}, true},
        {"inside the clip of the cover", inside, screen, 255, true, Rect{0, 0, 100, 100}, false},
        {"the cover's clip leaves it out", inside, screen, 255, true, Rect{0, 0, 30, 100}, true},
        {"at the clip's very edge (rounded by a window)", {0, 0, 50, 50}, screen, 255, true, Rect{0, 0, 50, 50}, true},
        {"off the screen", {-100, 10, 50, 50}, {600, 900, 10, 10}, 255, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList list;
        colourQuad(list, c.under, 255, true);
        if (c.clip) list.pushScissor(*c.clip);
        colourQuad(list, c.cover, c.alpha, c.opaque);
        if (c.clip) list.popScissor();
        colourQuad(list, later, 255, true);  // drawn after the cover: always seen
        // Scissor changes are commands too: three without a clip, five with one.
        const std::size_t before = list.commands().size();
        list.dropHidden(screen);
        std::size_t left = before - (c.underLeft ? 0 : 1);
        ASSERT_EQ(list.commands().size(), left);
        // When the lower rectangle is gone and there is a clip, command 0 is the scissor push and
        // the cover comes at 1. Otherwise the first draw is command 0.
        const DrawCommand& first = list.commands()[!c.underLeft && c.clip ? 1 : 0];
        EXPECT_EQ(boxOf(first), c.underLeft ? c.under : c.cover);
        EXPECT_EQ(list.commands().back().vertices[0].position, later.origin);
        // The cover moves back one place for the lower rectangle if it stayed and one more for the
        // scissor push, so with both it is command 2.
        const DrawCommand& cover = list.commands()[(c.underLeft ? 1 : 0) + (c.clip ? 1 : 0)];
        EXPECT_EQ(cover.vertices[0].position, c.cover.origin);
        EXPECT_EQ(cover.opaque, c.opaque && c.alpha == 255);
    }
}

// Left out from between two alike draws, a hidden one lets them merge again, and what stays
// keeps its own corners.
TEST(DrawListTest, DrawsEitherSideOfAHiddenOneStillMerge) {
    const Rect screen{0, 0, 640, 960};
    auto a = texture(), b = texture();
    DrawList list;
    quad(list, a, BlendFunc::alphaPremultiplied(), 700);  // off the screen
    quad(list, a, BlendFunc::alphaPremultiplied(), 5);
    quad(list, b, BlendFunc::alphaPremultiplied(), 20);  // under the cover
    quad(list, a, BlendFunc::alphaPremultiplied(), 8);
    colourQuad(list, {19, 0, 3, 2}, 255, true);
    list.dropHidden(screen);
    // Five quads were recorded. The one at 700 is past the screen's 640, and the one spanning 20
    // to 21 lies inside the cover's 19 to 22. The quads at 5 and 8 become neighbours and share a
    // draw; the cover needs the second.
    ASSERT_EQ(list.commands().size(), 3u);
    EXPECT_EQ(list.commands()[0].vertices[0].position, Vec2(5, 0));
    EXPECT_EQ(list.commands()[1].vertices[0].position, Vec2(8, 0));
    EXPECT_EQ(list.drawCallCount(), 2u);
    EXPECT_EQ(list.vertexCount(), 18u);
}

// A picture mostly under a later cover is cut down to the bands around the cover, each corner
// with the texture coordinates the whole picture had there; one drawn with no alpha goes.
TEST(DrawListTest, APictureMostlyCoveredIsCutToTheBandsThatShow) {
    const Rect screen{0, 0, 640, 960};
    DrawList list;
    const Color4B white{255, 255, 255, 255}, none{0, 0, 0, 0};
    const Vertex picture[4] = {{{0, 0}, {0, 1}, white}, {{100, 0}, {1, 1}, white},
                               {{100, 100}, {1, 0}, white}, {{0, 100}, {0, 0}, white}};
    const Vertex faded[4] = {{{0, 0}, {0, 1}, none}, {{500, 0}, {1, 1}, none},
                             {{500, 500}, {1, 0}, none}, {{0, 500}, {0, 0}, none}};
    // Drawn first and with zero alpha throughout, so it adds nothing to the screen and must not be
    // among the two commands left.
    list.addQuad(texture(), BlendFunc::alphaPremultiplied(), faded);
    list.addQuad(texture(), BlendFunc::alphaPremultiplied(), picture);
    // Opaque inside, past a ring of 5 points: its own ring stays, drawn whole.
    list.addQuad(texture(), BlendFunc::alphaPremultiplied(), picture, false, Rect{0.05f, 0.05f, 0.9f, 0.9f});
    list.dropHidden(screen);
    ASSERT_EQ(list.commands().size(), 2u);
    const DrawCommand& cut = list.commands()[0];
    // The cover hides 90 x 90 of 100 x 100, leaving 1900. The 24 vertices below are four bands of
    // six, one along each side.
    EXPECT_DOUBLE_EQ(areaOf(cut), 100.0 * 100 - 90.0 * 90);
    EXPECT_EQ(cut.vertices.size(), 24u);
    // A cut corner must show the same spot of the picture as before: at (5, 5) the coordinates are
    // (0.05, 0.95).
    for (const Vertex& v : cut.vertices) {
        EXPECT_FLOAT_EQ(v.texCoord.x, v.position.x / 100);
        EXPECT_FLOAT_EQ(v.texCoord.y, 1 - v.position.y / 100);
    }
    // The opaque part was given as fractions of the quad: 0.05 and 0.9 of 100 points become 5 and
    // 90.
    EXPECT_EQ(list.commands()[1].cover, Rect(5, 5, 90, 90));
    EXPECT_DOUBLE_EQ(areaOf(list.commands()[1]), 100.0 * 100);
}
