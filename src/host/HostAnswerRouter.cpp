/*
 * Turns a host's answer or device token into a task that owns copies of its texts, so it can run
 * after the host's call has returned and on another thread. post() gives the task to the installed
 * poster or, without one, runs it before returning. The poster and the receiver live in statics
 * without a lock, so install them before another thread may deliver.
 */
#include "host/HostAnswerRouter.h"

#include "bridge/BridgeLogText.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/platform/Log.h"

namespace {

HostAnswerRouter::Poster& poster() {
    static HostAnswerRouter::Poster instance;
    return instance;
}

HostAnswerRouter::TokenReceiver& tokenReceiver() {
    static HostAnswerRouter::TokenReceiver instance;
    return instance;
}

void post(HostAnswerRouter::Task task) {
    if (poster()) poster()(std::move(task));
    else task();
}

} // namespace

void HostAnswerRouter::setMainThreadPoster(Poster newPoster) { poster() = std::move(newPoster); }

void HostAnswerRouter::setDeviceTokenReceiver(TokenReceiver receiver) { tokenReceiver() = std::move(receiver); }

void HostAnswerRouter::deliverDeviceToken(const std::string& token) {
    Log::debug("device token from the host: %s", BridgeLogText::tokenForLog(token));
    // The receiver is looked up when the task runs, so one installed after posting still gets the
    // token.
    post([token] {
        if (tokenReceiver()) tokenReceiver()(token);
        else Log::warning("a device token arrived before the application could take it; dropped");
    });
}

void HostAnswerRouter::deliver(const std::string& target, const std::string& text) {
    if (Log::enabled(LogLevel::Debug)) {
        Log::debug("sendMessageBridge target: %s", target.c_str());
        Log::debug("sendMessageBridge : %s", BridgeLogText::forLog(text).c_str());
    }
    Task task = [success = target == kSuccessTarget, text] {
        KakaoResponseHandler& handler = KakaoResponseHandler::getInstance();
        if (success) handler.onSuccessComplete(text);
        else handler.onErrorComplete(text);
    };
    post(std::move(task));
}
