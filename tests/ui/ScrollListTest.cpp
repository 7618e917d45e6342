#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "support/EngineHarness.h"
#include "ui/Common.h"
#include "ui/MenuForScroll.h"
#include "ui/TableView.h"

namespace {

// Rows of equal height; remembers which rows it was asked for and which were tapped.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    Rows(unsigned count, Size cell) : count(count), cell(cell) {}
    Size cellSizeForTable(TableView*) override { return cell; }
    unsigned numberOfCellsInTableView(TableView*) override { return count; }
    RefPtr<TableViewCell> tableCellAtIndex(TableView* table, unsigned idx) override {
        asked.push_back(idx);
        RefPtr<TableViewCell> row = table->dequeueCell();
        if (row)
            ++reused;
        else
            row = TableViewCell::create();
        if (buttons && !row->getChildByTag(kButtonTag))
            row->addChild(Common::createSingleItemMenuForScroll("row_button", nullptr, nullptr, {60, 30}, 7, 1),
                          0, kButtonTag);
        if (buttons) {
            auto* item = static_cast<MenuItem*>(row->getChildByTag(kButtonTag)->getChildren().front().get());
            item->setCallback([this, idx](Ref*) { pressed.push_back(idx); });
        }
        return row;
    }
    void tableCellTouched(TableView*, TableViewCell* touched) override { this->touched.push_back(touched->getIdx()); }
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }

    static constexpr int kButtonTag = 9;
    unsigned count;
    Size cell;
    bool buttons = false;
    std::vector<unsigned> asked, touched, pressed;
    int reused = 0, scrolls = 0;
};

// A vertical, top-down table of 300 x 400 at (100, 200) on a 640 x 960 window (screen scale 1):
// twenty rows of 100 give a content of 2000, so the offsets run from -1600 (first row at the
// top) to 0 (last row at the bottom).
class ScrollList : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetShared(harness_.director().getWinSize());
        scene_ = harness_.runScene();
        table_ = TableView::create(&rows_, {300, 400});
        table_->setDelegate(&rows_);
        table_->setVerticalFillOrder(TableView::TopDown);
        table_->setPosition({100, 200});
        scene_->addChild(table_);
        table_->reloadData();
        harness_.step();
    }
    float offsetY() const { return table_->getContentOffset().y; }
    // A drag from `from` by `step` per frame, `moves` times, then the release.
    void drag(Vec2 from, Vec2 step, int moves, float dt = EngineHarness::kFrame) {
        harness_.touchBegan(from);
        for (int i = 1; i <= moves; ++i) {
            harness_.step(dt);
            harness_.touchMoved(from + step * static_cast<float>(i));
        }
        harness_.touchEnded(from + step * static_cast<float>(moves));
    }
    // Frames of dt until the flick stops (at most ten seconds); the seconds it took.
    float flickTime(float dt) {
        float t = 0;
        while (table_->isFlicking() && t < 10) {
            harness_.step(dt);
            t += dt;
        }
        return t;
    }

    EngineHarness harness_;
    Rows rows_{20, {300, 100}};
    RefPtr<Scene> scene_;
    RefPtr<TableView> table_;
};

TEST_F(ScrollList, ShowsOnlyTheRowsInSightAndReusesTheOthers) {
    EXPECT_FLOAT_EQ(offsetY(), -1600);
    EXPECT_EQ(table_->visibleIndices(), (std::vector<unsigned>{0, 1, 2, 3}));
    ASSERT_NE(table_->cellAtIndex(0), nullptr);
    EXPECT_EQ(table_->cellAtIndex(0)->getPosition(), Vec2(0, 1900));  // top-down: row 0 at the top
    EXPECT_EQ(table_->cellAtIndex(4), nullptr);

    table_->setContentOffset({0, -1550});  // half a row further: rows 0..4 in sight
    EXPECT_EQ(table_->visibleIndices(), (std::vector<unsigned>{0, 1, 2, 3, 4}));
    table_->setContentOffset({0, -1400});  // rows 2..5
    EXPECT_EQ(table_->cellAtIndex(0), nullptr);
    ASSERT_NE(table_->cellAtIndex(5), nullptr);
    EXPECT_GE(rows_.reused, 1);  // row 5 came from a freed row
    EXPECT_GT(rows_.scrolls, 0);  // the delegate hears of the scrolling
}

