#pragma once

#include <memory>

#include "app/AssetsDownload.h"
#include "app/AssetsDownloadDelegate.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "ui/AlertLayerDelegate.h"

class Common;

// The splash screen, the root of the scene stack: the messenger's splash, then the maker's
// logo, while the asset update runs; it shows the download's progress when the logo is over
// before the content is ready, and pushes the login screen once it is. A download error, or more
// than 10 seconds without progress, shows the connection alert, whose button starts the update
// over.
class LogoLayer : public Layer, public AssetsDownloadDelegate, public AlertLayerDelegate {
public:
    enum Tag {
        kSplashTag = 0,
        kLogoTag = 1,
        kBackgroundTag = 2,
        kGaugeTag = 3,
        kGaugeCapTag = 4,
        kAlertTag = 5,
        kDownloadingTitleTag = 6,
        kIndicatorTag = 7,
    };
    static constexpr float kLogoDelay = 3;
    static constexpr float kLogoSeconds = 1;
    static constexpr float kCheckInterval = 0.1f;
    // Checks without progress before the update counts as stalled (10 seconds).
    static constexpr int kSilenceLimit = 100;
    static constexpr const char* kConnectionBoard = "check_server_connection_board.png";

    static RefPtr<Scene> scene();
    static RefPtr<LogoLayer> create();
    LogoLayer();
    ~LogoLayer() override;

    void onEnter() override;
    void onExit() override;

    // ---- AssetsDownloadDelegate
    void onError(int errorCode) override;
    void onProgress(int percent) override;
    void onSuccess() override;
    // ---- AlertLayerDelegate: the connection alert's button starts the update over.
    void alertButtonAction(AlertLayer* alert, int button) override;

    bool isDone() const { return done_; }
    AssetsDownload* downloader() const { return downloader_.get(); }

private:
    void makeScreen();
    void makeLoginPictures();
    void startDownload();
    void logoSequence(float);
    void finishSplash();
    void checkDownLoadFinish(float);
    void goLogin();
    void showConnectionAlert();
    void showWaiting();
    void deleteDownloader();
    Common& common() const;

    std::unique_ptr<AssetsDownload> downloader_;
    bool done_ = false;
    int silenceCounter_ = 0;
};
