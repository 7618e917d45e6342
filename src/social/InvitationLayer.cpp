/*
 * Lists the player's friends, sends an invitation to the one chosen, and pays gold and gift points
 * for it, with a larger prize when the total reaches 10, 20 or 30. A row's button leads through a
 * question alert to sendInvitation(), and a successful send reaches rewardAction(), which credits
 * the player, uploads the player's data and reports the invitation to the server. Once known,
 * count_ is the server's total plus pending_, the invitations the server has not confirmed yet;
 * milestones are paid when an addition is confirmed. Closing slides the board away at once, but
 * the delegate is told only when no addition, upload or alert is outstanding.
 */
#include "social/InvitationLayer.h"

#include <algorithm>

#include "app/GameApplication.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/action/Actions.h"
#include "engine/platform/Log.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "profile/JxCommonUtil.h"
#include "social/FriendTableDataSource.h"
#include "social/InviteLoader.h"
#include "social/RowParts.h"
#include "social/ThumbnailDownloader.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/StrokeLabel.h"
#include "ui/TableView.h"

namespace {

using Friend = GameFriends::KakaotalkFriend;

constexpr int kAlertZ = 30;
constexpr const char* kClick = "sound/click.mp3";
constexpr const char* kConfirmSound = "sound/use_lock_item.mp3";
constexpr const char* kConnectionBoard = "check_server_connection_board.png";
constexpr float kNameWidth = 250;

// A prize for reaching a total of invitations. payMilestones() pays any money other than "gold" as
// diamonds.
struct Milestone {
    int count;
    const char* money;  // "gold" or "dia"
    int amount;
    const char* board;
};
// Keep the counts ascending: when one addition crosses several, the board of the last one crossed
// is shown. updateInvitationCountLabel() has the same steps of ten written out for the caps, so a
// changed count must be changed there too.
constexpr Milestone kMilestones[] = {
    {10, "gold", 15000, "inviting_10_friends_board.png"},
    {20, "dia", 10, "inviting_20_friends_board.png"},
    {30, "dia", 20, "inviting_30_friends_board.png"},
};

struct Refusal {
    int status;
    const char* board;
};
constexpr Refusal kRefusals[] = {
    {-32, "exceed_inviting_friends_board.png"},
    {-31, "when_sent_inviting_message_before_one_month_notice_board.png"},
    {-30, "cannot_send_inviting_message_for_kakao_notice_board.png"},
    {-17, "interception_inviting_board.png"},
};
// The service's refusal statuses that a locked row answers without asking it.
constexpr int kInvitedTooRecently = -31;
constexpr int kUnsupportedDevice = -30;

// Null means the status has no board of its own; the send error handler relies on that to offer a
// retry instead.
const char* refusalBoard(int status) {
    for (const Refusal& refusal : kRefusals)
        if (refusal.status == status) return refusal.board;
    return nullptr;
}

GameApplication& app() { return GameApplication::getInstance(); }

} // namespace

RefPtr<InvitationLayer> InvitationLayer::create() {
    auto layer = makeRef<InvitationLayer>();
    layer->makeScreen();
    return layer;
}

void InvitationLayer::makeScreen() {
    Common::loadImage("mainMenu.plist", this);
    Common::loadImage("common.plist", this);
    friends_ = GameFriends::getInstance().talkFriendDic;
    // An empty dictionary stands in for a missing friend list, so the table code can use friends_
    // without a null check.
    if (!friends_) friends_ = Dictionary::create();

    // The board hangs on a stage that also holds the veil; backButtonAction() reaches the veil
    // through the board's parent.
    board_ = RowParts::addBoard(RowParts::addStage(this, kVeilTag), "invitation_board", kBoardTag);
    board_->addChild(Common::createSingleItemMenu("back_button", this, menu_selector(&InvitationLayer::backButtonAction),
                                                  Common::ccnp(260, 435), kBackTag, 1),
                     3, kBackTag);
    board_->addChild(RowParts::makeTable(this, this, {273, 220}, {22, 113}), 1, kTableTag);
    auto label = StrokeLabel::create("0", "zumblo.ttf", 45, {255, 255, 255}, {255, 0, 0}, 3);
    label->setPosition(Common::ccnp(271, 359));
    board_->addChild(label, 3, kCountLabelTag);
    board_->addChild(RowParts::sprite("invitation_board_under_cap.png", {0, 0}), 2);
    const float capX[] = {71, 161, 247};
    for (int i = 0; i < 3; ++i)
        board_->addChild(RowParts::sprite("invitations_reward_cap.png", Common::ccnp(capX[i], 65), {0.5f, 0.5f}), 3,
                         kFirstCapTag + i);

    RowParts::dropIn(this, board_);
    // The count is still unknown here, so the label starts as "-" and the caps are hidden until
    // the server answers.
    updateInvitationCountLabel();

    auto loader = InviteLoader::create();
    loader->setDelegate(this, guard_);
    loader->reqInviteCount();
}

