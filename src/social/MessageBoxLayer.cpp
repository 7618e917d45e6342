/*
 * Shows friend requests, event gifts and hearts from friends in one table and turns button presses
 * into server requests. A request for a single row puts its id into busy_ and raises inFlight_;
 * the answer undoes both, and a received gift or early bonus then starts an upload of its own.
 * Failed answers and uploads open an alert whose yes button repeats the step from the retry
 * fields. Closing only hides the stage: finishWhenSettled tells the delegate and removes the layer
 * once nothing counted is in flight and no alert is open.
 */
#include "social/MessageBoxLayer.h"

#include <algorithm>
#include <vector>

#include "app/GameApplication.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/action/Actions.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "profile/JxCommonUtil.h"
#include "social/EventMessageLoader.h"
#include "social/FriendTableDataSource.h"
#include "social/RowParts.h"
#include "social/ThumbnailDownloader.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/TableView.h"

namespace {

using GameMessage = KakaoGameMessages::GameMessage;

constexpr int kAlertZ = 30;
constexpr const char* kClick = "sound/click.mp3";
constexpr const char* kReceiveSound = "sound/use_lock_item.mp3";
constexpr const char* kConnectionBoard = "check_server_connection_board.png";
constexpr float kNameWidth = 240;
constexpr float kListHeight = 290;
// The yes and no buttons of a friend request row, at the size of a row's button.
constexpr float kRequestButtonScale = 0.4f;  // design points, from the receive-all button to the title ribbon
const Color3B kDisabledTint{130, 130, 130};

GameApplication& app() { return GameApplication::getInstance(); }

// Hearts and friend requests get the strawberry stem, though fillCell replaces it for requests. An
// event gift with no dictionary or another type falls through to the select button.
const char* buttonStemFor(const GameMessage& message) {
    if (message.kind != GameMessage::Event) return "receive_strawberry_button";
    std::string type = message.eventDic ? message.eventDic->textForKey("GiftType") : "";
    if (type == "honey") return "receive_honey_button";
    if (type == "strawberry") return "receive_strawberry_button";
    if (type == "diamond") return "receive_diamond_button";
    return "select_gift_button";
}

// The id a row is received by: "MessageId" of an event gift, the service's id of a heart, the
// sender of a friend request.
std::string idOf(const GameMessage& message) {
    // The prefix keeps sender ids apart from message ids, because busy_ holds all kinds of rows in
    // one set.
    if (message.kind == GameMessage::FriendRequest) return "friend:" + message.senderId;
    return message.kind == GameMessage::Event ? (message.eventDic ? message.eventDic->textForKey("MessageId") : "")
                                              : message.messageId;
}

} // namespace

RefPtr<MessageBoxLayer> MessageBoxLayer::create() {
    auto layer = makeRef<MessageBoxLayer>();
    layer->makeScreen();
    return layer;
}

void MessageBoxLayer::makeScreen() {
    Common::loadImage("mainMenu.plist", this);
    Common::loadImage("common.plist", this);
    // The table callbacks use these three lists without a null check, so they are set before the
    // table is made.
    gameMessages_ = JxCommonUtil::getMessages();
    eventMessages_ = JxCommonUtil::getEventMessages();
    friendRequests_ = KakaoGameMessages::getInstance().friendRequests;

    // Everything but the alerts sits on a stage at the design origin at the common scale.
    board_ = RowParts::addBoard(RowParts::addStage(this, kVeilTag), "messagebox_board", kBoardTag);
    board_->addChild(Common::createSingleItemMenu("back_button", this, menu_selector(&MessageBoxLayer::backButtonAction),
                                                  Common::ccnp(260, 385), kBackTag, 1),
                     2, kBackTag);
    // The list reaches up to the title ribbon: no empty band above it for rows to vanish into.
    board_->addChild(RowParts::makeTable(this, this, {273, kListHeight}, {22, 64}), 1, kTableTag);
    board_->addChild(Common::createSingleItemMenu("receive_all_strawberry_button", this,
                                                  menu_selector(&MessageBoxLayer::receiveAllButtonAction),
                                                  Common::ccnp(79, 37), kReceiveAllTag, 1),
                     2, kReceiveAllTag);
    // Centred on the list area: the table starts at 64 and is 290 high, which puts the sign at 64
    // + 145 = 209. reloadTable decides when it shows.
    auto empty = RowParts::sprite("no_message_on_board.png", Common::ccnp(160, 64 + kListHeight / 2), {0.5f, 0.5f});
    empty->setVisible(false);
    board_->addChild(empty, 2, kEmptyTag);

    RowParts::dropIn(this, board_);
    reloadTable(true);
}

