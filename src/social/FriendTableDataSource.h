#pragma once

#include <map>
#include <string>

#include "bridge/GameFriends.h"
#include "engine/core/CallbackGuard.h"
#include "engine/scene/Node.h"
#include "social/FriendTableDataSourceDelegate.h"
#include "social/ThumbnailDownloaderDelegate.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

class Sprite;
class SpriteFrame;

// The rows of the weekly friend ranking: rank and medal, picture, name, score, status message,
// the friend's dressed-up king and a heart button. It fills a table (home), makes single rows
// (the climb after a game) and shows last season's scores with every button off (last week's
// board). Row touches go to the delegate. Pictures missing from the cache are downloaded once
// per friend; an arriving picture goes to the friend it was asked for, wherever that friend now
// stands in the list, and to nobody once the friend or the list is gone.
class FriendTableDataSource : public Node,
                              public TableViewDataSource,
                              public TableViewDelegate,
                              public ThumbnailDownloaderDelegate {
public:
    // Tags of a row's parts.
    enum CellTag {
        kBackgroundTag = 100,
        kRankTag = 101,
        kMedalTag = 102,
        kPictureTag = 103,
        kNameTag = 104,
        kScoreTag = 105,
        kStatusTag = 106,
        kKingTag = 107,
        kWearColorTag = 108,  // the accessories, children of the king: colour, wings, tie, glasses, hat
        kWearWingsTag = 109,
        kWearTieTag = 110,
        kWearGlassesTag = 111,
        kWearHatTag = 112,
        kPictureCapTag = 113,
        kPictureButtonTag = 114,
        kHeartButtonTag = 115,
        kRemainTimeTag = 116,
    };
    // Row width for the name, in the row's units (two per design point).
    static constexpr float kNameWidth = 168;
    static constexpr float kNameFontSize = 20;
    static constexpr const char* kStatusHint = "원하는 글을 입력하세요.";

    static RefPtr<FriendTableDataSource> create();

    void setDelegate(FriendTableDataSourceDelegate* delegate) { delegate_ = delegate; }
    FriendTableDataSourceDelegate* getDelegate() const { return delegate_; }
    // GameFriends::LeaderBoardFriend entries in ranking order (row index = position).
    void setFriends(Array* friends) { friends_ = friends; }
    Array* getFriends() const { return friends_.get(); }
    // Last season's scores, every row button disabled.
    void setLastWeekMode(bool on) { lastWeekMode_ = on; }
    bool isLastWeekMode() const { return lastWeekMode_; }

    // TableViewDataSource
    Size cellSizeForTable(TableView* table) override;
    RefPtr<TableViewCell> tableCellAtIndex(TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(TableView* table) override;
    // TableViewDelegate (only logs: rows act through their buttons)
    void tableCellTouched(TableView* table, TableViewCell* cell) override;

    // Fills the row for the friend at index, making its parts first when no cell is given.
    RefPtr<TableViewCell> makeCell(RefPtr<TableViewCell> cell, int index, bool buttonsEnabled);
    // The rank and medal of another position (the climb animation swaps two rows' ranks).
    void changeRank(Node* cell, int index);
    void setScoreWithScore(Node* cell, long long score);
    // The board shown when a row's picture is touched: picture, name, best score, king, weapon.
    RefPtr<Sprite> makeFriendInfoBoard(int index);

    GameFriends::LeaderBoardFriend* friendInfo(int index) const;
    // The player's own user id.
    static const std::string& myId();

    // The nickname as it fits the row (and the info board).
    static std::string shortenedName(const std::string& nickname) {
        return shortenToWidth(nickname, kNameFontSize, kNameWidth);
    }
    // Cut by whole characters and followed by "..." while it is wider than `width` in the system
    // font; at most down to "..." alone.
    static std::string shortenToWidth(const std::string& text, float fontSize, float width);

    // ThumbnailDownloaderDelegate
    void completionHandler(ThumbnailDownloader* downloader, int index) override;
    // Downloads in flight (and failed ones, which are not tried again), by user id.
    std::size_t downloadCount() const { return downloads_.size(); }

    // Row buttons; the item's tag is the row index + 1.
    void sendHeartAction(Ref* sender);
    void cellButtonAction(Ref* sender);

private:
    FriendTableDataSource() = default;

    RefPtr<TableViewCell> makeCellParts();
    bool isOwnRow(const GameFriends::LeaderBoardFriend& friendInfo) const;
    // The public dictionary the row shows: the player's own on the own row.
    const Dictionary* publicDicOf(const GameFriends::LeaderBoardFriend& friendInfo) const;
    // The downloaded picture, else the cached copy, else null.
    static RefPtr<SpriteFrame> knownPicture(const GameFriends::LeaderBoardFriend& friendInfo);
    void fillPicture(Node* cell, GameFriends::LeaderBoardFriend& friendInfo, int index);
    void fillHeartButton(Node* cell, const GameFriends::LeaderBoardFriend& friendInfo, int index, bool enabled);
    static void dressKing(Node* king, const Dictionary* publicDic);
    void startThumbNailDownload(const GameFriends::LeaderBoardFriend& friendInfo, int index);

    FriendTableDataSourceDelegate* delegate_ = nullptr;
    RefPtr<Array> friends_;
    bool lastWeekMode_ = false;
    std::map<std::string, RefPtr<ThumbnailDownloader>> downloads_;
    CallbackGuard guard_{this};
};
