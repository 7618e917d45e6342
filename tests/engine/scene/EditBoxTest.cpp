/*
 * A text box is driven through a simulated screen and keyboard, and the tests check its text, its
 * label and the calls its delegate receives. The fixture places one box in a running scene; taps
 * or direct calls open the keyboard, and the harness then types, composes or deletes. One box at a
 * time has the keyboard, which is what ties opening, closing and removal together. The last test
 * is independent of this and checks how a nine-slice picture is divided along one axis.
 */
#include "engine/scene/EditBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "support/EngineHarness.h"

namespace {

// Writes each call as a short string into one list, so a test can check order, number and text in
// a single comparison.
struct Recorder : EditBoxDelegate {
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("began"); }
    void editBoxEditingDidEnd(EditBox* box) override { calls.push_back("ended:" + box->getText()); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { calls.push_back("changed:" + text); }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
    std::vector<std::string> calls;
};

} // namespace

class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = harness_.runScene();
        box_ = EditBox::create({300, 60}, NineSliceSprite::createWithSpriteFrameName("editBoxBackground.png"));
        box_->setPosition({320, 480});
        box_->setDelegate(&recorder_);
        scene_->addChild(box_);
        harness_.step();
    }
    EngineHarness harness_;
    RefPtr<Scene> scene_;
    RefPtr<EditBox> box_;
    Recorder recorder_;
};

TEST_F(EditBoxTest, ATapStartsEditingAndReturnEndsIt) {
    EXPECT_EQ(box_->label()->getString(), "");
    box_->setPlaceHolder("write here");
    EXPECT_EQ(box_->label()->getString(), "write here");
    harness_.typeText("lost");  // nobody has the keyboard yet
    harness_.tap({100, 100});   // outside
    EXPECT_FALSE(box_->isEditing());
    std::vector<bool> keyboard;
    // The handler keeps a reference to the local list, so it is replaced by an empty one at the
    // end, before that list goes away.
    harness_.keyboard().setKeyboardHandler([&](bool open, Rect) { keyboard.push_back(open); });
    harness_.tap({320, 480});
    ASSERT_TRUE(box_->isEditing());
    EXPECT_TRUE(harness_.keyboard().isAttached(box_.get()));
    harness_.typeText("hi");
    harness_.pressReturn();
    EXPECT_FALSE(box_->isEditing());
    EXPECT_EQ(harness_.keyboard().attached(), nullptr);
    // Text typed at once arrives as one change, and the end of editing is reported before the
    // return. The word typed before the tap is absent, so it never reached the box.
    EXPECT_EQ(recorder_.calls, (std::vector<std::string>{"began", "changed:hi", "ended:hi", "return"}));
    EXPECT_EQ(keyboard, (std::vector<bool>{true, false})) << "the host's keyboard opened and closed";
    harness_.keyboard().setKeyboardHandler({});
}

TEST_F(EditBoxTest, TheLimitCountsCharactersNotBytes) {
    // Text over the limit is cut to what fits and not refused as a whole. With a limit of 4, a,
    // two emoji and one Korean character make four, so b is dropped. With a limit of 2 the line
    // break is removed before counting, which leaves ab and no room for c.
    struct Case {
        int limit;
        std::vector<std::string> typed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {3, {"abcdef"}, "abc"},
        {3, {"가나다라"}, "가나다"},          // three bytes a character
        {4, {"a", "😀😀", "가", "b"}, "a😀😀가"},  // four-byte characters count one each
        {0, {"가나다라마바사"}, "가나다라마바사"},  // no limit
        {2, {"a\nb", "c"}, "ab"},            // line breaks are not text
    };
    for (const Case& c : cases) {
        // The box is shared by the cases, so the text is emptied and the limit set before typing
        // starts.
        box_->setText("");
        box_->setMaxLength(c.limit);
        box_->openKeyboard();
        for (const std::string& text : c.typed) harness_.typeText(text);
        EXPECT_EQ(box_->getText(), c.expected) << c.limit;
        box_->closeKeyboard();
    }
    box_->setMaxLength(2);
    box_->setText("가나다");
    EXPECT_EQ(box_->getText(), "가나") << "a text set from outside is held to the limit too";
}