// The box opens with the lists already at hand, and two independent requests then refresh it.
// Neither raises inFlight_, so a list still loading does not hold up the closing of the box.
void MessageBoxLayer::onEnter() {
    Layer::onEnter();
    KakaoNativeExtension::getInstance().loadGameMessages(guard_.wrap([this] { reloadTable(true); }), {});
    auto loader = EventMessageLoader::create();
    loader->setDelegate(this, guard_);
    loader->startDownload();
}

// ---------------------------------------------------------------- the table

TableView* MessageBoxLayer::table() const {
    return board_ ? dynamic_cast<TableView*>(board_->getChildByTag(kTableTag)) : nullptr;
}

Size MessageBoxLayer::cellSizeForTable(TableView*) { return RowParts::cellSize(); }

unsigned MessageBoxLayer::numberOfCellsInTableView(TableView*) {
    return static_cast<unsigned>(friendRequests_->count() + eventMessages_->count() + gameMessages_->count());
}

void MessageBoxLayer::tableCellTouched(TableView*, TableViewCell* cell) {
    Log::info("message box: cell touched at index: %i", cell ? static_cast<int>(cell->getIdx()) : -1);
}

// Rows run through friend requests, then event gifts, then hearts, and the same boundaries have to
// be used here and in getRealIndex. With 2 requests and 3 events, row 1 is request 1, row 3 is
// event 1 and row 5 is heart 0.
GameMessage* MessageBoxLayer::messageInfo(int row) const {
    if (row < 0) return nullptr;
    int requests = static_cast<int>(friendRequests_->count());
    int events = static_cast<int>(eventMessages_->count());
    Array* list = row < requests ? friendRequests_.get() : row < requests + events ? eventMessages_.get() : gameMessages_.get();
    return refCast<GameMessage>(list->objectAtIndex(static_cast<std::size_t>(getRealIndex(row))));
}

// Turns a table row into an index within its own list by taking off the lengths of the lists
// before it. With 2 requests and 3 events, row 5 becomes 3, which is past the events, and then 0.
int MessageBoxLayer::getRealIndex(int row) const {
    int requests = static_cast<int>(friendRequests_->count());
    if (row < requests) return row;
    row -= requests;
    int events = static_cast<int>(eventMessages_->count());
    return row < events ? row : row - events;
}

RefPtr<TableViewCell> MessageBoxLayer::tableCellAtIndex(TableView* table, unsigned idx) {
    RefPtr<TableViewCell> cell = table->dequeueCell();
    // A recycled cell is reused only if it has the receive button this layer builds; otherwise a
    // whole new cell is made. The button pictures given below are placeholders that fillCell
    // replaces or hides.
    if (!cell || !cell->getChildByTag(kCellButtonTag)) {
        cell = TableViewCell::create();
        cell->addChild(RowParts::sprite("cell_on_the_messagebox_board.png", {0, 0}), 0, kCellBackTag);
        auto picture = RowParts::sprite("picture00.png", Common::ccnp(20, 9));
        picture->setScale(0.8f);
        cell->addChild(picture, 1, kCellPictureTag);
        cell->addChild(RowParts::label(Common::ccnp(75, 32)), 1, kCellFirstLineTag);
        cell->addChild(RowParts::label(Common::ccnp(75, 14)), 1, kCellSecondLineTag);
        cell->addChild(RowParts::sprite("picture_outline_on_messagebox.png", RowParts::kOutlineCentre, {0.5f, 0.5f}), 2,
                       kCellOutlineTag);
        cell->addChild(Common::createSingleItemMenuForScroll("receive_strawberry_button", this,
                                                             menu_selector(&MessageBoxLayer::receiveButtonAction),
                                                             Common::ccnp(231, 31), 0, 1),
                       3, kCellButtonTag);
        cell->addChild(Common::createSingleItemMenuForScroll("no_button", this,
                                                             menu_selector(&MessageBoxLayer::refuseButtonAction),
                                                             Common::ccnp(248, 31), 0, kRequestButtonScale),
                       3, kCellRefuseTag);
    }
    fillCell(cell.get(), static_cast<int>(idx));
    return cell;
}

