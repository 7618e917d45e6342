#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "board/AbsorbParticleLayer.h"
#include "board/BeamEffect.h"
#include "board/BoardFixture.h"
#include "board/BoardWindowLayer.h"
#include "board/Lightning.h"
#include "board/MoveBeam.h"
#include "board/PaperDropLayer.h"
#include "engine/render/DrawList.h"

namespace {

using BoardEffectsTest = BoardFixture;

// The beam strips of a frame (commands drawn with the beams' blend), each as its 18 vertices.
std::vector<const DrawCommand*> strips(const DrawList& list) {
    std::vector<const DrawCommand*> found;
    for (const auto& command : list.commands())
        if (command.kind == DrawKind::Triangles && command.blend == BeamEffect::kBlend) found.push_back(&command);
    return found;
}

// A strip's eight vertices back from its six triangles.
std::vector<Vertex> stripVertices(const DrawCommand& command) {
    std::vector<Vertex> strip;
    for (int k = 0; k < 6; ++k) strip.push_back(command.vertices[3 * k]);
    strip.push_back(command.vertices[16]);
    strip.push_back(command.vertices[17]);
    return strip;
}

std::pair<int, int> rounded(Vec2 p) { return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))}; }

}  // namespace

TEST_F(BoardEffectsTest, ABeamIsOneStripTwiceItsWidthWithCapsBeyondBothEnds) {
    auto scene = Scene::create();
    scene->addChild(BeamEffect::create({0, 0}, {100, 0}, 10, {255, 255, 255, 255}, "weapon_laser.png"));
    scene->addChild(BeamEffect::create({50, 50}, {50, 50}, 10, {255, 255, 255, 255}, "weapon_laser.png"));
    harness_->runScene(scene);
    harness_->step();
    auto found = strips(harness_->drawList());
    ASSERT_EQ(found.size(), 1u);  // the beam whose ends coincide draws nothing
    ASSERT_EQ(found[0]->vertices.size(), 18u);
    const std::vector<Vertex> strip = stripVertices(*found[0]);
    const Vec2 expected[8] = {{-10, -10}, {-10, 10}, {0, -10}, {0, 10}, {100, -10}, {100, 10}, {110, -10}, {110, 10}};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(strip[k].position.x, expected[k].x, 1e-3);
        EXPECT_NEAR(strip[k].position.y, expected[k].y, 1e-3);
        EXPECT_EQ(strip[k].color, (Color4B{255, 255, 255, 255}));
    }
    // Left edge of the picture over the start cap, its middle column along the body, its right
    // edge at the end cap; the two sides of the strip take the top and bottom rows.
    EXPECT_LT(strip[0].texCoord.x, strip[2].texCoord.x);
    EXPECT_NEAR(strip[2].texCoord.x, (strip[0].texCoord.x + strip[6].texCoord.x) / 2, 1e-6);
    EXPECT_EQ(strip[2].texCoord.x, strip[5].texCoord.x);
    EXPECT_NE(strip[0].texCoord.y, strip[1].texCoord.y);
    EXPECT_EQ(strip[0].texCoord.y, strip[6].texCoord.y);
}

TEST_F(BoardEffectsTest, AMovingBeamGrowsFromItsStartAndShrinksIntoItsEnd) {
    RefPtr<MoveBeam> beam = MoveBeam::create({0, 0}, {100, 0}, 1.0f, 10);
    struct Case {
        float t, start, end;
    };
    float t = 0;
    for (Case c : {Case{0.25f, 0, 50}, Case{0.5f, 0, 100}, Case{0.75f, 50, 100}, Case{1.0f, 100, 100}}) {
        SCOPED_TRACE(c.t);
        beam->moveBeamTimer(c.t - t);
        t = c.t;
        EXPECT_NEAR(beam->drawStart.x, c.start, 1e-3);
        EXPECT_NEAR(beam->drawEnd.x, c.end, 1e-3);
    }
}

TEST_F(BoardEffectsTest, ABoltIsSixteenSegmentsMeetingAtItsMidpointsAndChangesEveryFrame) {
    srand48(5);
    auto scene = Scene::create();
    scene->addChild(Lightning::create({0, 0}, {300, 0}, 30, {255, 255, 255, 255}, "fire_red.png"));
    harness_->runScene(scene);
    std::vector<std::pair<int, int>> previous;
    for (int frame = 0; frame < 2; ++frame) {
        harness_->step();
        auto found = strips(harness_->drawList());
        ASSERT_EQ(found.size(), 16u);
        // Every segment's two ends: the bolt's own ends appear once, each midpoint twice.
        std::vector<Vec2> ends;
        std::vector<std::pair<int, int>> shape;
        for (const DrawCommand* command : found) {
            const std::vector<Vertex> s = stripVertices(*command);
            for (auto end : {(s[2].position + s[3].position) / 2, (s[4].position + s[5].position) / 2}) {
                ends.push_back(end);
                shape.push_back(rounded(end));
            }
        }
        auto uses = [&](Vec2 p) { return std::count_if(ends.begin(), ends.end(), [p](Vec2 e) { return e.distance(p) < 0.01f; }); };
        for (Vec2 end : ends) {
            const bool boltEnd = end.distance({0, 0}) < 0.01f || end.distance({300, 0}) < 0.01f;
            EXPECT_EQ(uses(end), boltEnd ? 1 : 2) << end.x << "," << end.y;
        }
        EXPECT_NE(shape, previous);
        previous = shape;
    }
}

