/*
 * Plays a scripted lesson on top of the board, driven by one number, the board's helpState.
 * startFuncHelp puts the pictures on the screen and starts a timer that hands the current number
 * to step about ten times a second. A step with a case shows or clears something and moves the
 * number on; a number without one leaves the lesson waiting until the next button or the board
 * changes it. The last step removes the main pictures, and a first play also saves its flag. The
 * leave callback ends the lesson, and left_ keeps that ending from running twice.
 */
#include "play/TutorialLesson.h"

#include "app/GameApplication.h"
#include "board/BoardLayer.h"
#include "board/TutorialSteps.h"
#include "bridge/GameUserInfo.h"
#include "engine/action/Actions.h"
#include "engine/platform/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "profile/JxCommonUtil.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

namespace {

GameApplication& app() { return GameApplication::getInstance(); }
Common& common() { return Common::sharedUtil(); }
float S() { return Common::sharedUtil().screenScale(); }
Point screenPoint(Point p) { return common().ccsp(p.x, p.y); }

constexpr int kPauseMenuTag = 109;     // on the board
constexpr int kTutorialBackTag = 7;    // the next button, on the play screen
// Seconds between two looks at helpState. A change made by the button or the board shows its
// effect at the next look, so up to about a tenth of a second later.
constexpr float kScriptInterval = 0.1f;

// The guides of the guided steps, one before each.
const TutorialLesson::Guide kRotate{"operate_touch_follow_finger_title.png", {160, 190},
                                    "explain_how_to_rotate_background.png", {178, 267}, {178, 263}, {160, 291}, {}, {}};
const TutorialLesson::Guide kRotateAgain{"operate_touch_follow_finger_title.png", {160, 200},
                                         "explain_how_to_rotate_background.png", {178, 267}, {178, 263}, {160, 291}, {}, {}};
const TutorialLesson::Guide kRotateMatch{"operate_touch_for_match_title.png", {160, 250},
                                         "explain_match_rotate_background.png", {122, 319}, {122, 315}, {104, 343}, {}, {}};
// Slides pass {-1, -1} as the mark, which fails the test in helpStateReady, so the finger moves
// without a pulsing touch mark. The last two points are the circles: (104, 241) and (216, 241) lie
// level, so the arrow goes halfway, at (160, 241), unrotated.
const TutorialLesson::Guide kSlideRight{"move_character_right_title.png", {160, 310},
                                        "explain_match_move_horizontal_background.png", {122, 211}, {234, 211}, {-1, -1},
                                        {104, 241}, {216, 241}};
// The circles share x = 216, which makes helpStateReady turn the arrow by 90 degrees and put it at
// (216, 241).
const TutorialLesson::Guide kSlideDown{"move_character_down_title.png", {160, 360},
                                       "explain_match_move_vertical_background.png", {234, 263}, {234, 159}, {-1, -1},
                                       {216, 293}, {216, 189}};
const TutorialLesson::Guide kThreeMatch{"operate_touch_follow_finger_title.png", {160, 160}, "explain_3match_background.png",
                                        {234, 319}, {234, 315}, {216, 343}, {}, {}};
const TutorialLesson::Guide kTouchCandy{"touch_candy_title.png", {160, 160}, "explain_3match_background.png",
                                        {234, 319}, {234, 315}, {216, 343}, {}, {}};
// Both circles have the same position on purpose as far as the drawing goes: helpStateReady then
// leaves the arrow out, since it has no direction to show.
const TutorialLesson::Guide kSlideItemLeft{"move_character_left_title.png", {160, 160}, "explain_move_item_background.png",
                                           {122, 263}, {66, 263}, {-1, -1}, {104, 293}, {104, 293}};

// A circle counts as given when both coordinates are above zero, so guides without circles leave
// those points empty.
bool shown(Point p) { return p.x > 0 && p.y > 0; }

}  // namespace

// The pictures become children of screen, while the timers and the veil's sheet holder belong to
// the lesson node itself. startPlay runs once the script has started, leave when the lesson is
// over; either may be empty.
RefPtr<TutorialLesson> TutorialLesson::create(Layer* screen, BoardLayer* board, std::function<void()> startPlay,
                                              std::function<void()> leave) {
    RefPtr<TutorialLesson> lesson(new TutorialLesson());
    lesson->screen_ = screen;
    lesson->board_ = board;
    lesson->startPlay_ = std::move(startPlay);
    lesson->leave_ = std::move(leave);
    return lesson;
}

