#pragma once

#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "ui/AlertLayerDelegate.h"

class Common;
class MenuItemToggle;

// The login screen. It asks the game service whether the player is authorised: an authorised
// player goes straight on to the loading screen, anyone else (and anyone whose question failed)
// gets the login menu: the terms check box, the terms button, the login button and the guest
// button, which starts a guest game (a mini play) without the service.
class MainScene : public Layer, public AlertLayerDelegate {
public:
    enum Tag {
        kBackgroundTag = 1,
        kTermsToggleTag = 3,
        kTermsButtonTag = 4,
        kAgreeWordsTag = 5,
        kLoginButtonTag = 6,
        kGuestButtonTag = 7,
        kGuestAlertTag = 8,
        kPolicyAlertTag = 9,
    };
    static constexpr const char* kPolicyBoard = "check_game_policy_board.png";
    static constexpr const char* kGuestBoard = "guest_login_notice_board.png";

    static RefPtr<Scene> scene();
    static RefPtr<MainScene> create();

    void onEnter() override;

    // ---- actions
    void loginAction(Ref* sender);
    void guestAction(Ref* sender);
    void agreeReadAction(Ref* sender);
    void miniPlay();
    void doAuth();
    void showLoginMenu();
    void hideLoginMenu();
    void alertButtonAction(AlertLayer* alert, int button) override;

    // ---- service answers
    void onAuthComplete(bool authorized);
    void onAuthErrorComplete(const std::string& status, const std::string& message);
    void onLoginComplete();
    void onLoginErrorComplete(const std::string& status, const std::string& message);

    bool hasMovedOn() const { return movedOn_; }
    bool isTermsChecked() const;
    // The login button's picture and scale for a window so many pixels wide.
    struct LoginButton {
        const char* picture;
        float scale;
    };
    static LoginButton loginButtonFor(float windowWidth);

private:
    void makeScreen();
    void pushLoadingScene();
    void showAlert(const char* board, int type, int tag);
    Common& common() const;

    MenuItemToggle* termsToggle_ = nullptr;  // owned by its menu (tag 3)
    bool movedOn_ = false;
    CallbackGuard guard_{this};
};
