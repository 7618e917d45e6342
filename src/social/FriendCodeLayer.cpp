/*
 * Builds the panel on which a player types a friend's code, sends it as a friend request and shows
 * the answer in one line of text. Return in the edit box leads to sendCode, which lets one request
 * out at a time; its two callbacks turn the answer into text through outcomeText and showOutcome.
 * A friendship made on the way is remembered in madeFriends_ and handed to the closed callback
 * when closeAction takes the panel down.
 */
#include "social/FriendCodeLayer.h"

#include <cstdlib>

#include "app/GameApplication.h"
#include "bridge/KakaoGameMessages.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/platform/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NineSliceSprite.h"
#include "social/FriendCodeView.h"
#include "social/RowParts.h"
#include "ui/Common.h"

namespace {

constexpr const char* kClick = "sound/click.mp3";
constexpr const char* kHint = "친구 코드를 입력하세요";
const Color3B kText{20, 57, 90};

Point at(float x, float y) { return Common::ccnp(x, y); }

} // namespace

RefPtr<FriendCodeLayer> FriendCodeLayer::create(std::function<void(bool)> closed) {
    auto layer = makeRef<FriendCodeLayer>();
    layer->closed_ = std::move(closed);
    layer->makeScreen();
    return layer;
}

void FriendCodeLayer::makeScreen() {
    Common::loadImage("mainMenu.plist", this);
    Common::loadImage("common.plist", this);
    stage_ = RowParts::addStage(this, kVeilTag);
    auto board = NineSliceSprite::createWithSpriteFrameName("status_words_background.png");
    board->setPreferredSize({560, 300});
    board->setPosition(at(160, 330));
    stage_->addChild(board, 1);
    auto title = Label::create("친구 추가", "", 30);
    title->setColor(kText);
    title->setPosition(at(160, 385));
    stage_->addChild(title, 2);
    // create gives null for a player without a code; the panel then has no kCodeTag child.
    if (auto code = FriendCodeView::create(at(50, 345), 24, kText)) stage_->addChild(code, 2, kCodeTag);

    auto box = EditBox::create({480, 60}, NineSliceSprite::createWithSpriteFrameName("editBoxBackground.png"));
    box->setPosition(at(160, 310));
    box->setPlaceHolder(kHint);
    box->setMaxLength(kMaxTyped);
    box->setFontColor({10, 10, 10});
    box->setReturnType(EditBox::ReturnType::Send);
    box->setDelegate(this);
    stage_->addChild(box, 2, kEditTag);

    auto line = Label::create("", "", 20);
    line->setColor(kText);
    line->setPosition(at(160, 272));
    stage_->addChild(line, 2, kOutcomeTag);
    stage_->addChild(Common::createSingleItemMenu("x_button", this, menu_selector(&FriendCodeLayer::closeAction),
                                                  at(280, 395), kCloseTag, 0.6f),
                     3, kCloseTag);
    box->openKeyboard();
}

EditBox* FriendCodeLayer::editBox() const {
    return stage_ ? dynamic_cast<EditBox*>(stage_->getChildByTag(kEditTag)) : nullptr;
}

const std::string& FriendCodeLayer::outcome() const { return outcome_; }

void FriendCodeLayer::showOutcome(const std::string& text) {
    outcome_ = text;
    if (auto* line = stage_ ? dynamic_cast<Label*>(stage_->getChildByTag(kOutcomeTag)) : nullptr) line->setString(text);
}

std::string FriendCodeLayer::outcomeText(int status, bool friends) {
    // friends matters for status 0 alone: -409 gives the full list text whatever friends is, and a
    // status not listed falls to the connection text.
    switch (status) {
    case 0: return friends ? "친구가 되었습니다!" : "친구 신청을 보냈습니다.";
    case -404: return "그 코드의 플레이어가 없습니다.";
    case -400: return "내 코드로는 친구가 될 수 없습니다.";
    case -409: return "친구 목록이 가득 찼습니다.";
    case -429: return "기다리는 친구 신청이 너무 많습니다.";
    case -31: return "거절된 신청은 일주일 뒤에 다시 보낼 수 있습니다.";
    default: return "서버에 연결할 수 없습니다. 다시 시도하세요.";
    }
}

void FriendCodeLayer::sendCode(const std::string& typed) {
    if (inFlight_ || typed.empty()) return;
    // Set before the request goes out and cleared in both callbacks; a path that left it set would
    // block later codes on this panel.
    inFlight_ = true;
    showOutcome("…");
    KakaoNativeExtension::getInstance().requestFriend(
        guard_.wrap([this] {
            inFlight_ = false;
            // The success callback brings no value, so the result is read from the shared messages
            // object at this moment.
            bool friends = KakaoGameMessages::getInstance().requestMadeFriends;
            showOutcome(outcomeText(0, friends));
            // Adds up over the panel's requests: one that makes a friendship followed by one that
            // does not still leaves true.
            madeFriends_ |= friends;
        }),
        guard_.wrap([this](const std::string& status, const std::string& message) {
            inFlight_ = false;
            Log::info("friend code: the request was refused (%s, %s)", status.c_str(), message.c_str());
            showOutcome(outcomeText(std::atoi(status.c_str()), false));
        }),
        typed);
}

void FriendCodeLayer::closeAction(Ref*) {
    GameApplication::getInstance().playEffect(kClick);
    if (EditBox* box = editBox()) {
        // The delegate goes first, so that nothing the closing keyboard sets off can reach
        // editBoxReturn and send a half-typed code.
        box->setDelegate(nullptr);
        box->closeKeyboard();
    }
    // removeFromParent may drop the last reference to the layer, yet madeFriends_ is read after
    // it; keep holds the layer until the callback has run.
    RefPtr<FriendCodeLayer> keep(this);
    std::function<void(bool)> closed = std::move(closed_);
    removeFromParent();
    if (closed) closed(madeFriends_);
}

void FriendCodeLayer::editBoxEditingDidBegin(EditBox*) {}
void FriendCodeLayer::editBoxEditingDidEnd(EditBox*) {}
void FriendCodeLayer::editBoxTextChanged(EditBox*, const std::string&) {}

void FriendCodeLayer::editBoxReturn(EditBox* editBox) { sendCode(editBox->getText()); }