// Looks the picture up by tag on each call instead of keeping pointers, because finish removes
// several of them. The result is null when the child is gone or is not a Sprite, so callers test
// it first.
Sprite* TutorialLesson::sprite(int tag) const {
    return screen_ ? dynamic_cast<Sprite*>(screen_->getChildByTag(tag)) : nullptr;
}

// Writes straight into the board's number. The new step is not run here but at the script's next
// look.
void TutorialLesson::advance(int by) { board_->helpState += by; }

// ------------------------------------------------------------------ the pictures

void TutorialLesson::makeSprites() {
    const float s = S();
    // Returns a plain pointer for further setup; it stays usable because the screen now holds the
    // sprite as its child.
    auto add = [this](RefPtr<Sprite> sprite, Point at, int z, int tag) {
        sprite->setPosition(screenPoint(at));
        screen_->addChild(sprite, z, tag);
        return sprite.get();
    };
    Sprite* character = add(Sprite::createWithSpriteFrameName("explain_character.png"), {255, 320}, 6, kCharacterTag);
    character->setScale(s);
    auto eyes = Common::createAnimateSprite("explain_character_eye_ani", 30, 0.04f);
    eyes->setPosition({character->getContentSize().width / 2, character->getContentSize().height / 2});
    character->addChild(eyes);

    Sprite* board = add(Sprite::createWithSpriteFrameName("welcome_board.png"), {113, 335}, 6, kExplainBoardTag);
    auto words = Common::createAnimateSprite("touch_view_words", 4, 0.3f);
    words->setPosition(Common::ccnp(78, 28));
    board->addChild(words, 1, kWordsTag);

    add(Sprite::createWithSpriteFrameName("whole_screen_background.png"), {160, 240}, 4, kBackgroundTag)->setScale(4 * s);
    Sprite* title = add(Sprite::createWithSpriteFrameName("operate_touch_follow_finger_title.png"), {160, 200}, 6, kTitleTag);
    title->setScale(s);
    title->setOpacity(0);
    // Circles, arrow and finger get provisional positions here. helpStateReady sets the real ones
    // before it shows them.
    for (auto [tag, at] : {std::pair{kLeftCircleTag, Point(102, 241)}, std::pair{kRightCircleTag, Point(214, 241)}}) {
        Sprite* circle = add(Sprite::createWithSpriteFrameName("move_character_left_circle.png"), at, 5, tag);
        circle->setScale(s);
        circle->setVisible(false);
    }
    Sprite* arrow = add(Sprite::createWithSpriteFrameName("tutorial_arrow.png"), {160, 240}, 5, kArrowTag);
    arrow->setScale(s);
    arrow->setVisible(false);
    Sprite* finger = add(Sprite::createWithSpriteFrameName("finger.png"), {110, 200}, 6, kFingerTag);
    finger->setScale(s);
    finger->setOpacity(0);
    // The match animations have z 1, beneath the veil at 4, while the circles and arrow at 5 and
    // the board, character and finger at 6 are drawn over it.
    for (auto [tag, name, at] : {std::tuple{kTwoMatchTag, "2match_explain_animation", Point(131, 345)},
                                 std::tuple{kThreeMatchTag, "3match_explain_animation", Point(216, 345)}}) {
        Sprite* match = add(Common::createAnimateSprite(name, 8, 0.1f), at, 1, tag);
        match->setScale(2 * s);
        match->setVisible(false);
    }
    Sprite* mark = add(Sprite::createWithSpriteFrameName("finger_touched_mark.png"), {0, 0}, 6, kTouchMarkTag);
    mark->setScale(2 * s);
    mark->setOpacity(0);
}

