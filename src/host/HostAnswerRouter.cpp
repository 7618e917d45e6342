#include "host/HostAnswerRouter.h"

#include "bridge/BridgeLogText.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/platform/Log.h"

namespace {

HostAnswerRouter::Poster& poster() {
    static HostAnswerRouter::Poster instance;
    return instance;
}

} // namespace

void HostAnswerRouter::setMainThreadPoster(Poster newPoster) { poster() = std::move(newPoster); }

void HostAnswerRouter::deliver(const std::string& target, const std::string& text) {
    Log::info("sendMessageBridge target: %s", target.c_str());
    Log::info("sendMessageBridge : %s", BridgeLogText::forLog(text).c_str());
    Task task = [success = target == kSuccessTarget, text] {
        KakaoResponseHandler& handler = KakaoResponseHandler::getInstance();
        if (success) handler.onSuccessComplete(text);
        else handler.onErrorComplete(text);
    };
    if (poster()) poster()(std::move(task));
    else task();
}
