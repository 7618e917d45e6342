/*
 * Shows event pictures one at a time on a board and remembers which ones the player refuses for
 * the day. start picks the notices and fetchNext downloads their pictures one after another, while
 * showNextFrom moves the screen on, either from the close button or from an arriving picture it
 * was waiting for. notices_, refused_ and pictures_ share one index, so an entry must not be
 * dropped from one of them alone. When no notice is left, finish stores the refusals and calls the
 * callback given to create, once.
 */
#include "social/EventNoticeLayer.h"

#include <cstdio>

#include "app/GameApplication.h"
#include "engine/core/Dictionary.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/net/HttpRequest.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemToggle.h"
#include "engine/scene/Sprite.h"
#include "profile/LocalTime.h"
#include "social/ImageDownloader.h"
#include "social/RowParts.h"
#include "ui/ActivityIndicaterLayer.h"
#include "ui/Common.h"

namespace {

// Gives null for an entry that is not a dictionary. Lists from outside need that check; notices_
// does not, since start adds only checked dictionaries to it.
Dictionary* dictionaryAt(const Array* array, std::size_t i) { return dynamic_cast<Dictionary*>(array->objectAtIndex(i)); }

// The refusal records kept under "Refusal" (none when the text is absent or unreadable).
RefPtr<Array> storedRefusals() {
    std::string text = UserDefault::getInstance().getStringForKey(EventNoticeLayer::kRefusalKey);
    RefPtr<Dictionary> root = text.empty() ? nullptr : JsonDictionaryConverter::dictionaryFromJson(text);
    if (!text.empty() && !root) Log::warning("event notices: the kept refusals are unreadable and are ignored");
    Array* list = root ? root->arrayForKey("Refusal") : nullptr;
    // The new reference keeps the list alive after root is released on return. The empty array
    // spares start a null check.
    return list ? RefPtr<Array>(list) : Array::create();
}

} // namespace

RefPtr<EventNoticeLayer> EventNoticeLayer::create(std::function<void()> finished) {
    auto layer = makeRef<EventNoticeLayer>();
    layer->finished_ = std::move(finished);
    layer->makeScreen();
    return layer;
}

std::string EventNoticeLayer::dayKey(long long seconds) {
    std::tm day = LocalTime::fields(seconds);
    char text[32];
    // tm_mon counts from 0, hence the + 1. start compares this text for equality with the stored
    // date, so a changed format would make refusals already kept stop matching.
    std::snprintf(text, sizeof text, "19%02d-%02d-%02d", day.tm_year, day.tm_mon + 1, day.tm_mday);
    return text;
}

std::string EventNoticeLayer::pictureUrl(const std::string& imageName) {
    return GameApplication::getInstance().assetServerRoot + kEventPath + HttpRequest::percentEncode(imageName);
}

void EventNoticeLayer::makeScreen() {
    Common::loadImage("common.plist", this);
    Node* stage = RowParts::addStage(this, kVeilTag);
    auto board = Node::create();
    // Hidden until the first picture is there; setWaiting then shows either the board or the
    // indicator.
    board->setVisible(false);
    board_ = board.get();
    stage->addChild(board, 1);
    board_->addChild(Common::createSingleToggleItemMent("check_button_on_event_board", this,
                                                        menu_selector(&EventNoticeLayer::refusalButtonAction),
                                                        Common::ccnp(60, 78), kCheckTag, 1, false),
                     2, kCheckTag);
    board_->addChild(Common::createSingleItemMenu("x_button", this, menu_selector(&EventNoticeLayer::xButtonAction),
                                                  Common::ccnp(282, 425), kCloseTag, 1),
                     2, kCloseTag);
    addChild(ActivityIndicaterLayer::create(), 5, kIndicatorTag);
}

// While a picture is awaited the board is hidden and shownIndex_ holds the last index passed, not
// one on view, so the answer is -1.
int EventNoticeLayer::shownNotice() const { return board_->isVisible() ? shownIndex_ : -1; }

std::string EventNoticeLayer::shownEventId() const {
    int shown = shownNotice();
    return shown < 0 ? "" : dictionaryAt(notices_.get(), static_cast<std::size_t>(shown))->textForKey("EventId");
}

// Uses the same test as start, an event with an ImageName, but leaves refusals out of account:
// start may show fewer. A null list gives 0.
std::size_t EventNoticeLayer::noticesIn(const Array* events) {
    std::size_t count = 0;
    for (std::size_t i = 0; events && i < events->count(); ++i)
        if (Dictionary* event = dictionaryAt(events, i); event && !event->textForKey("ImageName").empty()) ++count;
    return count;
}

void EventNoticeLayer::start(const Array* events, bool evenRefused) {
    RefPtr<Array> refusals = storedRefusals();
    std::string today = dayKey(Clock::nowSeconds());
    for (std::size_t i = 0; events && i < events->count(); ++i) {
        Dictionary* event = dictionaryAt(events, i);
        if (!event || event->textForKey("ImageName").empty()) continue;
        bool refused = false;
        for (std::size_t r = 0; r < refusals->count() && !refused; ++r) {
            Dictionary* record = dictionaryAt(refusals.get(), r);
            if (!record || record->textForKey("EventId") != event->textForKey("EventId")) continue;
            refused = record->textForKey("date") == today;
            // Only today's records for events in this list are carried over. finish writes
            // keptRefusals_ in place of the old text, so yesterday's refusals drop out of the
            // store and their events are shown again.
            if (refused) keptRefusals_->addObject(RefPtr<Ref>(record));
        }
        if (!refused || evenRefused) notices_->addObject(RefPtr<Ref>(event));
    }
    // Sized once notices_ is complete, because xButtonAction and finish index it by notice.
    refused_.assign(notices_->count(), false);
    // With nothing to show, the finished callback runs before start returns.
    if (notices_->empty()) return finish();
    fetchNext();
}