void TutorialLesson::setBackground(const std::string& picture) {
    Sprite* background = sprite(kBackgroundTag);
    if (!background) return;
    // The fade started in step 2 lasts 0.8 seconds and ends in Hide. Left running, it could hide
    // the veil that is set here.
    background->stopAllActions();
    // A full-screen veil is a sheet of its own, named as the picture: a child node holds the one on
    // show, so the veils shown before leave memory.
    RefPtr<Node> shown = getChildByTag(kVeilSheetTag);
    // Swaps the extension to find the sheet: "explain_ui_background.png" gives
    // "explain_ui_background.plist". A picture without such a sheet must have its frame loaded
    // already.
    const std::string sheet = picture.substr(0, picture.rfind('.')) + ".plist";
    if (Common::hasSheet(sheet)) {
        auto holder = Node::create();
        Common::loadImage(sheet, holder.get());
        addChild(holder, 0, kVeilSheetTag);
    }
    background->setDisplayFrameWithName(picture);
    // The old holder goes only after the sprite has switched frames, so its sheet is not released
    // while still on show. It is removed by pointer because the new holder carries the same tag.
    if (shown) removeChild(shown.get());
    // Each veil covers the whole screen, whatever the size it is drawn at.
    const Size size = background->getContentSize();
    // Width and height are scaled separately, so the veil may be stretched. The test avoids a
    // division by zero for an empty frame.
    if (size.width > 0 && size.height > 0) {
        background->setScaleX(common().screenSize().width / size.width);
        background->setScaleY(common().screenSize().height / size.height);
    }
    background->setVisible(true);
    background->setOpacity(255);
}

// ------------------------------------------------------------------ start and the script

void TutorialLesson::startFuncHelp() {
    // The pictures must exist before boardFadeIn looks for the board, and the number must be 0
    // before the first look. Step 0 has no case, so the welcome board stays until the next button
    // sets 1.
    makeSprites();
    boardFadeIn();  // the welcome board
    board_->helpState = 0;
    startFuncHelpState();
    if (startPlay_) startPlay_();
}

void TutorialLesson::startFuncHelpState() {
    const int number = board_->helpState;
    // Returning without scheduling again is what ends the script. It happens once finish has put
    // the number past the last step, or once the lesson has been left.
    if (number > TutorialSteps::kLastStep || left_) return;
    step(number);
    // A one-shot timer set again after each step, so a step has finished before the wait for the
    // next one starts.
    scheduleOnce([this](float) { startFuncHelpState(); }, "startFuncHelpState", kScriptInterval);
}