// ---------------------------------------------------------------- the count

void InvitationLayer::updateInvitationCountLabel() {
    if (auto* label = dynamic_cast<StrokeLabel*>(board_->getChildByTag(kCountLabelTag)))
        label->setString(countKnown_ ? std::to_string(count_) : "-");
    // Cap i stands for 10 * (i + 1) invitations: a count of 23 shows the first two caps and hides
    // the third.
    for (int i = 0; i < 3; ++i)
        if (Node* cap = board_->getChildByTag(kFirstCapTag + i)) cap->setVisible(countKnown_ && count_ >= 10 * (i + 1));
}

// Estimates the invitations of a running event from the friends' own records: a friend counts once
// if the last message to them falls within the first "invite" event, both ends included. No such
// event, or a date that yields less than 1, gives 0.
int InvitationLayer::getInivtaionCount() {
    Array* events = JxCommonUtil::getActionEvents();
    Dictionary* invite = nullptr;
    for (std::size_t i = 0; events && i < events->count() && !invite; ++i) {
        auto* event = dynamic_cast<Dictionary*>(events->objectAtIndex(i));
        if (event && event->textForKey("EventType") == "invite") invite = event;
    }
    if (!invite) return 0;
    long long start = Common::getStartDateTimeStamp(invite->textForKey("StartDate"));
    long long end = Common::getEndDateTimeStamp(invite->textForKey("EndDate"));
    if (start < 1 || end < 1) return 0;
    int n = 0;
    for (const std::string& key : GameFriends::getInstance().talkFriendDic->allKeys()) {
        auto* person = dynamic_cast<Friend*>(GameFriends::getInstance().talkFriendDic->objectForKey(key));
        // Zero means no message is on record, so such a friend is not counted.
        long long t = person ? person->lastMessageSentAt : 0;
        if (t != 0 && t >= start && t <= end) ++n;
    }
    return n;
}

void InvitationLayer::resInviteCount(InviteLoader* loader) {
    RefPtr<InviteLoader> keep(loader);
    if (!loader->isSuccess()) {
        Log::info("invitations: the count is unknown; no milestone is paid until it is");
        updateInvitationCountLabel();
        return;
    }
    countKnown_ = true;
    // Invitations sent while the count was being fetched are in pending_ and are added on top;
    // rewardAction() leaves count_ alone until the count is known.
    count_ = loader->count() + pending_;
    if (count_ == 0) {
        // Invitations of a running event that the server has not counted: it learns them now,
        // and they earn no milestone here.
        int local = getInivtaionCount();
        if (local > 0) {
            count_ = local;
            // The floor keeps payMilestones() from paying for these. With 12 found locally, the
            // server goes from 0 to 12, but the comparison starts at max(0, 12) = 12, so the 10
            // milestone is not crossed.
            milestoneFloor_ = local;
            pending_ += local;
            addOnServer();
        }
    }
    updateInvitationCountLabel();
}

// Sends the whole of pending_ as one addition, with at most one on its way. Invitations made
// meanwhile stay in pending_ and go out when the running addition succeeds.
void InvitationLayer::addOnServer() {
    if (adding_ || pending_ <= 0) return;
    adding_ = true;
    auto loader = InviteLoader::create();
    loader->setDelegate(this, guard_);
    loader->addInviteCount(pending_);
}