// Writes one message into a new or recycled cell. A recycled cell still shows its former row,
// perhaps of another kind, so texts, picture, button frames, scale, position and visibility are
// all set again for each kind.
void MessageBoxLayer::fillCell(Node* cell, int row) {
    GameMessage* message = messageInfo(row);
    if (!message) return;
    auto* picture = dynamic_cast<Sprite*>(cell->getChildByTag(kCellPictureTag));
    auto* first = dynamic_cast<Label*>(cell->getChildByTag(kCellFirstLineTag));
    auto* second = dynamic_cast<Label*>(cell->getChildByTag(kCellSecondLineTag));
    const bool request = message->kind == GameMessage::FriendRequest;
    if (request) {
        // Someone who is not a friend yet: the name to decide by, no picture of theirs.
        RowParts::showPicture(picture, nullptr);
        first->setString(FriendTableDataSource::shortenToWidth(message->senderNickname, RowParts::kTextSize, kNameWidth));
        second->setString("님이 친구 신청을 했습니다.");
    } else if (message->kind == GameMessage::Event) {
        RowParts::showPicture(picture, SpriteFrameCache::getInstance().spriteFrameOrPlaceholder("character_on_messagebox.png"));
        first->setString("이벤트 선물");
        second->setString(PendingGifts::describe(message->eventDic.get()));
    } else {
        RowParts::showPicture(picture, senderPicture(*message, row));
        first->setString(FriendTableDataSource::shortenToWidth(message->senderNickname, RowParts::kTextSize, kNameWidth));
        second->setString("님이 딸기를 선물했습니다.");
    }
    TableView* list = table();
    // A row whose request is on its way stays greyed, as do all rows once closing has switched off
    // the table's touch.
    const bool enabled = list && list->isTouchEnabled() && !isBusy(idOf(*message));
    if (MenuItemSprite* item = RowParts::buttonItem(cell, kCellButtonTag)) {
        RowParts::showFrames(item, request ? "yes_button" : buttonStemFor(*message));
        item->setScale(request ? kRequestButtonScale : 1);
        // A friend request shows two small buttons side by side, yes at 204 and no at 248; other
        // rows have one full-size button at 231.
        if (Node* menu = cell->getChildByTag(kCellButtonTag)) menu->setPosition(Common::ccnp(request ? 204 : 231, 31));
        item->setTag(row + 1);
        // The button carries the message itself rather than relying on its row, so a press still
        // reaches the right message when the lists have shifted since the cell was filled.
        item->setUserObject(RefPtr<Ref>(message));
        item->setEnabled(enabled);
    }
    if (Node* refuse = cell->getChildByTag(kCellRefuseTag)) refuse->setVisible(request);
    if (MenuItemSprite* item = RowParts::buttonItem(cell, kCellRefuseTag)) {
        item->setUserObject(RefPtr<Ref>(message));
        item->setEnabled(request && enabled);
    }
}

// Looks in this box's own pictures first, then in the downloader's cache, and only then starts a
// download, returning null until it is done. downloads_ is keyed by sender, so three hearts from
// one friend share a single download.
RefPtr<SpriteFrame> MessageBoxLayer::senderPicture(const GameMessage& message, int row) {
    auto known = pictures_.find(message.senderId);
    if (known != pictures_.end()) return known->second;
    if (RefPtr<SpriteFrame> cached = ThumbnailDownloader::getSpriteFrameWithUrl(message.senderProfileImageUrl))
        return cached;
    if (!message.senderProfileImageUrl.empty() && !downloads_.count(message.senderId)) {
        auto download = ThumbnailDownloader::create();
        download->setDelegate(this, guard_);
        download->setUserIdAndUrlStr(message.senderId, message.senderProfileImageUrl, row);
        // Stored before the start, so that completionHandler finds the entry to erase however soon
        // the answer comes.
        downloads_[message.senderId] = download;
        download->startDownload();
    }
    return nullptr;
}