// One download runs at a time: completionHandler calls this again after each result, so pictures
// arrive in the order of the notices.
void EventNoticeLayer::fetchNext() {
    if (downloadIndex_ >= notices_->count()) return;
    Log::info("eventDownloadIndex = %d", static_cast<int>(downloadIndex_));
    std::string url = pictureUrl(dictionaryAt(notices_.get(), downloadIndex_)->textForKey("ImageName"));
    download_ = ImageDownloader::creatWithUrl(url, this, guard_);
}

void EventNoticeLayer::completionHandler(ImageDownloader* downloader) {
    RefPtr<SpriteFrame> frame;
    if (const Image* image = downloader->getImage()) {
        Log::info("got image .................");
        if (auto texture = Texture2D::createWithImage(*image, downloader->getUrl())) frame = SpriteFrame::createWithTexture(texture);
        else Log::info("create texture fail");
    } else {
        Log::info("NULL image .....");
    }
    // A failed picture is stored as null too. Skipping it would shift every later picture onto the
    // wrong notice.
    pictures_.push_back(frame);
    ++downloadIndex_;
    int arrived = static_cast<int>(pictures_.size()) - 1;
    // The notice waited for is this one (or one past it): show it or go on past it.
    if (waiting_ && arrived == shownIndex_ + 1) showNextFrom(arrived);
    fetchNext();
}

// Shows the first usable picture from index on, waits if it has not arrived, or finishes after the
// last notice. With three notices and only a failed first picture, index 0 is passed over and 1 is
// still missing: shownIndex_ becomes 0 and waiting starts. When picture 1 arrives, it equals
// shownIndex_ + 1 and the search resumes there.
void EventNoticeLayer::showNextFrom(int index) {
    for (int next = index; next < static_cast<int>(notices_->count()); ++next) {
        if (next >= static_cast<int>(pictures_.size())) {
            shownIndex_ = next - 1;
            setWaiting(true);
            return;
        }
        if (pictures_[static_cast<std::size_t>(next)]) return show(next);
    }
    finish();
}

void EventNoticeLayer::show(int index) {
    setWaiting(false);
    board_->removeChildByTag(kPictureTag);
    auto picture = Sprite::createWithSpriteFrame(pictures_[static_cast<std::size_t>(index)]);
    picture->setPosition(Common::ccnp(160, 240));
    board_->addChild(picture, 1, kPictureTag);
    // The check button only flips this flag, so the flag and the toggle's picture must be reset
    // together, or they would disagree on the next notice.
    refuseToday_ = false;
    if (Node* menu = board_->getChildByTag(kCheckTag))
        if (!menu->getChildren().empty())
            if (auto* toggle = dynamic_cast<MenuItemToggle*>(menu->getChildren().front().get())) toggle->setSelectedIndex(0);
    shownIndex_ = index;
}

void EventNoticeLayer::setWaiting(bool waiting) {
    waiting_ = waiting;
    board_->setVisible(!waiting);
    if (Node* indicator = getChildByTag(kIndicatorTag)) indicator->setVisible(waiting);
}

void EventNoticeLayer::refusalButtonAction(Ref*) { refuseToday_ = !refuseToday_; }

void EventNoticeLayer::xButtonAction(Ref*) {
    GameApplication::getInstance().playEffect("sound/click.mp3");
    // A press counts only while a notice is on view. A negative index would also reach outside
    // refused_.
    if (shownIndex_ < 0 || waiting_) return;
    // The tick is only noted here; it reaches the user defaults when finish runs, so closing the
    // app before then loses it.
    if (refuseToday_) refused_[static_cast<std::size_t>(shownIndex_)] = true;
    Log::info("nextIndex = %d", shownIndex_ + 1);
    showNextFrom(shownIndex_ + 1);
}

void EventNoticeLayer::finish() {
    // finished_ is emptied below, so a second call does nothing.
    if (!finished_) return;
    if (download_) download_->cancel();
    // Taken afresh rather than from start: a notice refused just before midnight, with the last
    // one closed after it, is refused for the new day.
    std::string today = dayKey(Clock::nowSeconds());
    for (std::size_t i = 0; i < notices_->count(); ++i) {
        if (!refused_[i]) continue;
        auto record = Dictionary::create();
        record->setText("EventId", dictionaryAt(notices_.get(), i)->textForKey("EventId"));
        record->setText("date", today);
        keptRefusals_->addObject(record);
    }
    auto root = Dictionary::create();
    root->setObject(keptRefusals_, "Refusal");
    std::string text = JsonDictionaryConverter::toCompactJson(root.get());
    Log::info("!!! refusalStr = %s", text.c_str());
    UserDefault::getInstance().setStringForKey(kRefusalKey, text);
    UserDefault::getInstance().flush();
    // Stops the indicator state and makes the board visible, but the next line hides the whole
    // layer with it.
    setWaiting(false);
    setVisible(false);
    // The callback is moved to a local and run last, so it may let go of this layer: no member is
    // touched after it. A moved-from function is not guaranteed to be empty, hence the explicit
    // null.
    auto finished = std::move(finished_);
    finished_ = nullptr;
    finished();
}
