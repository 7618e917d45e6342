/*
 * Asks the invitation server for the player's invitation count or adds to it, in JSON posts. Both
 * requests leave through post, which signs and tags them, and both answers arrive in
 * onHttpRequestCompleted, which sets the results before notify_ picks the delegate method by the
 * tag. An answer that finds no notify_ is still read but reported to nobody, so the delegate is
 * set before a request. Additions also carry a request key, which lets an unsettled one go out
 * again as the same request.
 */
#include "social/InviteLoader.h"

#include "app/GameApplication.h"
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

bool isTrue(const std::string& text) { return !text.empty() && text != "0" && text != "false"; }

// The user id goes into the body as a bare number; anything else would not be JSON.
std::string userIdNumber() {
    // Eighteen digits is the greatest length at which any number still fits a signed 64-bit
    // integer. An empty, longer or non-numeric id is sent as 0.
    const std::string& id = JxCommonUtil::getUserIdCStr();
    bool numeric = !id.empty() && id.size() <= 18 && id.find_first_not_of("0123456789") == std::string::npos;
    return numeric ? id : "0";
}

} // namespace

RefPtr<InviteLoader> InviteLoader::create() { return makeRef<InviteLoader>(); }

std::string InviteLoader::baseUrl() {
    std::string configured = UserDefault::getInstance().getStringForKey("invite_server_url");
    if (!configured.empty()) return configured;
    return GameApplication::getInstance().assetServerRoot + kInvitePath;
}

void InviteLoader::setDelegate(InviteLoaderDelegate* delegate, const CallbackGuard& guard) {
    notify_ = guard.wrap([this, delegate](const std::string& tag) {
        if (tag == kCountTag) delegate->resInviteCount(this);
        else delegate->completionAddInvite(this);
    });
}

void InviteLoader::reqInviteCount() { post("reqInviteCount.php", "{\"KakaoId\":" + userIdNumber() + "}", kCountTag); }

void InviteLoader::addInviteCount(int n) {
    int kept = unsettledAddition();
    // With 3 unsettled and n = 5, 3 goes out now and added() leaves the caller 2 to send; with
    // nothing unsettled, n goes out whole.
    added_ = kept > 0 && kept <= n ? kept : n;
    if (added_ < n) Log::info("invitations: the unsettled addition of %d goes again first", added_);
    std::string body = additionBody(added_);
    post("addInviteCount.php", body, kAddTag, RequestKeys::keyFor(kAddAction, body));
}

// unsettledAddition compares this text character by character with the stored request, so both
// have to be built here.
std::string InviteLoader::additionBody(int n) {
    return "{\"KakaoId\":" + userIdNumber() + ",\"AddValue\":" + std::to_string(n) + "}";
}

int InviteLoader::unsettledAddition() {
    std::string request = RequestKeys::unsettled(kAddAction);
    RefPtr<Dictionary> kept = request.empty() ? nullptr : JsonDictionaryConverter::dictionaryFromJson(request);
    int n = kept ? kept->intForKey("AddValue") : 0;
    // Another player's addition is no resend of ours.
    return n > 0 && additionBody(n) == request ? n : 0;
}

void InviteLoader::post(const char* path, const std::string& body, const char* tag, const std::string& requestKey) {
    auto request = HttpRequest::create(HttpRequest::Type::Post, baseUrl() + path);
    request->setRequestData(body);
    SessionAuthorization::sign(*request, requestKey);
    request->setTag(tag);
    request->setAllowsFileAddresses(false);
    request->setResponseCallback([self = RefPtr<InviteLoader>(this)](const HttpResponse& response) {
        self->onHttpRequestCompleted(response);
    });
    HttpClient::getInstance().send(request);
}

void InviteLoader::onHttpRequestCompleted(const HttpResponse& response) {
    success_ = false;
    if (response.tag() == kAddTag) RequestKeys::answered(kAddAction, response);
    // Cleared first, so that a failed request does not leave the count of an earlier answer
    // behind.
    count_ = -1;
    RefPtr<Dictionary> answer = response.isSucceed() ? JsonDictionaryConverter::dictionaryFromJson(response.text())
                                                     : nullptr;
    if (!answer || !isTrue(answer->textForKey("success"))) {
        Log::info("response failed");
        Log::info("invitation server: %s failed (%s)", response.tag().c_str(),
                  response.isSucceed() ? "not a successful answer" : response.error.c_str());
    } else {
        // Looked at as text first, because a missing count has to stay -1 while a stated 0 is a
        // real count. A negative number is raised to 0 and so cannot be taken for the -1.
        std::string count = answer->textForKey("count");
        if (!count.empty()) count_ = std::max(0, answer->intForKey("count"));
        // A count request that names no count has not told us the count.
        success_ = response.tag() == kAddTag || count_ >= 0;
    }
    if (notify_) notify_(response.tag());
}