void MessageBoxLayer::completionHandler(ThumbnailDownloader* downloader, int) {
    // The map may hold the last reference to the downloader, and the erase below would then
    // destroy it while it is still calling this method.
    RefPtr<ThumbnailDownloader> keep(downloader);
    if (downloader->getTexture())
        pictures_[downloader->getUserId()] = SpriteFrame::createWithTexture(downloader->getTexture());
    downloads_.erase(downloader->getUserId());
    reloadTable(false);
}

void MessageBoxLayer::reloadTable(bool reset) {
    // Answers that arrive after closing still call this, but the hidden table needs no more
    // filling and would only start picture downloads again.
    if (closed_) return;
    if (Node* empty = board_->getChildByTag(kEmptyTag))
        empty->setVisible(gameMessages_->empty() && eventMessages_->empty() && friendRequests_->empty());
    // Friend requests do not count here, since each needs its own yes or no. With two requests and
    // nothing else, the button is grey although the empty sign stays hidden.
    if (MenuItemSprite* all = RowParts::buttonItem(board_, kReceiveAllTag)) {
        // Greyed while there is nothing to receive, so it does not look pressable.
        const bool any = !gameMessages_->empty() || !eventMessages_->empty();
        all->setEnabled(any);
        all->setColor(any ? Color3B::white() : kDisabledTint);
    }
    if (TableView* list = table()) reset ? list->reloadDataWithReset() : list->reloadData();
}

// ---------------------------------------------------------------- receiving

void MessageBoxLayer::receiveButtonAction(Ref* sender) {
    app().playEffect(kReceiveSound);
    auto* item = dynamic_cast<Node*>(sender);
    auto* message = item ? dynamic_cast<GameMessage*>(item->getUserObject()) : nullptr;
    if (message && message->kind == GameMessage::FriendRequest) answerFriendRequest(message, true);
    else if (message) receiveMessage(message);
}

void MessageBoxLayer::refuseButtonAction(Ref* sender) {
    app().playEffect(kClick);
    auto* item = dynamic_cast<Node*>(sender);
    auto* message = item ? dynamic_cast<GameMessage*>(item->getUserObject()) : nullptr;
    if (message && message->kind == GameMessage::FriendRequest) answerFriendRequest(message, false);
}

// Sends a yes or no to the sender and locks the row until the answer comes. The ids are copied
// first because the callbacks outlive this call and the request may have left its list by then.
void MessageBoxLayer::answerFriendRequest(GameMessage* request, bool accept) {
    std::string id = idOf(*request), sender = request->senderId;
    if (isBusy(id)) return;
    busy_.insert(id);
    ++inFlight_;
    reloadTable(false);
    // The answer's record effect takes the request off the list.
    KakaoNativeExtension::getInstance().answerFriendRequest(
        guard_.wrap([this, id, accept] {
            --inFlight_;
            busy_.erase(id);
            // Once set it stays set: refusing a later request does not undo the change made by an
            // accepted one.
            friendsChanged_ |= accept;
            reloadTable(true);
            finishWhenSettled();
        }),
        guard_.wrap([this, id, sender, accept](const std::string& status, const std::string&) {
            Log::info("message box: answering the friend request of %s failed (%s)", sender.c_str(), status.c_str());
            --inFlight_;
            busy_.erase(id);
            // Sender and answer are kept so that the alert can repeat exactly this choice. The
            // alert also keeps a closed box from finishing until the player has decided.
            retrySenderId_ = sender;
            retryAccept_ = accept;
            reloadTable(false);
            showAlert(kConnectionBoard, kFriendAnswerFailedAlert);
        }),
        sender, accept);
}