void InvitationLayer::completionAddInvite(InviteLoader* loader) {
    RefPtr<InviteLoader> keep(loader);
    adding_ = false;
    if (loader->isSuccess()) {
        int added = loader->added();
        // Only what this addition carried is taken off; invitations made since it started remain
        // pending.
        pending_ -= added;
        // Recovers the server's total before this addition. With 8 on the server and 3 pending,
        // count_ is 11; if 2 were added, pending_ is now 1 and before is 11 - 1 - 2 = 8. -1 stands
        // for unknown.
        int before = countKnown_ ? count_ - pending_ - added : -1;
        // The server's own total is preferred; a negative one means it gave none, and the sum 8 +
        // 2 = 10 is used. If neither is known, after stays -1, no milestone is paid and the count
        // stays unknown.
        int after = loader->count() >= 0 ? loader->count() : (countKnown_ ? before + added : -1);
        if (after >= 0) {
            // Starting from after - added rather than from the old local value limits payment to
            // milestones this addition crossed: 8 to 10 pays the first one.
            payMilestones(std::max(after - added, milestoneFloor_), after);
            countKnown_ = true;
            count_ = after + pending_;
        }
        updateInvitationCountLabel();
        // Sends what piled up meanwhile. This sets adding_ again before finishWhenSettled() below
        // looks at it, so a closing screen waits for that addition too.
        addOnServer();
    } else {
        Log::info("invitations: %d invitation(s) not added on the server yet", pending_);
        // Closing retries a failed addition once; one still on its way then is retried when it fails.
        if (retryAtClose_) {
            retryAtClose_ = false;
            addOnServer();
        }
    }
    finishWhenSettled();
}

// Pays the milestones with before < count <= after. A jump from 8 to 21 pays both the 10 and the
// 20 prize but shows one board, that of the 20. The prizes are credited here; answering the alert
// with yes uploads them.
void InvitationLayer::payMilestones(int before, int after) {
    const Milestone* shown = nullptr;
    for (const Milestone& milestone : kMilestones) {
        if (before >= milestone.count || after < milestone.count) continue;
        if (std::string(milestone.money) == "gold") JxCommonUtil::addGoldMoney(milestone.amount);
        else JxCommonUtil::addDiamondMoney(milestone.amount);
        Log::info("invitations: the %dth invitation pays its milestone", milestone.count);
        shown = &milestone;
    }
    if (shown) showAlert(shown->board, 2, kMilestoneAlert);
}

// ---------------------------------------------------------------- the table

TableView* InvitationLayer::table() const {
    return board_ ? dynamic_cast<TableView*>(board_->getChildByTag(kTableTag)) : nullptr;
}

Size InvitationLayer::cellSizeForTable(TableView*) { return RowParts::cellSize(); }

unsigned InvitationLayer::numberOfCellsInTableView(TableView*) { return static_cast<unsigned>(friends_->count()); }

void InvitationLayer::tableCellTouched(TableView*, TableViewCell* cell) {
    Log::info("invitations: cell touched at index: %i", cell ? static_cast<int>(cell->getIdx()) : -1);
}

// A row is a position in allKeys(). Button tags, alert values and download keys carry the row
// rather than the friend, so callers look the friend up again and must handle null for a row out
// of range.
Friend* InvitationLayer::friendAt(int row) const {
    const std::vector<std::string>& keys = friends_->allKeys();
    if (row < 0 || static_cast<std::size_t>(row) >= keys.size()) return nullptr;
    return dynamic_cast<Friend*>(friends_->objectForKey(keys[static_cast<std::size_t>(row)]));
}

bool InvitationLayer::isInvitable(const Friend& person) { return lockedReason(person) == nullptr; }

RefPtr<TableViewCell> InvitationLayer::tableCellAtIndex(TableView* table, unsigned idx) {
    RefPtr<TableViewCell> cell = table->dequeueCell();
    // A reused cell keeps its children, so they are built once; everything that depends on the row
    // is set again below.
    if (!cell || !cell->getChildByTag(kCellButtonTag)) {
        cell = TableViewCell::create();
        cell->addChild(RowParts::sprite("otheruser_cell_on_the_invitingboard.png", {0, 0}), 0, kCellBackTag);
        auto picture = RowParts::sprite("picture00.png", Common::ccnp(20, 9));
        picture->setScale(0.8f);
        cell->addChild(picture, 1, kCellPictureTag);
        cell->addChild(RowParts::label(Common::ccnp(70, 35)), 1, kCellNameTag);
        cell->addChild(RowParts::sprite("picture_outline_on_inviting.png", RowParts::kOutlineCentre, {0.5f, 0.5f}), 2,
                       kCellOutlineTag);
        cell->addChild(Common::createSingleItemMenuForScroll("send_invitation_button", this,
                                                             menu_selector(&InvitationLayer::sendHeartAction),
                                                             Common::ccnp(238, 31), 0, 1),
                       3, kCellButtonTag);
    }
    int row = static_cast<int>(idx);
    Friend* person = friendAt(row);
    if (!person) return cell;
    // Looks for the picture on the friend first, then by its address at the downloader, and starts
    // a download only if both fail and none is running for this row.
    RefPtr<SpriteFrame> frame = dynamic_cast<SpriteFrame*>(person->picture.get());
    if (!frame) frame = ThumbnailDownloader::getSpriteFrameWithUrl(person->profileImageUrl);
    std::string key = "index" + std::to_string(row);
    if (!frame && !person->profileImageUrl.empty() && !downloads_.count(key)) {
        auto download = ThumbnailDownloader::create();
        download->setDelegate(this, guard_);
        download->setUserIdAndUrlStr(person->userId, person->profileImageUrl, row);
        // Stored before the start, so that the entry is already there for completionHandler() to
        // erase, however soon it is called.
        downloads_[key] = download;
        download->startDownload();
    }
    RowParts::showPicture(dynamic_cast<Sprite*>(cell->getChildByTag(kCellPictureTag)), frame);
    if (auto* name = dynamic_cast<Label*>(cell->getChildByTag(kCellNameTag)))
        name->setString(FriendTableDataSource::shortenToWidth(person->nickname, RowParts::kTextSize, kNameWidth));
    if (MenuItemSprite* item = RowParts::buttonItem(cell.get(), kCellButtonTag)) {
        bool invitable = isInvitable(*person);
        RowParts::showFrames(item, invitable ? "send_invitation_button" : "sent_invitation_button");
        // Tags start at 1, so row 0 gets tag 1; sendHeartAction() subtracts it again.
        item->setTag(row + 1);
        // A locked button still answers a touch, with the reason it invites nobody.
        item->setEnabled(table->isTouchEnabled());
    }
    return cell;
}

