#pragma once

#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "bridge/GameFriends.h"
#include "shop/MoneyShopLayerDelegate.h"
#include "social/FriendTableDataSourceDelegate.h"
#include "social/InvitationLayerDelegate.h"
#include "social/MessageBoxLayerDelegate.h"
#include "social/SetupLayerDelegate.h"
#include "ui/AlertLayerDelegate.h"

class FriendTableDataSource;
class MenuItem;
class Sprite;
class String;
class TableView;

// The home screen between games: the player's diamonds, honey, hearts with their countdown,
// level, gift points and the time left in the ranking week, kept current by a one-second timer;
// the weekly friend ranking with heart sending; the own status message; gift boxes for gift
// points; the start button (one heart, then the game); and the ways to my room, the settings,
// the message box, invitations and the money shop. The screen is active when the ranking
// accepts touches; every popup makes it inactive until it is answered.
class IntroLayer : public Layer,
                   public FriendTableDataSourceDelegate,
                   public MessageBoxLayerDelegate,
                   public InvitationLayerDelegate,
                   public AlertLayerDelegate,
                   public MoneyShopLayerDelegate,
                   public SetupLayerDelegate,
                   public EditBoxDelegate {
public:
    enum Tag {
        kSettingsTag = 3,
        kStatusEditTag = 4,
        kVeilTag = 5,
        kGiftBoardTag = 34,
        kInvitationTag = 35,
        kMessageBoxTag = 36,
        kFriendInfoTag = 50,
        // a public server's friend code panel, and its button on the layer above the invitations'
        kFriendCodeTag = 51,
        kFriendCodeButtonTag = 52,
        // the money shop (on the layer) opened from the heart shortage; the buy buttons' tags otherwise
        kHeartShopTag = 2,
        // on the upper panel
        kStartTag = 7,
        kBuyGoldTag = 8,
        kBuyDiamondTag = 9,
        kBuyHeartTag = 10,
        kTableTag = 11,
        kGoldTag = 12,
        kDiamondTag = 14,
        kHeartLabelTag = 16,
        kLevelTag = 17,
        kLevelPercentTag = 18,
        kLevelGaugeTag = 20,
        kWeekRemainTag = 21,
        kGiftPointTag = 23,
        kGiftBoxTag = 25,
        kFirstHeartIconTag = 26,  // 26..30
        // on the lower panel (the invitation button sits on the layer)
        kInvitationButtonTag = 1,
        kMyRoomTag = 31,
        kSettingButtonTag = 32,
        kMessageButtonTag = 33,
        // the upper panel and the lower panel themselves
        kUpperPanelTag = 70,
        kLowerPanelTag = 71,
    };
    enum AlertTag {
        kSendHeartAlert = 37,
        kUserInfoAlert = 38,
        kFriendsAlert = 39,
        kSendFailedAlert = 40,
        kUseHeartAlert = 41,
        kPublicDataAlert = 42,
        kGiftMoneyAlert = 43,
        kUpdateUserAlert = 44,
        kGameInfoAlert = 45,
        kNoHeartAlert = 46,
        kTooEarlyAlert = 47,
        kCannotSendAlert = 48,
        kQuitAlert = 49,
    };
    static constexpr int kGiftPointsPerBox = 150;
    static constexpr int kGiftPointsPerHeartSent = 3;
    static constexpr int kStatusMessageLength = 10;
    // After the ranking week ended, the game info is asked for at most this often.
    static constexpr double kGameInfoRetrySeconds = 60;
    static constexpr const char* kConnectionBoard = "check_server_connection_board.png";

    static RefPtr<Scene> scene();
    static RefPtr<IntroLayer> create();

    void onEnter() override;
    void onExit() override;
    void keyBackClicked() override;
    // Opens the friend code panel (a public server only: the player has a code).
    void openFriendCode();

    // ---- state
    bool isActive() const;
    void menuLayerSetActive(bool active);
    // Active again unless a popup (veil, panels, a shop, an alert) is still open.
    void setActiveWithCheckAlert();
    GameFriends::LeaderBoardFriend* friendInfo(int index) const;
    static const std::string& myId();
    TableView* table() const;
    FriendTableDataSource* dataSource() const { return dataSource_.get(); }
    Node* upperPanel() const { return upper_; }
    Node* lowerPanel() const { return lower_; }

    // ---- FriendTableDataSourceDelegate
    void heartButtonAction(FriendTableDataSource* dataSource, int index) override;
    void cellButtonAction(FriendTableDataSource* dataSource, int index, Sprite* infoBoard) override;
    void reloadTable() override;

    // ---- buttons
    void buttonAction(Ref* sender);
    void buttonRealAction(Ref* sender);
    // The message box and the invitation panel tell home when they close; the record is reloaded.
    void MessageBoxLayerFinishAction(MessageBoxLayer* layer) override;
    void invitationFinishAction(InvitationLayer* layer) override;
    void purchaseMoneyAction(Ref* sender);
    // The money shop over the screen, tagged as the button that opened it (2 and 10: hearts,
    // 9: diamonds, else honey); a purchase under tag 2 retries the start once the hearts arrived.
    void openMoneyShop(int tag);
    void moneyShopLayerExit(MoneyShopLayer* shop) override;
    void moneyShopLayerSelect(MoneyShopLayer* shop, int tag) override;
    void giftPointBoxAction(Ref* sender);
    void giftBoxAction(Ref* sender);
    // The chosen box of the gift board opens with the prize of the draw (0..99).
    void openGiftBox(MenuItem* chosen, int draw);
    void giftBoxXAction(Ref* sender);
    void friendInfoExitAction(Ref* sender);
    void alertButtonAction(AlertLayer* alert, int button) override;
    // ---- SetupLayerDelegate: closed; logged out or withdrawn (back to the login screen)
    void setupLayerExit(SetupLayer* layer) override;
    void setupLayerLogout(SetupLayer* layer) override;

    // ---- service steps
    void getUserInfo(int tag);
    void getGameFriendList();
    void getGameInfo();
    void useHeart();
    void onUseHeartComplete();
    void onUseHeartErrorComplete(const std::string& status, const std::string& message);
    void sendHeart(int index);
    void onSendGameMessageComplete(int tag);
    void onSendGameMessageErrorComplete(const std::string& status, const std::string& message, int tag);
    void updateGiftMoney();
    void updateStatusMessage();
    void updateUser(int heart);

    // ---- labels and the timer
    void updateTimer(float dt);
    void updateHeartMoneyLabel();
    void updateWeekRemainLabel();
    void updateAllLabel();
    void menuDown();
    void menuUp(MenuItem* item);

    // ---- the status message
    void showStatusEditor();
    EditBox* statusEditBox() const;
    void editBoxEditingDidBegin(EditBox* editBox) override;
    void editBoxEditingDidEnd(EditBox* editBox) override;
    void editBoxTextChanged(EditBox* editBox, const std::string& text) override;
    void editBoxReturn(EditBox* editBox) override;

    // The gift drawn for a number 0..99, and what it pays.
    struct GiftPrize {
        const char* picture;
        const char* money;  // "gold", "dia", or null for hearts
        int amount;
    };
    static GiftPrize giftPrizeFor(int draw);

private:
    void makeScreen();
    // A node scaled by the screen scale for design-frame children, at its starting place.
    Node* addPanel(int tag, Point start);
    void makeUpperPanel();
    void makeLowerPanel();
    void makeGiftPointBox();
    void makeDecorations();
    void addMoneyLabel(int tag, Point position, float size, Color3B color, Color3B shadow);
    void setMoneyLabel(int tag, const std::string& text);
    void showAlert(const char* board, int type, int tag, int value = 0);
    void openSettings();
    void addVeil(const std::string& picture);
    void pushGame();
    void startEffect(Node* flyingHeart);
    void startAction();
    void giftBoxEndAnimaion(Node* board, Point at);
    void closeStatusEditor();
    // The start button's item.
    MenuItem* startItem() const;

    RefPtr<FriendTableDataSource> dataSource_;
    Node* upper_ = nullptr;  // children of the layer
    Node* lower_ = nullptr;
    Sprite* giftBoxSprite_ = nullptr;  // the gift point box's animated picture (owned by its item)
    Point upperHome_, upperAway_, lowerHome_, lowerAway_;
    bool gameInfoInFlight_ = false;
    double lastGameInfoRequest_ = -1e18;
    CallbackGuard guard_{this};
};