// Event gifts and hearts take different ways. A gift is first deleted on the message server and
// granted only in completionHandler, while a heart is accepted through the messenger service, and
// only when the player has room for one. An empty id is refused, as there would be nothing to name
// the message by.
void MessageBoxLayer::receiveMessage(GameMessage* message) {
    std::string id = idOf(*message);
    if (id.empty() || isBusy(id)) {
        Log::info("message box: message \"%s\" is being received or has no id", id.c_str());
        return;
    }
    if (message->kind == GameMessage::Event) {
        busy_.insert(id);
        ++inFlight_;
        auto loader = EventMessageLoader::create();
        loader->setDelegate(this, guard_);
        loader->startDelete(id);
        reloadTable(false);
        return;
    }
    if (JxCommonUtil::getHeartMoney() >= JxCommonUtil::maxHeart()) {
        showAlert("cannot_receive_strawberry_board.png", kHeartMaxAlert);
        return;
    }
    // A heart received soon enough after it was sent earns gift points. They are added to the
    // profile here, and unsentBonuses_ remembers that an upload still has to carry them, which
    // starts once the heart is accepted.
    if (JxCommonUtil::getTimeInterval(message->sentAt) <= kEarlyBonusSeconds) {
        JxCommonUtil::addGiftMoney(kEarlyBonusPoints);
        ++unsentBonuses_;
    }
    acceptGameMessage(id);
}

// Accepts one heart by its id, also when called again from the failure alert. The position is
// searched anew each time because the list may have changed since; it is -1 when the id is no
// longer in it.
void MessageBoxLayer::acceptGameMessage(const std::string& messageId) {
    int index = -1;
    for (std::size_t i = 0; i < gameMessages_->count(); ++i) {
        auto* message = refCast<GameMessage>(gameMessages_->objectAtIndex(i));
        if (message && message->messageId == messageId) index = static_cast<int>(i);
    }
    busy_.insert(messageId);
    reloadTable(false);
    ++inFlight_;
    JxCommonUtil::acceptGameMessage(guard_.wrap([this, messageId](int) {
                                        --inFlight_;
                                        busy_.erase(messageId);
                                        reloadTable(false);
                                        // Covers all bonuses waiting at this moment in one upload.
                                        // The upload raises inFlight_ before finishWhenSettled
                                        // runs below, so a box already closed still waits for it.
                                        if (unsentBonuses_ > 0) {
                                            updateGiftMoney();
                                            showAlert("check_message_before_1_hour_board.png", kEarlyBonusAlert);
                                        }
                                        finishWhenSettled();
                                    }),
                                    guard_.wrap([this, messageId](const std::string& status, const std::string&, int) {
                                        Log::info("message box: accepting %s failed (%s)", messageId.c_str(),
                                                  status.c_str());
                                        --inFlight_;
                                        busy_.erase(messageId);
                                        retryMessageId_ = messageId;
                                        showAlert(kConnectionBoard, kAcceptFailedAlert);
                                    }),
                                    messageId, index);
}

void MessageBoxLayer::receiveAllButtonAction(Ref*) {
    app().playEffect(kReceiveSound);
    // Event gifts are received one by one from the message server, each granted once deleted.
    std::vector<RefPtr<GameMessage>> gifts;
    for (std::size_t i = 0; i < eventMessages_->count(); ++i)
        if (auto* gift = refCast<GameMessage>(eventMessages_->objectAtIndex(i))) gifts.emplace_back(gift);
    // The gifts were collected with references of their own first, so this loop does not depend on
    // a list that receiving may change. Gifts already on their way are passed over.
    for (const RefPtr<GameMessage>& gift : gifts)
        if (!isBusy(idOf(*gift))) receiveMessage(gift.get());
    if (!gameMessages_->empty()) acceptAllMessage();
}

// Accepts the hearts in a single request, so the whole list is emptied on success and left as it
// is on failure, ready for the alert's retry.
void MessageBoxLayer::acceptAllMessage() {
    ++inFlight_;
    JxCommonUtil::acceptAllGameMessages(guard_.wrap([this] {
                                            --inFlight_;
                                            gameMessages_->removeAllObjects();
                                            reloadTable(false);
                                            finishWhenSettled();
                                        }),
                                        guard_.wrap([this](const std::string&, const std::string&) {
                                            --inFlight_;
                                            showAlert(kConnectionBoard, kAcceptAllFailedAlert);
                                        }));
}