void TutorialLesson::step(int number) {
    // Taking advance as one step, a typical round runs so: 5 shows the guide, 6 has no case and
    // waits, 7 clears the guide, 8 shows the next board and 9 waits again. The order of the cases
    // in the text does not matter; 64 runs before 66.
    switch (number) {
        case 1:
            if (Sprite* board = sprite(kExplainBoardTag)) board->setVisible(false);
            advance();
            break;
        case 2: {
            // The closing FadeTo restores full opacity while the veil is already hidden, so it is
            // not left transparent for its next showing.
            if (Sprite* veil = sprite(kBackgroundTag))
                veil->runAction(Sequence::create(FadeOut::create(0.8f), Hide::create(), FadeTo::create(0, 255)));
            if (Sprite* character = sprite(kCharacterTag))
                character->runAction(EaseElasticInOut::create(MoveTo::create(0.8f, screenPoint({255, 100})), 0.8f));
            advance();
            break;
        }
        case 3: helpStateExpNext("welcome_board_2.png", {113, 107}, {78, 26}); break;
        case 5: helpStateReady(kRotate); break;
        case 8: helpStateExpNext("touch_again_board.png", {113, 107}, {72, 26}); break;
        case 10: helpStateReady(kRotateAgain); break;
        case 13: helpStateExpNext("touch_obtain_score_board.png", {113, 107}, {72, 26}); break;
        case 15: helpStateReady(kRotateMatch); break;
        case 18: helpStateMatchNext("2match_made_board.png", {103, 107}, {72, 26}, kTwoMatchTag, {131, 345}); break;
        case 21: helpStateExpNext("success_rotation_match_board.png", {113, 107}, {72, 26}); break;
        case 23: helpStateExpNext("moving_character_match_board.png", {103, 97}, {70, 26}); break;
        case 25: helpStateReady(kSlideRight); break;
        case 28: helpStateMatchNext("2match_made_board.png", {103, 107}, {72, 26}, kTwoMatchTag, {187, 243}); break;
        case 31: helpStateExpNext("moving_character_vertical_board.png", {103, 97}, {70, 26}); break;
        case 33: helpStateReady(kSlideDown); break;
        case 36: helpStateMatchNext("2match_made_board.png", {103, 107}, {72, 26}, kTwoMatchTag, {187, 190}); break;
        case 39: helpStateExpNext("explain_3match_board.png", {103, 97}, {70, 26}); break;
        case 41: helpStateReady(kThreeMatch); break;
        case 44: helpStateMatchNext("success_3match_board.png", {103, 107}, {68, 24}, kThreeMatchTag, {216, 343}); break;
        case 47: helpStateExpNext("produce_candy_board.png", {103, 97}, {70, 26}); break;
        case 49: helpStateReady(kTouchCandy); break;
        // Both calls advance, so the number moves on twice within one look and the step in between
        // is not run from here.
        case 51:
            helpStateMatch();
            helpStateExp();
            break;
        // Lets a number that arrives at 52 from elsewhere join the script at 53.
        case 52: board_->helpState = 53; break;
        case 53: helpStateExpNext("produce_blue_candy_board.png", {113, 107}, {71, 25}); break;
        case 55:
            helpStateInit("explain_user_character_board.png", {103, 97}, {70, 26}, "explain_user_character_background.png");
            break;
        case 57: helpStateExpNext("explain_how_to_attack_board.png", {113, 122}, {71, 24}); break;
        case 59: helpStateInit("explain_move_item_board.png", {103, 97}, {70, 26}, "explain_move_item_background.png"); break;
        case 61: helpStateReady(kSlideItemLeft); break;
        case 66:
            if (Sprite* character = sprite(kCharacterTag))
                character->runAction(EaseElasticInOut::create(MoveTo::create(0.8f, screenPoint({255, 300})), 0.8f));
            helpStateInit("thankyou_board.png", {123, 247}, {69, 24}, "whole_screen_background.png");
            break;
        case 64: helpStateExpNext("explain_move_item_2_board.png", {103, 107}, {72, 24}); break;
        case 68: {
            // The words in the board's lower band, under its two lines.
            showBoard("explain_ui_about_bomb_and_pause.png", {160, 240}, {130, 26});
            // The explanation of the play screen needs its real controls: the pause menu is shown,
            // while the character and the next button are hidden. The timer picture keeps its
            // default position and is anchored at its lower left corner.
            setBackground("explain_ui_background.png");
            auto timer = Sprite::createWithSpriteFrameName("explain_ui_about_timer.png");
            timer->setAnchorPoint({0, 0});
            timer->setScale(S());
            screen_->addChild(timer, 4, kTimerExplanationTag);
            if (Sprite* character = sprite(kCharacterTag)) character->setVisible(false);
            if (Node* next = screen_->getChildByTag(kTutorialBackTag)) next->setVisible(false);
            if (Node* pause = board_->getChildByTag(kPauseMenuTag)) pause->setVisible(true);
            advance();
            break;
        }
        case 7: case 12: case 17: case 27: case 35: case 43: case 63: helpStateMatch(); break;
        case 20: case 30: case 38: case 46: helpStateExp(); break;
        case TutorialSteps::kLastStep: finish(); break;
        default: break;  // waits for the board or the next button
    }
}

// ------------------------------------------------------------------ primitives

void TutorialLesson::boardFadeIn() {
    Sprite* board = sprite(kExplainBoardTag);
    if (!board) return;
    // Cancels a fade-out still under way, whose final Hide would make the new board vanish. The
    // scale and the fade then start from zero and run side by side.
    board->stopAllActions();
    board->setVisible(true);
    board->setOpacity(0);
    board->setScale(0);
    board->runAction(EaseElasticOut::create(ScaleTo::create(0.7f, S()), 0.8f));
    board->runAction(FadeIn::create(0.5f));
}

void TutorialLesson::boardFadeOut() {
    Sprite* board = sprite(kExplainBoardTag);
    if (!board) return;
    board->stopAllActions();
    board->runAction(Sequence::create(FadeOut::create(0.2f), Hide::create()));
}

void TutorialLesson::showBoard(const char* picture, Point at, Point words) {
    Sprite* board = sprite(kExplainBoardTag);
    if (!board) return;
    board->setPosition(screenPoint(at));
    board->setDisplayFrameWithName(picture);
    boardFadeIn();
    // The words are a child of the board and were hidden by helpStateReady or helpStateExp, so
    // they have to be turned on again with each board.
    if (Node* animation = board->getChildByTag(kWordsTag)) {
        animation->setPosition(Common::ccnp(words.x, words.y));
        animation->setVisible(true);
    }
    if (Sprite* character = sprite(kCharacterTag)) character->setVisible(true);
}

void TutorialLesson::helpStateInit(const char* picture, Point at, Point words, const char* background) {
    showBoard(picture, at, words);
    // A null background keeps the veil as it is.
    if (background) setBackground(background);
    advance();
}

