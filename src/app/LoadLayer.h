#pragma once

#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "social/EventMessageLoaderDelegate.h"
#include "ui/AlertLayerDelegate.h"

class ActivityIndicaterLayer;
class Array;
class HttpResponse;

// The screen between login and home. It loads in a fixed chain what home needs from the game
// service (the game's settings, the player's record with the profile, then friends and, side by
// side, the message server's events), hands the push device token to the user-info server, stops
// the game on a required update or a maintenance notice, and then pushes the home screen. Every
// failed step shows the connection board, whose confirm repeats that step only.
class LoadLayer : public Layer, public AlertLayerDelegate, public EventMessageLoaderDelegate {
public:
    // Progress bits: the screen moves on when all are set.
    enum Progress { kEventsDone = 1, kFriendsLoaded = 2, kEventMessagesLoaded = 4, kAllDone = 7 };
    enum Tag {
        kLockTag = 4,
        kIndicatorTag = 5,
        kNoticeTag = 20,    // the event notices (EventNoticeLayer)
        kLastWeekTag = 21,  // last week's ranking (LastWeekRankingLayer)
        kGameInfoAlert = 1,
        kUserInfoAlert = 2,
        kFriendsAlert = 3,
        kHomeAlert = 13,
        kNewVersionAlert = 16,
        kMaintenanceAlert = 17,
    };
    static constexpr const char* kConnectionBoard = "check_server_connection_board.png";
    static constexpr const char* kBlockBoard = "empty_board.png";
    static constexpr const char* kNewVersionText = "새 version이 있습니다";
    static constexpr const char* kMaintenanceText = "서버 정검중입니다\n잠시후에 접속해주세요";
    static constexpr const char* kDeviceTokenPath = "user_info/device_token.php";
    static constexpr float kRetryDelay = 1.0f;

    static RefPtr<Scene> scene();
    static RefPtr<LoadLayer> create();

    void onEnter() override;
    void onExit() override;

    // ---- the chain
    void getGameInfo();
    void getUserInfo();
    void getFriends();
    void getEventMessage();
    void sendDeviceToken();
    void checkEvent();
    void checkLastWeek();
    void goMainMenu();

    // The user-info server's root (the user default "user_info_server_url", else the maker's
    // server root) and the store page opened on a required update ("store_page_url").
    static std::string userInfoServerRoot();
    static std::string storePageUrl();

    void alertButtonAction(AlertLayer* alert, int button) override;
    void completionHandler(EventMessageLoader* loader) override;

    int progress() const { return progress_; }
    bool isRankingReward() const { return rankingReward_; }

private:
    void makeScreen();
    void showConnectionAlert(int tag);
    void showBlockAlert(const char* text, int tag);
    // The event notices over the screen (once; not while the friends step's alert stands).
    void openNotices(const Array* events);
    void finishStep(int bit);
    // LoadGameInfo again a second later (after a version or maintenance block).
    void retryGameInfoLater();
    void onDeviceTokenSent(const HttpResponse& response);

    int progress_ = 0;
    bool rankingReward_ = false;
    bool wentHome_ = false;
    CallbackGuard guard_{this};
};