TEST_F(ScrollList, InsertedAndRemovedRowsMoveTheLaterOnesAlong) {
    TableViewCell* second = table_->cellAtIndex(1);
    rows_.count = 21;
    rows_.asked.clear();
    table_->insertCellAtIndex(1);
    EXPECT_EQ(rows_.asked.front(), 1u);  // the new row
    EXPECT_EQ(table_->cellAtIndex(2), second);
    EXPECT_EQ(second->getPosition(), Vec2(0, 2100 - 300));  // laid out for the longer list
    EXPECT_EQ(table_->visibleIndices().size(), table_->getContainer()->getChildrenCount());

    rows_.count = 20;
    table_->removeCellAtIndex(1);
    EXPECT_EQ(table_->cellAtIndex(1), second);
    EXPECT_EQ(second->getPosition(), Vec2(0, 2000 - 200));
    EXPECT_EQ(table_->getContainerSize().height, 2000);
}

TEST_F(ScrollList, DragPastTheEndMovesOneThirdAndSpringsBackIn015s) {
    // Down past the first row: the first 30 points move fully, the rest one third as far.
    drag({250, 400}, {0, -30}, 4);
    EXPECT_FLOAT_EQ(offsetY(), -1600 - 30 - 10 - 10 - 10);
    harness_.steps(8);
    EXPECT_LT(offsetY(), -1600);
    harness_.step();  // the ninth frame: 0.15 s
    EXPECT_FLOAT_EQ(offsetY(), -1600);
    EXPECT_FALSE(table_->isFlicking());

    // Up past the last row springs back to its end too.
    table_->setContentOffset({0, 0});
    drag({250, 400}, {0, 30}, 4);
    EXPECT_FLOAT_EQ(offsetY(), 30 + 10 + 10 + 10);
    harness_.steps(9);
    EXPECT_FLOAT_EQ(offsetY(), 0);
}

TEST_F(ScrollList, ReleaseSpeedComesFromTheMeasuredMoves) {
    struct Case {
        const char* what;
        int moves;
        int framesBeforeRelease;
        float speed;  // points per millisecond, on y
    };
    // One move of 12 points in a frame, the finger resting three frames: only the move counts.
    // Five moves of 12: ring slots 0 to 2 hold the fifth move, the (resting) release and the
    // third move (a code that used all four slots, or the latest three, would differ). No time at all: no speed (not NaN).
    for (Case c : {Case{"one move", 1, 3, 12 / (1000.0f / 60)}, Case{"five moves", 5, 2, 24 / (4000.0f / 60)},
                   Case{"no time", 0, 0, 0}}) {
        SCOPED_TRACE(c.what);
        table_->setContentOffset({0, -800});
        harness_.touchBegan({250, 400});
        for (int i = 1; i <= c.moves; ++i) {
            harness_.step();
            harness_.touchMoved({250, 400 + 12.0f * i});
        }
        if (c.moves == 0) harness_.touchMoved({250, 412});  // a move within the same instant
        harness_.steps(c.framesBeforeRelease);
        harness_.touchEnded({250, 400 + 12.0f * std::max(c.moves, 1)});
        EXPECT_FALSE(std::isnan(table_->getVelocity().y));
        EXPECT_NEAR(table_->getVelocity().y, c.speed, 1e-4);
        EXPECT_FLOAT_EQ(table_->getVelocity().x, 0);
        flickTime(EngineHarness::kFrame);
    }
}

TEST_F(ScrollList, ReleaseSpeedUsesTheTimesOfTheTouchEvents) {
    // Events handled in one frame keep the times they happened at: 12 points in 10 ms.
    auto& touches = harness_.director().getTouchDispatcher();
    double t = Clock::now().toSeconds();
    table_->setContentOffset({0, -800});
    touches.touchBegan(0, {250, 400}, t);
    touches.touchMoved(0, {250, 412}, t + 0.010);
    touches.touchMoved(0, {250, 424}, t + 0.020);
    touches.touchEnded(0, {250, 424}, t + 0.020);
    EXPECT_NEAR(table_->getVelocity().y, 1.2f, 1e-3);
}

