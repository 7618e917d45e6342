/*
 * Posts JSON requests to the message server and carries the answers into the lists JxCommonUtil
 * holds. startDownload and startDelete both go out through post and come back to
 * onHttpRequestCompleted, which tells them apart by their tag; a refused deletion skips the
 * network but still ends in tellDelegate. Call setDelegate before starting, or nobody hears of the
 * outcome. Use one loader per request: messageId_ is read again when the answer arrives, and
 * success_ is not cleared once set.
 */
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
#include "social/RequestKeys.h"
#include "social/SessionAuthorization.h"

namespace {

// A JSON true arrives as "1", false as "0"; a text may say "false".
bool isTrue(const std::string& text) { return !text.empty() && text != "0" && text != "false"; }

// The accepted text goes unquoted into a request body as a JSON number. Eighteen digits fit a
// signed 64-bit integer; "1234" passes, while "", "-5" and "12a" do not.
bool isDecimal(const std::string& text) {
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

// An empty array counts as a missing one, so an answer without entries leaves the current list in
// place instead of emptying it.
const Array* nonEmptyArray(const Dictionary& answer, const char* key) {
    const Array* array = answer.arrayForKey(key);
    return array && !array->empty() ? array : nullptr;
}

} // namespace

RefPtr<EventMessageLoader> EventMessageLoader::create() { return makeRef<EventMessageLoader>(); }

std::string EventMessageLoader::baseUrl() {
    // A configured address is used as it stands and post appends the file name directly, so it
    // must end with a slash.
    std::string configured = UserDefault::getInstance().getStringForKey("message_server_url");
    if (!configured.empty()) return configured;
    return GameApplication::getInstance().assetServerRoot + kMessagePath;
}

void EventMessageLoader::setDelegate(EventMessageLoaderDelegate* delegate, const CallbackGuard& guard) {
    delegate_ = delegate;
    // The raw pointer is deliberate: notify_ is a member, so a RefPtr captured here would make the
    // loader hold itself.
    notify_ = guard.wrap([this] {
        if (delegate_) delegate_->completionHandler(this);
    });
}

void EventMessageLoader::startDownload() {
    // The user id is written as a bare number; anything else would not be JSON.
    const std::string& userId = JxCommonUtil::getUserIdCStr();
    // Answering it flags the week's ranking reward: a lost answer sent again (by this loader or
    // a later one, after a restart too) keeps its first key, so the server answers it as the first.
    std::string body = "{\"KakaoId\":" + (isDecimal(userId) ? userId : std::string("0")) + "}";
    // The key is asked for with the very body that is posted, so build the body completely before
    // this call.
    requestKey_ = RequestKeys::keyFor(kDownloadAction, body);
    post("reqMessage.php", body, kDownloadTag, requestKey_);
}

void EventMessageLoader::startDelete(const std::string& messageId, const std::string& requestKey) {
    messageId_ = messageId;
    // Cleared first, so a refused deletion does not show the key of an earlier request.
    requestKey_.clear();
    const std::string& userId = JxCommonUtil::getUserIdCStr();
    if (!isDecimal(messageId) || !isDecimal(userId)) {
        Log::warning("message server: gift id \"%s\" cannot be deleted", messageId.c_str());
        deleted_ = nullptr;
        // The delegate is called before startDelete returns, so the caller must be ready for it by
        // then.
        tellDelegate();
        return;
    }
    std::string body = "{\"KakaoId\":" + userId + ",\"MessageId\":" + messageId + "}";
    // deleteAction reads messageId_, which is why that is set above: id 42 gives "deleteMessage
    // 42". The answer is reported to RequestKeys under the same name.
    requestKey_ = requestKey.empty() ? RequestKeys::keyFor(deleteAction(), body) : requestKey;
    post("deleteMessage.php", body, kDeleteTag, requestKey_);
}

std::string EventMessageLoader::deleteAction() const { return std::string("deleteMessage ") + messageId_; }

void EventMessageLoader::post(const char* path, const std::string& body, const char* tag,
                              const std::string& requestKey) {
    auto request = HttpRequest::create(HttpRequest::Type::Post, baseUrl() + path);
    request->setRequestData(body);
    SessionAuthorization::sign(*request, requestKey);
    request->setTag(tag);
    request->setAllowsFileAddresses(false);
    // The answer holds the loader, so it lives until then.
    request->setResponseCallback([self = RefPtr<EventMessageLoader>(this)](const HttpResponse& response) {
        self->onHttpRequestCompleted(response);
    });
    HttpClient::getInstance().send(request);
}

void EventMessageLoader::takeDeletedMessage() {
    Array* events = JxCommonUtil::getEventMessages();
    for (std::size_t i = 0; i < events->count(); ++i) {
        Dictionary* event = JxCommonUtil::getEventMessage(static_cast<int>(i));
        if (!event || event->textForKey("MessageId") != messageId_) continue;
        deleted_ = event;  // kept alive here once the list lets go of it
        JxCommonUtil::deleteEventMessage(static_cast<int>(i));
        return;
    }
    // success_ is already true here while deleted_ stays null, so success alone does not mean
    // there is a gift to hand out.
    Log::info("message server: gift %s was deleted but is no longer in the list", messageId_.c_str());
}

void EventMessageLoader::onHttpRequestCompleted(const HttpResponse& response) {
    deleted_ = nullptr;
    // RequestKeys gets the response before any check below, so it hears of failed answers too.
    if (response.tag() == kDeleteTag) RequestKeys::answered(deleteAction(), response);
    if (response.tag() == kDownloadTag) RequestKeys::answered(kDownloadAction, response);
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
        // An answer without this field leaves the flag as it was.
        if (!reward.empty()) rankingReward_ = isTrue(reward);
        if (const Array* messages = nonEmptyArray(*answer, "messages")) JxCommonUtil::setEventMessage(messages);
        if (const Array* events = nonEmptyArray(*answer, "event")) JxCommonUtil::setActionEvent(events);
    } else if (response.tag() == kDeleteTag) {
        takeDeletedMessage();
    }
    tellDelegate();
}

void EventMessageLoader::tellDelegate() {
    if (notify_) notify_();
}