TEST_F(EditBoxTest, CompositionShowsUntilCommittedAndBackspaceRemovesWholeCharacters) {
    box_->setFontColor({10, 10, 10});
    box_->openKeyboard();
    harness_.typeText("가");
    harness_.compose("ㄴ");
    // A composition replaces the one before it and does not add to it. The committed text stays as
    // it was, while the label shows both joined.
    harness_.compose("나");
    EXPECT_EQ(box_->getText(), "가");
    EXPECT_EQ(box_->getMarkedText(), "나");
    EXPECT_EQ(box_->label()->getString(), "가나");
    harness_.pressBackspace();  // cancels the composition only
    EXPECT_EQ(box_->label()->getString(), "가");
    harness_.compose("ㄷ");
    harness_.compose("");  // the input method gave up
    EXPECT_EQ(box_->label()->getString(), "가");
    // With no composition open, backspace removes the last committed character. It is three bytes
    // long, and the empty text shows that none of them stays behind.
    harness_.pressBackspace();
    EXPECT_EQ(box_->getText(), "");
    harness_.pressBackspace();  // nothing left: nothing happens
    // A composition still open when editing ends is kept, as a phone's keyboard does.
    harness_.compose("라");
    box_->closeKeyboard();
    EXPECT_EQ(box_->getText(), "라");
    EXPECT_EQ(recorder_.calls.back(), "ended:라");
}

TEST_F(EditBoxTest, AnotherBoxTakingTheKeyboardEndsTheFirst) {
    auto other = EditBox::create({300, 60}, nullptr);
    scene_->addChild(other);
    box_->openKeyboard();
    // Opening the second box takes the keyboard from the first, whose delegate is told that
    // editing ended with empty text. What is typed next goes to the new owner alone.
    other->openKeyboard();
    EXPECT_FALSE(box_->isEditing());
    EXPECT_EQ(recorder_.calls.back(), "ended:");
    harness_.typeText("x");
    EXPECT_EQ(other->getText(), "x");
    EXPECT_EQ(box_->getText(), "");
    // Leaving the screen while editing gives the keyboard back.
    other->removeFromParent();
    EXPECT_EQ(harness_.keyboard().attached(), nullptr);
}

// Stops are four positions along one axis: start, end of the low cap, start of the high cap, end.
// Source is measured in the picture and target in the drawn length. With caps 5 and 8 on a picture
// of 30 drawn at 100, source is 0, 5, 22, 30 and target 0, 5, 92, 100, so the middle alone
// stretches.
TEST(NineSliceSprite, CornersKeepTheirSizeAndShrinkOnlyWhenTheyDoNotFit) {
    struct Case {
        float picture, low, high, drawn;
        NineSliceSprite::Stops expected;
    };
    // Caps of 10 and 10 do not fit a drawn length of 10, so they get 5 each while the source stops
    // stay put. With caps of 40 on a picture of 30 the low cap takes all 30 and nothing is left
    // for the high one, so its two stops fall together at the end.
    const std::vector<Case> cases = {
        {30, -1, -1, 300, {{0, 10, 20, 30}, {0, 10, 290, 300}}},  // a third each side by default
        {30, 5, 8, 100, {{0, 5, 22, 30}, {0, 5, 92, 100}}},
        {30, 10, 10, 10, {{0, 10, 20, 30}, {0, 5, 5, 10}}},      // too small: the caps share the length
        {30, 40, 40, 100, {{0, 30, 30, 30}, {0, 30, 100, 100}}},  // caps beyond the picture are held to it
    };
    for (const Case& c : cases) {
        NineSliceSprite::Stops s = NineSliceSprite::stops(c.picture, c.low, c.high, c.drawn);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(s.source[i], c.expected.source[i]) << c.drawn << " source " << i;
            EXPECT_FLOAT_EQ(s.target[i], c.expected.target[i]) << c.drawn << " target " << i;
        }
    }
}
