#include "social/EventMessageLoader.h"

#include "app/GameApplication.h"
#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "profile/JxCommonUtil.h"

namespace {

// A JSON true arrives as "1", false as "0"; a text may say "false".
bool isTrue(const std::string& text) { return !text.empty() && text != "0" && text != "false"; }

const Array* nonEmptyArray(const Dictionary& answer, const char* key) {
    const Array* array = answer.arrayForKey(key);
    return array && !array->empty() ? array : nullptr;
}

} // namespace

RefPtr<EventMessageLoader> EventMessageLoader::create() { return makeRef<EventMessageLoader>(); }

std::string EventMessageLoader::baseUrl() {
    std::string configured = UserDefault::getInstance().getStringForKey("message_server_url");
    if (!configured.empty()) return configured;
    return GameApplication::getInstance().assetServerRoot + kMessagePath;
}

void EventMessageLoader::setDelegate(EventMessageLoaderDelegate* delegate, const CallbackGuard& guard) {
    delegate_ = delegate;
    notify_ = guard.wrap([this] {
        if (delegate_) delegate_->completionHandler(this);
    });
}

void EventMessageLoader::startDownload() {
    // The user id is written as a bare number; anything else would not be JSON.
    const std::string& userId = JxCommonUtil::getUserIdCStr();
    bool numeric = !userId.empty() && userId.find_first_not_of("0123456789") == std::string::npos;
    auto request = HttpRequest::create(HttpRequest::Type::Post, baseUrl() + "reqMessage.php");
    request->setRequestData("{\"KakaoId\":" + (numeric ? userId : std::string("0")) + "}");
    request->setTag(kDownloadTag);
    request->setAllowsFileAddresses(false);
    // The answer holds the loader, so it lives until then.
    request->setResponseCallback([self = RefPtr<EventMessageLoader>(this)](const HttpResponse& response) {
        self->onHttpRequestCompleted(response);
    });
    HttpClient::getInstance().send(request);
}

void EventMessageLoader::onHttpRequestCompleted(const HttpResponse& response) {
    if (!response.isSucceed()) {
        Log::info("response failed");
        Log::info("error buffer: %s", response.error.c_str());
        tellDelegate();
        return;
    }
    RefPtr<Dictionary> answer = JsonDictionaryConverter::dictionaryFromJson(response.text());
    if (!answer) {
        Log::warning("message server: the answer to %s is not a JSON object", response.tag().c_str());
        tellDelegate();
        return;
    }
    if (!isTrue(answer->textForKey("success"))) {
        tellDelegate();
        return;
    }
    success_ = true;
    if (response.tag() == kDownloadTag) {
        std::string reward = answer->textForKey("rankingReward");
        if (!reward.empty()) rankingReward_ = isTrue(reward);
        if (const Array* messages = nonEmptyArray(*answer, "messages")) JxCommonUtil::setEventMessage(messages);
        if (const Array* events = nonEmptyArray(*answer, "event")) JxCommonUtil::setActionEvent(events);
    }
    tellDelegate();
}

void EventMessageLoader::tellDelegate() {
    if (notify_) notify_();
}
