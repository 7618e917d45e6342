#pragma once

#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "social/SetupLayerDelegate.h"
#include "ui/AlertLayerDelegate.h"

class MenuItem;
class MenuItemSprite;

// The settings panel over home: switches for effects, music, push and friends' game messages;
// the event notice, the community page and the customer mail form (in the host's web view), the
// tutorial, logout and withdrawal. Withdrawal runs three steps (the player's event messages on
// the message server, DeleteUser, Unregister), each once and each started by the one before;
// an answer for a step that is no longer running is ignored.
class SetupLayer : public Layer, public AlertLayerDelegate {
public:
    enum Tag { kVeilTag = 1, kBoardTag = 2, kSwitchMenuTag = 3, kUserIdTag = 4, kFriendCodeTag = 5, kBackTag = 106, kNoticesTag = 107 };
    enum SwitchTag { kEffectsSwitch = 1, kMusicSwitch = 2, kPushSwitch = 3, kMessageSwitch = 4 };
    enum ButtonTag { kEventButton = 100, kCommunityButton = 101, kMailButton = 102, kTutorialButton = 103,
                     kLogoutButton = 104, kWithdrawalButton = 105 };
    enum AlertTag { kMessageOffAlert = 4, kMessageFailedAlert = 5, kLogoutFailedAlert = 6, kWithdrawalAlert = 7,
                    kDeleteUserFailedAlert = 8, kUnregisterFailedAlert = 9, kNoEventAlert = 12,
                    kDeleteMessagesFailedAlert = 13 };
    enum class Withdrawal { None, DeletingMessages, DeletingUser, Unregistering, Done };
    static constexpr const char* kConnectionBoard = "check_server_connection_board.png";

    static RefPtr<SetupLayer> create();

    void setDelegate(SetupLayerDelegate* delegate) { delegate_ = delegate; }
    void keyBackClicked() override;

    void soundToggle(Ref* sender);
    void buttonAction(Ref* sender);
    void backButtonAction(Ref* sender);
    void alertButtonAction(AlertLayer* alert, int button) override;
    void toggleMessageBlock();
    void logout();
    void deleteEventMessage();
    void deleteUserInfo();
    void unregister();

    // The mail form's address as the web view takes it: a JSON text whose user id and device
    // parts are percent-encoded.
    static std::string mailFormAddress(const std::string& base, const std::string& userId, float version,
                                       const std::string& device);
    // The settings: the community page and the maker's web site (user defaults "community_url"
    // and "web_site_url", else below the maker's server root).
    static std::string communityUrl();
    static std::string webSiteUrl();

    Withdrawal withdrawal() const { return withdrawal_; }
    MenuItem* switchItem(int tag) const;
    // Whether the game-message switch shows "on".
    bool messageSwitchShowsOn() const;

private:
    void makeScreen();
    void addSwitches(Node* board);
    void addButtons(Node* board);
    void redrawMessageSwitch();
    void showAlert(const char* board, int type, int tag);
    void openWebView(const std::string& quotedAddress);
    void showEvents();
    void finishLogout();
    // A withdrawal answer counts only for the step that is running, and only once.
    bool takeStep(Withdrawal step);

    SetupLayerDelegate* delegate_ = nullptr;
    MenuItemSprite* messageItem_ = nullptr;  // child of the switch menu
    Node* board_ = nullptr;
    Withdrawal withdrawal_ = Withdrawal::None;
    CallbackGuard guard_{this};
};