void MessageBoxLayer::completionHandler(EventMessageLoader* loader) {
    RefPtr<EventMessageLoader> keep(loader);
    const std::string& id = loader->messageId();
    // Both uses of the loader end here, and only a deletion has an id. The download was never
    // counted in inFlight_, so it has to return before the counter is lowered.
    if (id.empty()) {  // the list's download
        if (loader->isSuccess()) reloadTable(true);
        return;
    }
    busy_.erase(id);
    --inFlight_;
    if (!loader->isSuccess()) {
        Log::info("message box: gift %s was not deleted, nothing granted", id.c_str());
        reloadTable(false);
    } else {
        PendingGifts::Gift gift = PendingGifts::fromMessage(loader->deletedMessage());
        // Granting waits for the deletion to succeed, so a gift still on the server is not also in
        // the player's account. The grant starts its upload at once, which keeps finishWhenSettled
        // below from ending the box too early.
        if (loader->deletedMessage()) grantGift(gift);
        reloadTable(true);
    }
    finishWhenSettled();
}

void MessageBoxLayer::grantGift(const PendingGifts::Gift& gift) {
    // Kept before the amounts change and forgotten only after an upload that carried the gift has
    // succeeded, so a gift whose upload fails is still on record.
    if (gift.value > 0) PendingGifts::keep(gift);
    if (gift.isHearts()) {
        if (gift.value <= 0) return;
        heartGifts_.insert(gift.messageId);
        updateHeart(JxCommonUtil::getPossibleHeartMoney(gift.value));
        return;
    }
    // A gift that is not hearts adds its amount once, here. A retry after a failed upload goes
    // through updateMoney alone and so does not add it again.
    if (gift.value > 0) {
        PendingGifts::addMoney(gift);
        moneyGifts_.insert(gift.messageId);
    }
    updateMoney();
}

// ---------------------------------------------------------------- uploads

namespace {

// Forgets the kept gifts an upload carried, whether or not the box is still open. Every upload
// carries all gifts granted so far (it sends the whole profile), so a later upload that
// replaced an earlier one's callbacks also settles the earlier one's gifts.
KakaoTaggedCallback forgetting(const std::set<std::string>& carried, KakaoTaggedCallback then) {
    // The forgetting stands outside the guarded callback: with the guard around both, it would be
    // skipped once the box is gone. The set is captured by value for the same reason.
    return [carried, then](int tag) {
        for (const std::string& id : carried) PendingGifts::forget(id);
        if (then) then(tag);
    };
}

} // namespace

void MessageBoxLayer::updateHeart(int heart) {
    retryHeart_ = heart;
    // A snapshot of what this upload carries. If gift A is on its way when gift B is granted, the
    // first success erases only A and leaves B to its own upload, which carries both. A failure
    // erases nothing.
    std::set<std::string> carried = heartGifts_;
    ++inFlight_;
    JxCommonUtil::updateHeart(forgetting(carried, guard_.wrap([this, carried](int) {
                                             --inFlight_;
                                             for (const std::string& id : carried) heartGifts_.erase(id);
                                             reloadTable(true);
                                             finishWhenSettled();
                                         })),
                              guard_.wrap([this](const std::string&, const std::string&, int) {
                                  --inFlight_;
                                  showAlert(kConnectionBoard, kUpdateHeartFailedAlert);
                              }),
                              heart, heart);
}

void MessageBoxLayer::updateMoney() {
    std::set<std::string> carried = moneyGifts_;
    // Taken now because more bonuses may be added before the answer. With 2 at the start and a
    // third added meanwhile, success leaves 3 - 2 = 1 for the next upload.
    const int bonuses = unsentBonuses_;  // the whole profile goes, so every bonus added so far
    ++inFlight_;
    JxCommonUtil::updatePrivateData(forgetting(carried, guard_.wrap([this, carried, bonuses](int) {
                                                   --inFlight_;
                                                   for (const std::string& id : carried) moneyGifts_.erase(id);
                                                   // Overlapping uploads can count the same bonus
                                                   // twice: one carrying 1 and a later one carrying 2
                                                   // would bring a total of 2 down to -1, hence the
                                                   // floor at 0.
                                                   unsentBonuses_ = std::max(0, unsentBonuses_ - bonuses);
                                                   reloadTable(true);
                                                   finishWhenSettled();
                                               })),
                                    guard_.wrap([this](const std::string&, const std::string&, int) {
                                        --inFlight_;
                                        showAlert(kConnectionBoard, kUploadFailedAlert);
                                    }),
                                    -1);
}

