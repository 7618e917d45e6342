#pragma once

#include <map>
#include <set>
#include <string>

#include "bridge/KakaoGameMessages.h"
#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "social/EventMessageLoaderDelegate.h"
#include "social/MessageBoxLayerDelegate.h"
#include "social/PendingGifts.h"
#include "social/ThumbnailDownloaderDelegate.h"
#include "ui/AlertLayerDelegate.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

class Sprite;
class SpriteFrame;
class TableView;
class ThumbnailDownloader;

// The message box over the home screen: friend requests first (a public server's), then event
// gifts of the message server, then the friends' hearts of the game service. A request row shows
// the sender's name only and is accepted or refused with its two buttons. A message is received by its id (never by its row,
// which a refresh may move), and its row stays disabled while its request is open, so a second
// tap grants nothing twice. An event gift is granted only once the server has deleted it; until
// its upload has succeeded it is kept as a pending gift (PendingGifts).
class MessageBoxLayer : public Layer,
                        public TableViewDataSource,
                        public TableViewDelegate,
                        public ThumbnailDownloaderDelegate,
                        public AlertLayerDelegate,
                        public EventMessageLoaderDelegate {
public:
    enum Tag {
        kVeilTag = 1,
        kBoardTag = 2,
        kTableTag = 3,
        kBackTag = 106,
        kReceiveAllTag = 107,
        kEmptyTag = 108,
        // cell parts
        kCellBackTag = 100,
        kCellPictureTag = 101,
        kCellFirstLineTag = 102,
        kCellSecondLineTag = 103,
        kCellOutlineTag = 104,
        kCellButtonTag = 105,
        kCellRefuseTag = 109,
    };
    enum AlertTag {
        kHeartMaxAlert = 4,
        kEarlyBonusAlert = 5,
        kAcceptFailedAlert = 6,
        kUploadFailedAlert = 7,
        kAcceptAllFailedAlert = 8,
        kUpdateHeartFailedAlert = 10,
        kFriendAnswerFailedAlert = 11,
    };
    // A heart received at most this long after it was sent earns the bonus.
    static constexpr long long kEarlyBonusSeconds = 3600;
    static constexpr int kEarlyBonusPoints = 5;

    static RefPtr<MessageBoxLayer> create();

    void setDelegate(MessageBoxLayerDelegate* delegate) { delegate_ = delegate; }
    void onEnter() override;

    // ---- table
    Size cellSizeForTable(TableView* table) override;
    RefPtr<TableViewCell> tableCellAtIndex(TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(TableView* table) override;
    void tableCellTouched(TableView* table, TableViewCell* cell) override;
    TableView* table() const;
    // The message of a row (friend requests, event messages, then hearts), null beyond the end.
    KakaoGameMessages::GameMessage* messageInfo(int row) const;
    int getRealIndex(int row) const;
    // A row's request is open.
    bool isBusy(const std::string& messageId) const { return busy_.count(messageId) != 0; }

    // ---- buttons and steps
    void receiveButtonAction(Ref* sender);
    void refuseButtonAction(Ref* sender);
    // Accepts or refuses a friend request; its row is disabled until the answer.
    void answerFriendRequest(KakaoGameMessages::GameMessage* request, bool accept);
    // A request was accepted here: the friend list has changed.
    bool friendsChanged() const { return friendsChanged_; }
    void receiveAllButtonAction(Ref* sender);
    void backButtonAction(Ref* sender);
    void receiveMessage(KakaoGameMessages::GameMessage* message);
    void acceptGameMessage(const std::string& messageId);
    void acceptAllMessage();
    void updateHeart(int heart);
    void updateMoney();
    void updateGiftMoney();
    void reloadTable(bool reset);

    // ---- delegates
    void completionHandler(ThumbnailDownloader* downloader, int index) override;
    void completionHandler(EventMessageLoader* loader) override;
    void alertButtonAction(AlertLayer* alert, int button) override;

    bool earlyBonus() const { return unsentBonuses_ > 0; }

private:
    void makeScreen();
    void fillCell(Node* cell, int row);
    RefPtr<SpriteFrame> senderPicture(const KakaoGameMessages::GameMessage& message, int row);
    void showAlert(const char* board, int tag);
    // Tells the delegate (home reloads the record) and leaves, once the closed box has nothing on
    // its way and no board open, so no reward it counted is replaced by the reload.
    void finishWhenSettled();
    void grantGift(const PendingGifts::Gift& gift);

    MessageBoxLayerDelegate* delegate_ = nullptr;
    Sprite* board_ = nullptr;
    RefPtr<Array> gameMessages_;
    RefPtr<Array> eventMessages_;
    RefPtr<Array> friendRequests_;
    std::map<std::string, RefPtr<ThumbnailDownloader>> downloads_;
    std::map<std::string, RefPtr<SpriteFrame>> pictures_;
    std::set<std::string> busy_;
    // Event gifts granted whose next upload carries them (their ids).
    std::set<std::string> moneyGifts_;
    std::set<std::string> heartGifts_;
    // What a confirmed connection alert tries again.
    std::string retryMessageId_;
    int retryHeart_ = 0;
    int unsentBonuses_ = 0;  // one-hour bonuses added in memory and not yet uploaded
    // Requests whose answer may still grant or upload something: a closed box waits for them.
    int inFlight_ = 0;
    bool closed_ = false;
    bool finished_ = false;
    bool friendsChanged_ = false;
    // The friend request a confirmed connection alert answers again.
    std::string retrySenderId_;
    bool retryAccept_ = false;
    CallbackGuard guard_{this};
};
