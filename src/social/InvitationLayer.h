#pragma once

#include <map>
#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Dictionary.h"
#include "engine/scene/Layer.h"
#include "bridge/GameFriends.h"
#include "social/InvitationLayerDelegate.h"
#include "social/InviteLoaderDelegate.h"
#include "social/ThumbnailDownloaderDelegate.h"
#include "ui/AlertLayerDelegate.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

class Sprite;
class TableView;
class ThumbnailDownloader;

// The invitation panel over the home screen: the messenger friends who do not play yet, each
// invitable once per invitation interval (and only on a supported device). Each invitation
// pays 1000 honey and 10 gift points and is added on the invitation server at once; the 10th,
// 20th and 30th pay more, decided by the server's count, so a milestone is paid once. While
// the count is unknown (its request failed) no milestone is paid.
class InvitationLayer : public Layer,
                        public TableViewDataSource,
                        public TableViewDelegate,
                        public ThumbnailDownloaderDelegate,
                        public AlertLayerDelegate,
                        public InviteLoaderDelegate {
public:
    enum Tag {
        kVeilTag = 1,
        kBoardTag = 2,
        kTableTag = 3,
        kFirstCapTag = 4,  // 4, 5, 6
        kCountLabelTag = 9,
        kBackTag = 20,
        kCellBackTag = 100,
        kCellPictureTag = 101,
        kCellNameTag = 103,
        kCellOutlineTag = 104,
        kCellButtonTag = 105,
    };
    enum AlertTag {
        kAskAlert = 7,
        kRefusedAlert = 8,
        kUploadFailedAlert = 10,
        kSendFailedAlert = 11,
        kMilestoneAlert = 12,
    };
    static constexpr int kGoldPerInvitation = 1000;
    static constexpr int kGiftPointsPerInvitation = 10;
    static constexpr const char* kTalkMessage =
        "카카오 퍼즐게임은 이래야 제맛입니다. 스테이지로 바뀐 퍼즐시대에, 잊고 지냈던 지문이 사라지던 치열한 경쟁의 "
        "DNA를 다시 깨웁니다. 자 함께 가볼까요? 날리고 돌리고 줌블로고고!!";

    static RefPtr<InvitationLayer> create();
    void setDelegate(InvitationLayerDelegate* delegate) { delegate_ = delegate; }

    // ---- table
    Size cellSizeForTable(TableView* table) override;
    RefPtr<TableViewCell> tableCellAtIndex(TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(TableView* table) override;
    void tableCellTouched(TableView* table, TableViewCell* cell) override;
    TableView* table() const;
    GameFriends::KakaotalkFriend* friendAt(int row) const;
    static bool isInvitable(const GameFriends::KakaotalkFriend& person);
    // The board that says why the friend cannot be invited now, null when they can.
    static const char* lockedReason(const GameFriends::KakaotalkFriend& person);

    // ---- steps
    void sendHeartAction(Ref* sender);
    void sendInvitation(int row);
    void onSendInviteMessageComplete(int tag);
    void onSendInviteMessageErrorComplete(const std::string& status, const std::string& message, int tag);
    void rewardAction();
    void updateMoney();
    void updateInvitationCountLabel();
    // Invitations of the running "invite" event, counted from the friends' last invitation times.
    static int getInivtaionCount();
    void backButtonAction(Ref* sender);
    void backRealAction();

    void alertButtonAction(AlertLayer* alert, int button) override;
    void completionHandler(ThumbnailDownloader* downloader, int index) override;
    void resInviteCount(InviteLoader* loader) override;
    void completionAddInvite(InviteLoader* loader) override;

    int count() const { return count_; }
    bool isCountKnown() const { return countKnown_; }
    int pending() const { return pending_; }
    bool adding() const { return adding_; }

private:
    void makeScreen();
    void showAlert(const char* board, int type, int tag, int value = 0);
    void addOnServer();
    void payMilestones(int before, int after);
    bool anyAlertOpen();
    // Tells the delegate once the closing panel has nothing left on its way: the board has
    // left, the server has answered the addition, no reward upload waits and no board is open.
    void finishWhenSettled();

    InvitationLayerDelegate* delegate_ = nullptr;
    Sprite* board_ = nullptr;
    RefPtr<Dictionary> friends_;
    std::map<std::string, RefPtr<ThumbnailDownloader>> downloads_;
    int count_ = 0;
    bool countKnown_ = false;
    // Invitations sent but not yet added on the server (an addition failed or is in flight).
    int pending_ = 0;
    // Invitations counted before this panel that earn no milestone here.
    int milestoneFloor_ = 0;
    bool adding_ = false;
    bool retryAtClose_ = false;  // closing began while an addition was on its way
    bool closing_ = false;
    bool boardGone_ = false;
    bool finished_ = false;
    int uploads_ = 0;  // private data uploads in flight
    CallbackGuard guard_{this};
};