TEST_F(ScrollList, FlickSlowsFivePercentPerSixtiethAndStopsAtAnyFrameRate) {
    // 10 points a frame at 60 fps (and 2.5 a frame at 240): 0.6 points per millisecond.
    table_->setContentOffset({0, -1200});
    drag({250, 300}, {0, 10}, 5);
    EXPECT_NEAR(table_->getVelocity().y, 0.6f, 1e-4);
    float start = offsetY();
    harness_.step();
    EXPECT_NEAR(offsetY() - start, 10, 1e-3);  // 0.6 × 1000 × 1/60
    EXPECT_NEAR(table_->getVelocity().y, 0.57f, 1e-4);
    float at60 = flickTime(EngineHarness::kFrame);
    float distance60 = offsetY() - start;
    // 0.6 × 0.95^k falls below 0.1 after 35 steps; 200 × (1 − 0.95^35) points in all.
    EXPECT_NEAR(at60, 34 / 60.0f, 1e-3);
    EXPECT_NEAR(distance60, 200 * (1 - std::pow(0.95f, 35.0f)), 0.01);

    table_->setContentOffset({0, -1200});
    drag({250, 300}, {0, 2.5f}, 20, 1 / 240.0f);
    EXPECT_NEAR(table_->getVelocity().y, 0.6f, 1e-3);
    start = offsetY();
    float at240 = flickTime(1 / 240.0f);
    EXPECT_NEAR(at240, at60 + 1 / 60.0f, 0.01);  // at 60 fps one step ran before the count
    EXPECT_NEAR(offsetY() - start, distance60, distance60 * 0.03);
}

TEST_F(ScrollList, FlickPastAnEndSlowsTwiceAsFastThenSpringsBack) {
    table_->setContentOffset({0, -60});
    drag({250, 300}, {0, 20}, 3);  // 1.2 points per millisecond towards the end
    float speed = table_->getVelocity().y;
    harness_.steps(3);
    EXPECT_GT(offsetY(), 0);
    float slower = table_->getVelocity().y;
    EXPECT_LT(slower, speed * 0.95f * 0.95f * 0.95f);
    flickTime(EngineHarness::kFrame);
    harness_.steps(9);
    EXPECT_FLOAT_EQ(offsetY(), 0);
}

TEST_F(ScrollList, ReloadKeepsThePositionUnlessTheListGotShorterOrAResetIsAsked) {
    table_->setContentOffset({0, -1000});
    rows_.asked.clear();
    table_->reloadData();  // the home screen does this every second
    EXPECT_FLOAT_EQ(offsetY(), -1000);
    EXPECT_EQ(rows_.asked, (std::vector<unsigned>{6, 7, 8, 9}));

    table_->reloadDataWithReset();
    EXPECT_FLOAT_EQ(offsetY(), -1600);

    table_->setContentOffset({0, -1000});
    rows_.count = 5;  // offsets now run from -100 to 0
    table_->reloadData();
    EXPECT_FLOAT_EQ(offsetY(), -100);
    EXPECT_EQ(table_->visibleIndices(), (std::vector<unsigned>{0, 1, 2, 3}));

    rows_.count = 3;  // shorter than the view: the rows stand at its top
    table_->reloadData();
    EXPECT_FLOAT_EQ(offsetY(), 100);
    EXPECT_EQ(table_->cellAtIndex(0)->convertToWorldSpace({0, 100}).y, 600);  // the view's top edge
}

TEST_F(ScrollList, TapReportsTheRowUnderTheFingerOnly) {
    harness_.tap({250, 590});  // row 0 at the view's top (window y 500..600)
    harness_.tap({250, 320});  // row 2 (window y 300..400)
    EXPECT_EQ(rows_.touched, (std::vector<unsigned>{0, 2}));

    drag({250, 420}, {0, 5}, 2);  // a touch that moved is no tap
    EXPECT_EQ(rows_.touched.size(), 2u);

    rows_.count = 2;  // two rows at the top; the space below them is no row
    table_->reloadData();
    harness_.tap({250, 250});
    EXPECT_EQ(rows_.touched.size(), 2u);
}