void TutorialLesson::helpStateExpNext(const char* picture, Point at, Point words) {
    showBoard(picture, at, words);
    advance();
}

// Like helpStateExpNext, but also places and shows one of the two match animations. It stays
// visible until helpStateExp hides it.
void TutorialLesson::helpStateMatchNext(const char* picture, Point at, Point words, int matchTag, Point matchAt) {
    showBoard(picture, at, words);
    if (Sprite* match = sprite(matchTag)) {
        match->setPosition(screenPoint(matchAt));
        match->setVisible(true);
    }
    advance();
}

void TutorialLesson::fingerMoveAction(Point from, Point to) {
    Sprite* finger = sprite(kFingerTag);
    if (!finger) return;
    finger->stopAllActions();
    // One round takes 1.7 seconds: 0.3 at the start point, 0.1 sliding, 0.3 at the end point, then
    // 1 hidden. The fades of zero length switch the finger on and off at once.
    finger->runAction(RepeatForever::create(Sequence::create(
        Place::create(screenPoint(from)), FadeTo::create(0, 255), DelayTime::create(0.3f),
        MoveTo::create(0.1f, screenPoint(to)), DelayTime::create(0.3f), FadeTo::create(0, 0), DelayTime::create(1))));
}

void TutorialLesson::touchMarkAction(Point at) {
    Sprite* mark = sprite(kTouchMarkTag);
    if (!mark) return;
    mark->stopAllActions();
    mark->setPosition(screenPoint(at));
    // Also 1.7 seconds a round, to keep step with the finger: the mark lights up at 0.4, just as
    // the slide ends, and goes out at 0.7 together with the finger. Changing one loop's times
    // means changing the other's.
    mark->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.4f), FadeTo::create(0, 255),
                                                           DelayTime::create(0.3f), FadeTo::create(0, 0),
                                                           DelayTime::create(1))));
}

void TutorialLesson::helpStateReady(const Guide& guide) {
    boardFadeOut();
    // The words disappear at once, while the board itself takes 0.2 seconds to fade.
    if (Sprite* board = sprite(kExplainBoardTag))
        if (Node* words = board->getChildByTag(kWordsTag)) words->setVisible(false);
    if (Sprite* character = sprite(kCharacterTag)) character->setVisible(false);
    if (Sprite* title = sprite(kTitleTag)) {
        title->setDisplayFrameWithName(guide.title);
        // Both are needed: the title is created with zero opacity, and helpStateMatch later hides
        // it through its visibility.
        title->setOpacity(255);
        title->setVisible(true);
        title->setPosition(screenPoint(guide.titleAt));
    }
    setBackground(guide.background);
    fingerMoveAction(guide.fingerFrom, guide.fingerTo);
    if (guide.mark.x >= 0 && guide.mark.y > 0) touchMarkAction(guide.mark);
    const bool first = shown(guide.circle1), second = shown(guide.circle2);
    if (Sprite* circle = sprite(kLeftCircleTag); circle && first) {
        circle->setPosition(screenPoint(guide.circle1));
        circle->setVisible(true);
    }
    if (Sprite* circle = sprite(kRightCircleTag); circle && second) {
        circle->setPosition(screenPoint(guide.circle2));
        circle->setVisible(true);
    }
    // The arrow needs two circles at different places. Equal x means a vertical move and a turn of
    // 90 degrees; anything else is drawn level, so a slanted pair would not be followed.
    const bool apart = guide.circle1.x != guide.circle2.x || guide.circle1.y != guide.circle2.y;
    if (Sprite* arrow = sprite(kArrowTag); arrow && first && second && apart) {
        arrow->setPosition(screenPoint((guide.circle1 + guide.circle2) / 2));
        arrow->setRotation(guide.circle1.x == guide.circle2.x ? 90 : 0);
        arrow->setVisible(true);
    }
    advance();
}

void TutorialLesson::helpStateMatch() {
    for (int tag : {kFingerTag, kTouchMarkTag}) {
        if (Sprite* s = sprite(tag)) {
            // The finger and mark loops repeat forever and set their opacity back to 255, so they
            // must be stopped before they are made transparent.
            s->stopAllActions();
            s->setOpacity(0);
        }
    }
    for (int tag : {kTitleTag, kLeftCircleTag, kRightCircleTag, kArrowTag})
        if (Sprite* s = sprite(tag)) s->setVisible(false);
    advance();
}