TEST_F(BoardEffectsTest, ABurstSendsTwentyFourParticlesThatAllReachTheKing) {
    BoardLayer& board = build();
    auto particles = AbsorbParticleLayer::createWithBoardLayer(&board);
    board.addChild(particles, 0, AbsorbParticleLayer::kTag);
    const Point king = board.getKingPosition();
    const Point from = king + Point(-300, 0);  // level with the king
    board.makeAbsorbParticle(from);
    ASSERT_EQ(particles->particles().size(), 24u);
    for (std::size_t k = 0; k < 24; ++k) {
        const double angle = static_cast<double>(k) * 15 * M_PI / 180;
        EXPECT_NEAR(particles->particles()[k]->velocity.x, 50 * std::cos(angle), 1e-3);
        EXPECT_NEAR(particles->particles()[k]->velocity.y, 50 * std::sin(angle), 1e-3);
    }
    EXPECT_EQ(particles->particles()[0]->particleSprite->missingName(),
              "absorbing_particle_" + ZeluLayer::nameString(board.kingColorIndex) + ".png");

    // The two that flew along the king's row are on its y at the first homing step: they are there.
    harness_->run(1.0 / 3 + 0.01);
    EXPECT_EQ(particles->particles().size(), 22u);
    for (const auto& p : particles->particles()) EXPECT_TRUE(p->homing);
    harness_->run(3);
    EXPECT_TRUE(particles->particles().empty());
    EXPECT_EQ(particles->getChildrenCount(), 0u);
}

TEST_F(BoardEffectsTest, TheWindowClipsAPieceThatSlidesInFromAbove) {
    BoardLayer& board = play();
    auto* window = dynamic_cast<BoardWindowLayer*>(board.boardWindow.get());
    ASSERT_NE(window, nullptr);
    // The board stands at (40, 100), unscaled: k = 2, and the margin of 30 points is not scaled.
    EXPECT_EQ(window->windowRect(), Rect(10, 100, 720, 620));
    harness_->step();
    const auto& commands = harness_->drawList().commands();
    auto push = std::find_if(commands.begin(), commands.end(), [](const DrawCommand& c) { return c.kind == DrawKind::PushScissor; });
    ASSERT_NE(push, commands.end());
    EXPECT_EQ(push->scissor, window->windowRect());
    auto pop = std::find_if(push, commands.end(), [](const DrawCommand& c) { return c.kind == DrawKind::PopScissor; });
    EXPECT_GE(std::distance(push, pop), 60);  // both halves of the 30 pieces are drawn inside

    paintQuiet();
    ZeluLayer* piece = at(1, 3);
    board.changeRowColumn(piece);  // recycled at the top of its column, above the window
    auto bottomOf = [&] { return piece->convertToWorldSpace({0, 0}).y; };
    EXPECT_GE(bottomOf(), window->windowRect().maxY());
    harness_->run(0.6);
    EXPECT_EQ(piece->jIndex, 0);
    EXPECT_NEAR(bottomOf(), 620, 1e-3);  // landed in the top row, inside the window
    EXPECT_LT(bottomOf(), window->windowRect().maxY());
}

TEST_F(BoardEffectsTest, ConfettiFallsByTimeNotByFrames) {
    auto scene = Scene::create();
    auto sixty = PaperDropLayer::create();
    auto fast = PaperDropLayer::create();
    scene->addChild(sixty);
    scene->addChild(fast);
    harness_->runScene(scene);
    for (int k = 0; k < 60; ++k) {
        sixty->paperDrop(1.0f / 60);
        for (int q = 0; q < 4; ++q) fast->paperDrop(1.0f / 240);
    }
    sixty->unschedule("paperDrop");
    fast->unschedule("paperDrop");
    EXPECT_EQ(sixty->getChildrenCount(), 60u);
    EXPECT_EQ(fast->getChildrenCount(), 60u);
    const std::set<std::tuple<int, int, int>> table = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {255, 255, 0},
                                                       {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};
    for (const auto& paper : sixty->getChildren()) {
        const Color3B c = paper->getColor();
        EXPECT_TRUE(table.count({c.r, c.g, c.b}));
    }
    // Every piece has fallen and gone after 9 s.
    harness_->run(9.1);
    EXPECT_EQ(sixty->getChildrenCount(), 0u);
}
