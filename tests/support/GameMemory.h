#pragma once

#include "app/GameApplication.h"
#include "bridge/GameFriends.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "host/HostAnswerRouter.h"
#include "profile/ContentTables.h"

// What the running game keeps in memory, for tests that run the whole program: forget() ends it
// as the program's end does (its scenes, its host, its transfers, the records, the content and
// the application's state), so the next test or the next start begins from nothing.
class GameMemory {
public:
    static void forget() {
        Director::getInstance().reset();
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        HttpClient::getInstance().cancelAll();
        KakaoNativeExtension::getInstance().reset();
        KakaoResponseHandler::getInstance().reset();
        GameFriends::getInstance().clear();
        GameUserInfo::getInstance().reset();
        HostAnswerRouter::setMainThreadPoster({});
        ContentTables::setConfig(nullptr);
        GameApplication::reset();
    }
};