void TutorialLesson::helpStateExp() {
    // The board that follows appears only at a later look of the script. Blocking the button here
    // keeps a quick second press from skipping it.
    disableNextFor(0.5f);
    for (int tag : {kTwoMatchTag, kThreeMatchTag, kExplainBoardTag})
        if (Sprite* s = sprite(tag)) s->setVisible(false);
    if (Sprite* board = sprite(kExplainBoardTag))
        if (Node* words = board->getChildByTag(kWordsTag)) words->setVisible(false);
    // Called before the number moves on, so the board still sees the step being finished.
    board_->helpMatch();
    advance();
}

// ------------------------------------------------------------------ the next button and the end

void TutorialLesson::disableNextFor(float seconds) {
    backEnabled = false;
    // The action runs on the lesson node, and its end switches the button back on without checking
    // for other delays.
    runAction(Sequence::create(DelayTime::create(seconds), CallFunc::create([this] { backEnabled = true; })));
}

void TutorialLesson::helpBackAction() {
    if (left_) return;
    // A player who is past the first play can leave at any step. This comes before the backEnabled
    // test, so the short delays do not hold up leaving.
    if (!JxCommonUtil::isFirstPlay()) {
        saveFirstFlag();
        return;
    }
    if (!backEnabled) return;
    const int number = board_->helpState;
    if (number == 0) {
        disableNextFor(0.5f);
        board_->helpState = 1;
    } else if (TutorialSteps::guided(number)) {
        // On guided steps the board is told first, while helpState still holds the step that was
        // on show.
        board_->helpNext();
        advance();
        disableNextFor(0.5f);
    } else {
        advance();
    }
}

void TutorialLesson::finish() {
    // Set before anything is removed; the timer still due then finds a number past the end and
    // stops.
    board_->helpState = TutorialSteps::kLastStep + 1;  // the script stops here
    app().setBackgroundMusicVolume(1);
    if (Sprite* board = sprite(kExplainBoardTag)) board->removeChildByTag(kWordsTag);
    for (int tag : {kCharacterTag, kExplainBoardTag, kTouchMarkTag, kFingerTag, kBackgroundTag})
        screen_->removeChildByTag(tag);
    // On a repeated lesson there is no flag to change, so it ends without a save. On a first play
    // the flag is reset before saveFirstFlag, and leaving waits for the save.
    if (!JxCommonUtil::isFirstPlay()) {
        onUpdateFirstFlagComplete();
        return;
    }
    JxCommonUtil::resetFirstPlay();
    saveFirstFlag();
}

void TutorialLesson::saveFirstFlag() {
    if (!GameUserInfo::getInstance().privateDic) {
        // Nothing to save without a profile; the flag is the service's to keep.
        Log::warning("tutorial: no profile is loaded, so the finished lesson is not saved");
        onUpdateFirstFlagComplete();
        return;
    }
    // The lesson is left only when the save succeeds. A failure puts up an alert whose button
    // tries again, and this repeats until one save gets through.
    JxCommonUtil::updatePrivateData(guard_.wrap([this](int) { onUpdateFirstFlagComplete(); }),
                                    guard_.wrap([this](const std::string& status, const std::string& message, int) {
                                        Log::info("tutorial: saving the finished lesson failed (%s %s)", status.c_str(),
                                                  message.c_str());
                                        // Several saves can be under way, as each press on a
                                        // repeated lesson starts one. One alert is enough for all
                                        // their failures.
                                        if (screen_->getChildByTag(kSaveAlertTag)) return;
                                        screen_->addChild(AlertLayer::createWithBoardNameAtBase(
                                                              "check_server_connection_board.png", 2, this, kSaveAlertTag),
                                                          1000000, kSaveAlertTag);
                                    }),
                                    -1);
}

void TutorialLesson::alertButtonAction(AlertLayer*, int) {
    // The alert must go before the new attempt, because a failure shows no alert while one with
    // this tag is still there.
    screen_->removeChildByTag(kSaveAlertTag);
    saveFirstFlag();
}

void TutorialLesson::onUpdateFirstFlagComplete() {
    // Several saves may complete, but leave_ must run once. left_ is set before the call, so a
    // completion arriving during it is ignored and the script stops too.
    if (left_) return;
    left_ = true;
    if (leave_) leave_();
    // Cleared after leave_, so the callback still finds the flag as it was during the lesson.
    // Nothing after leave_ uses the lesson's own members, which matters if the callback gives up
    // the lesson.
    app().isTutorialPlay = false;
}