TEST_F(ScrollList, AListThatLeftTheScreenMidDragTakesTouchesWhenItReturns) {
    harness_.touchBegan({250, 400});
    harness_.step();
    harness_.touchMoved({250, 420});
    table_->removeFromParentAndCleanup(false);  // covered, say, before the finger lifted
    harness_.touchEnded({250, 420});
    harness_.step();
    scene_->addChild(table_);
    harness_.step();
    EXPECT_FALSE(table_->isTouched());
    float before = offsetY();
    drag({250, 400}, {0, 10}, 2);
    EXPECT_FLOAT_EQ(offsetY(), before + 20);
}

// Row buttons: a press released in place fires; a press dragged by W/30 (21.3 points on a
// 640-point window) gives way to the list; a press on a row part outside the view is refused.
class RowButtons : public ScrollList {
protected:
    void SetUp() override {
        for (const char* name : {"row_button_01.png", "row_button_02.png"}) {
            auto texture = Texture2D::createWithPixels(80, 40, std::vector<std::uint8_t>(80 * 40 * 4, 255), true, name);
            SpriteFrameCache::getInstance().addSpriteFrame(SpriteFrame::createWithTexture(texture), name);
        }
        rows_.buttons = true;
        ScrollList::SetUp();
    }
    void TearDown() override {
        for (const char* name : {"row_button_01.png", "row_button_02.png"})
            SpriteFrameCache::getInstance().removeSpriteFrameByName(name);
    }
    // The button of row 0 spans x 120..200, y 510..550 on the window at offset -1600.
};

TEST_F(RowButtons, PressFiresButADragGivesWayToTheList) {
    harness_.tap({160, 530});
    EXPECT_EQ(rows_.pressed, (std::vector<unsigned>{0}));
    EXPECT_EQ(rows_.touched, (std::vector<unsigned>{0}));  // the list saw the same tap

    struct Case {
        float dy;
        bool fires;
    };
    for (Case c : {Case{15, true}, Case{22, false}}) {
        SCOPED_TRACE(c.dy);
        rows_.pressed.clear();
        table_->setContentOffset({0, -1600});
        harness_.touchBegan({160, 530});
        harness_.step();
        harness_.touchMoved({160, 530 - c.dy});
        harness_.step();
        harness_.touchMoved({160, 530});  // back over the button before the release
        harness_.touchEnded({160, 530});
        EXPECT_EQ(rows_.pressed.size(), c.fires ? 1u : 0u);
        flickTime(EngineHarness::kFrame);
        harness_.steps(9);
    }
}

TEST_F(RowButtons, AButtonOutsideTheViewTakesNoTouch) {
    // Row 4 lies just below the view (y 100..200 on the window), its button at y 110..150.
    rows_.pressed.clear();
    table_->updateCellAtIndex(4);
    harness_.tap({160, 130});
    EXPECT_TRUE(rows_.pressed.empty());
}

TEST(ScrollListScale, LimitsAndRowsFollowTheScreenScale) {
    // On a 320 x 480 window the screen scale is 0.5: the table stands in a node scaled by it,
    // its sizes in window points, its offsets in the node's units (two per window point).
    EngineHarness harness({320, 480});
    Common::resetShared({320, 480});
    auto scene = harness.runScene();
    auto board = Layer::create();
    board->setAnchorPoint({0, 0});
    board->setScale(0.5f);
    scene->addChild(board);
    Rows rows(20, {150, 50});
    auto table = TableView::create(&rows, {150, 200});
    table->setVerticalFillOrder(TableView::TopDown);
    board->addChild(table);
    table->reloadData();
    EXPECT_FLOAT_EQ(table->minContainerOffset().y, (200 - 20 * 50) / 0.5f);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -1600);
    EXPECT_EQ(table->visibleIndices(), (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_EQ(table->cellAtIndex(1)->getPosition(), Vec2(0, 2000 - 200));
}

}  // namespace
