#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LogoLayer.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "host/HostAnswerRouter.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "main/GameServiceConnection.h"
#include "main/Program.h"
#include "profile/ContentTables.h"
#include "support/EngineHarness.h"
#include "ui/Common.h"

// The program's start inside a test, as zumblo makes it: the game service and its HTTP server in
// this process on the data directory, the build's resources (the test program stands beside
// them), the splash as the root scene. Everything is put back when it goes.
class LocalGameStart {
public:
    LocalGameStart(EngineHarness& harness, const std::string& dataDirectory)
        : harness_(harness), savedWritable_(FileUtils::getInstance().getWritablePath()),
          savedSearchPaths_(FileUtils::getInstance().searchPaths()) {
        FileUtils::getInstance().setWritablePath(dataDirectory);
        FileUtils::getInstance().setSearchPaths({});
        for (const std::string& path : Program::resourceDirectories(std::filesystem::current_path().string()))
            FileUtils::getInstance().addSearchPath(path);
        GameApplication::reset();
        Common::resetShared(harness_.director().getWinSize());
        connection_ = GameServiceConnection::open({"", "", dataDirectory});
    }
    ~LocalGameStart() {
        harness_.director().reset();
        connection_.reset();
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        KakaoNativeExtension::getInstance().reset();
        HostAnswerRouter::setMainThreadPoster({});
        ContentTables::setConfig(nullptr);
        GameApplication::reset();
        FileUtils::getInstance().setSearchPaths(savedSearchPaths_);
        FileUtils::getInstance().setWritablePath(savedWritable_);
    }
    LocalGameStart(const LocalGameStart&) = delete;
    LocalGameStart& operator=(const LocalGameStart&) = delete;

    static bool assetTreeBuilt() { return FileUtils::isFileExist("assets/assets/ver1.5/assets.zip"); }

    bool launch() {
        GameApplication& app = GameApplication::getInstance();
        app.setHostTransport(connection_->transport());
        app.assetServerRoot = connection_->baseUrl();
        app.setRootSceneFactory([] { return LogoLayer::scene(); });
        return harness_.backend().launch(app);
    }
    // The running scene's first layer, when it is a T.
    template <class T>
    T* runningLayer() const {
        Scene* scene = harness_.director().getRunningScene();
        return scene && !scene->getChildren().empty() ? dynamic_cast<T*>(scene->getChildren().front().get()) : nullptr;
    }

private:
    EngineHarness& harness_;
    std::unique_ptr<GameServiceConnection> connection_;
    std::string savedWritable_;
    std::vector<std::string> savedSearchPaths_;
};