void InvitationLayer::completionHandler(ThumbnailDownloader* downloader, int index) {
    // The erase below may drop the last other reference to the downloader, which is still read
    // afterwards.
    RefPtr<ThumbnailDownloader> keep(downloader);
    downloads_.erase("index" + std::to_string(index));
    Friend* person = friendAt(index);
    // The picture is kept only if the row still belongs to the friend it was loaded for.
    if (person && person->userId == downloader->getUserId() && downloader->getTexture())
        person->picture = SpriteFrame::createWithTexture(downloader->getTexture());
    if (TableView* list = table()) list->reloadData();
}

// ---------------------------------------------------------------- inviting

void InvitationLayer::sendHeartAction(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    if (!item) return;
    int row = item->getTag() - 1;
    Friend* person = friendAt(row);
    if (!person) return;
    app().playEffect(kClick);
    if (const char* reason = lockedReason(*person)) {
        Log::info("invitations: row %d is locked", row);
        return showAlert(reason, 2, kRefusedAlert);
    }
    // The row travels as the alert's user value, and alertButtonAction() hands it to
    // sendInvitation().
    showAlert("inviting_notice_board.png", 0, kAskAlert, row);
}

// Null means the friend can be invited. The device is checked first, so a friend locked for both
// reasons is shown the device board.
const char* InvitationLayer::lockedReason(const Friend& person) {
    if (!person.supportedDevice) return refusalBoard(kUnsupportedDevice);
    if (!JxCommonUtil::canSentInvitate(person.lastMessageSentAt)) return refusalBoard(kInvitedTooRecently);
    return nullptr;
}

// The table's touches are still off from the alert that led here, so the reload draws the buttons
// disabled. They come back when the upload after the reward succeeds or when an alert is answered,
// which holds back a second invitation meanwhile.
void InvitationLayer::sendInvitation(int row) {
    Friend* person = friendAt(row);
    if (!person) return;
    KakaoNativeExtension::getInstance().sendInviteGameMessage(
        guard_.wrap([this](int tag) { onSendInviteMessageComplete(tag); }),
        guard_.wrap([this](const std::string& status, const std::string& message, int tag) {
            onSendInviteMessageErrorComplete(status, message, tag);
        }),
        person->userId, kTalkMessage, "itemid=01&count=1", row);
    if (TableView* list = table()) list->reloadData();
}

void InvitationLayer::onSendInviteMessageComplete(int) { rewardAction(); }

void InvitationLayer::onSendInviteMessageErrorComplete(const std::string& status, const std::string&, int tag) {
    // Text that is not a number becomes 0, which has no board and so leads to the connection
    // alert, where yes sends to the same row again. A listed status such as -17 shows its board
    // without a retry.
    int code = std::atoi(status.c_str());
    if (const char* board = refusalBoard(code)) return showAlert(board, 2, kRefusedAlert);
    showAlert(kConnectionBoard, 2, kSendFailedAlert, tag);
}