// Gift points travel in the same private data as the money, so one upload serves both.
void MessageBoxLayer::updateGiftMoney() { updateMoney(); }

// ---------------------------------------------------------------- closing and alerts

void MessageBoxLayer::backButtonAction(Ref*) {
    if (closed_) return;
    if (TableView* list = table()) list->setTouchEnabled(false);
    // Pictures are of no use to a hidden table, so their downloads are stopped instead of waited
    // for.
    for (auto& [id, download] : downloads_) download->stopDownload();
    downloads_.clear();
    pictures_.clear();
    closed_ = true;
    app().playEffect(kClick);
    // The box leaves the screen at once; answers still on their way are waited for unseen.
    if (Node* stage = board_->getParent()) stage->setVisible(false);
    finishWhenSettled();
}

// Ends the layer once it is closed, nothing counted is in flight and none of its alerts is open.
// It is called wherever one of these may have just become true, and it returns quietly while one
// of them does not hold.
void MessageBoxLayer::finishWhenSettled() {
    if (!closed_ || finished_ || inFlight_ > 0) return;
    for (int tag : {kHeartMaxAlert, kEarlyBonusAlert, kAcceptFailedAlert, kUploadFailedAlert, kAcceptAllFailedAlert,
                    kUpdateHeartFailedAlert, kFriendAnswerFailedAlert})
        if (getChildByTag(tag)) return;
    // Set before the delegate is told, so that a call coming back in from there does not report
    // the end twice. The reference taken next keeps the layer alive through the delegate's work
    // and its own removal.
    finished_ = true;
    RefPtr<MessageBoxLayer> keep(this);
    if (delegate_) delegate_->MessageBoxLayerFinishAction(this);
    removeFromParent();
}

// Alerts are children of the layer and not of the stage, so they still appear when an answer fails
// after the box was closed. While one with the same tag is open, no second one is added.
void MessageBoxLayer::showAlert(const char* board, int tag) {
    if (getChildByTag(tag)) return;
    // The layer itself is not scaled (only its stage is): every alert takes the design frame.
    auto alert = AlertLayer::createWithBoardNameAtBase(board, 2, this, tag);
    addChild(alert, kAlertZ, tag);
}

void MessageBoxLayer::alertButtonAction(AlertLayer* alert, int button) {
    int tag = alert->getTag();
    // Removed before the retry, because showAlert ignores a tag that is still attached and a retry
    // failing at once would go unreported. finishWhenSettled below would also still find the
    // alert.
    alert->removeFromParent();
    app().playEffect(kClick);
    if (button == AlertLayer::kYesButton) {
        switch (tag) {
        // Goes straight to the accepting step and not through receiveMessage, so the early bonus
        // is not added a second time by the retry.
        case kAcceptFailedAlert: acceptGameMessage(retryMessageId_); break;
        case kUploadFailedAlert: updateGiftMoney(); break;
        case kAcceptAllFailedAlert: acceptAllMessage(); break;
        case kUpdateHeartFailedAlert: updateHeart(retryHeart_); break;
        case kFriendAnswerFailedAlert:
            // The request is looked up again by its sender, since the list may have changed while
            // the alert was open; if it is gone, nothing is sent.
            for (std::size_t i = 0; i < friendRequests_->count(); ++i)
                if (auto* request = refCast<GameMessage>(friendRequests_->objectAtIndex(i));
                    request && request->senderId == retrySenderId_)
                    answerFriendRequest(request, retryAccept_);
            break;
        default: break;
        }
    }
    // A retry has already raised inFlight_ by now, so a closed box goes on waiting for it. After
    // any other button the box may end here, with the failed step left undone.
    finishWhenSettled();
}