void InvitationLayer::rewardAction() {
    JxCommonUtil::addGoldMoney(kGoldPerInvitation);
    JxCommonUtil::addGiftMoney(kGiftPointsPerInvitation);
    // Counted as pending before addOnServer() runs, because that sends nothing while pending_ is
    // 0.
    ++pending_;
    if (countKnown_) ++count_;
    updateInvitationCountLabel();
    if (TableView* list = table()) list->reloadData();
    updateMoney();
    addOnServer();
}

void InvitationLayer::updateMoney() {
    // A counter rather than a flag, since the upload of a reward and that of a milestone can
    // overlap; closing waits until it is back to 0.
    ++uploads_;
    JxCommonUtil::updatePrivateData(guard_.wrap([this](int) {
                                        --uploads_;
                                        if (TableView* list = table()) list->setTouchEnabled(!closing_);
                                        if (TableView* list = table()) list->reloadData();
                                        finishWhenSettled();
                                    }),
                                    guard_.wrap([this](const std::string&, const std::string&, int) {
                                        --uploads_;
                                        // No finishWhenSettled() is needed here: the open alert
                                        // holds the closing back, and its answer calls it.
                                        showAlert(kConnectionBoard, 2, kUploadFailedAlert);
                                    }),
                                    -1);
}

void InvitationLayer::showAlert(const char* board, int type, int tag, int value) {
    if (TableView* list = table()) list->setTouchEnabled(false);
    // The tag is also the child tag, so an alert of the same kind that is already open stays, and
    // the new board and value are dropped. anyAlertOpen() finds alerts by the same tags.
    if (getChildByTag(tag)) return;
    auto alert = AlertLayer::createWithBoardNameAtBase(board, type, this, tag);
    alert->setUserValue(value);
    addChild(alert, kAlertZ, tag);
}

void InvitationLayer::alertButtonAction(AlertLayer* alert, int button) {
    // Tag and value are read before the alert is removed, as the removal may destroy it.
    int tag = alert->getTag();
    int value = alert->getUserValue();
    alert->removeFromParent();
    TableView* list = table();
    if (button != AlertLayer::kYesButton) {
        if (list) list->setTouchEnabled(true), list->reloadData();
        app().playEffect(kClick);
        finishWhenSettled();
        return;
    }
    switch (tag) {
    case kAskAlert:
    case kSendFailedAlert: sendInvitation(value); break;
    case kRefusedAlert:
        if (list) list->setTouchEnabled(true), list->reloadData();
        break;
    case kUploadFailedAlert:
    // Yes on either alert uploads the player's data: again after a failure, or for the first time
    // with the milestone prize in it.
    case kMilestoneAlert: updateMoney(); break;
    default: break;
    }
    app().playEffect(kConfirmSound);
    finishWhenSettled();
}

// ---------------------------------------------------------------- closing

void InvitationLayer::backButtonAction(Ref*) {
    if (closing_) return;
    closing_ = true;
    // Must be read before addOnServer(), which sets adding_ itself. Only an addition already
    // running at this point earns a retry; one started by the next line is the closing attempt.
    retryAtClose_ = adding_;
    addOnServer();
    if (TableView* list = table()) list->setTouchEnabled(false);
    if (Node* stage = board_->getParent())
        if (Node* veil = stage->getChildByTag(kVeilTag)) veil->setVisible(false);
    app().playEffect(kClick);
    // The board moves 480 up from its place at y 330, and backRealAction() runs only after the
    // move has ended.
    board_->runAction(Sequence::create(MoveTo::create(0.4f, Common::ccnp(160, 330 + 480)),
                                       CallFunc::create([this] { backRealAction(); })));
}

void InvitationLayer::backRealAction() {
    boardGone_ = true;
    finishWhenSettled();
}

bool InvitationLayer::anyAlertOpen() {
    for (int tag : {kAskAlert, kRefusedAlert, kUploadFailedAlert, kSendFailedAlert, kMilestoneAlert})
        if (getChildByTag(tag)) return true;
    return false;
}

// Called wherever something that holds up the closing may have ended; it returns until all the
// conditions are met. finished_ makes sure the delegate is told once.
void InvitationLayer::finishWhenSettled() {
    if (!closing_ || !boardGone_ || adding_ || uploads_ > 0 || anyAlertOpen() || finished_) return;
    finished_ = true;
    for (auto& [key, download] : downloads_) download->stopDownload();
    downloads_.clear();
    // The delegate may drop its reference to this layer in the call, so one is held until it
    // returns.
    RefPtr<InvitationLayer> keep(this);
    if (delegate_) delegate_->invitationFinishAction(this);
}
