/*
 * Builds each request to the host as JSON text by joining strings, with no JSON writer involved. A
 * request method hands its callbacks to KakaoResponseHandler under the action name, then passes
 * the text to runAction, which gives it to the transport; the answer comes in through the response
 * handler and is matched by that name. The four heart-carrying requests add a step between: they
 * save their arguments in the retry fields, and a private send method builds the text from those
 * fields, so resendHeartRequest can repeat it. setTransport has to come before the first request,
 * or that request is dropped.
 */
#include "bridge/KakaoNativeExtension.h"

#include <cstdio>

#include <rapidjson/document.h>

#include "bridge/BridgeLogText.h"
#include "bridge/GameUserInfo.h"
#include "engine/core/JsonMembers.h"
#include "engine/core/JsonReader.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "host/HostTransport.h"

namespace {

// The text as the inside of a JSON string.
std::string escaped(const std::string& text) {
    // Goes byte by byte: the three characters a"b become the four a\"b, and a line break becomes a
    // backslash and an n. The surrounding quotes are left to quoted().
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: the bytes of a UTF-8 character are 0x80 or
            // above and would be negative, so without it they would count as control characters.
            // With it they are copied unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                out += code;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Turns any text into a complete JSON string value; an empty text gives a pair of quotes, which is
// still valid JSON.
std::string quoted(const std::string& text) { return "\"" + escaped(text) + "\""; }

// An address meant to arrive already quoted; anything that is not a JSON string is quoted here so
// it cannot change the request around it.
std::string quotedAddress(const std::string& address) {
    // The parse only tests the form. A text that passes is returned as it came, with its own
    // quotes and escapes, because quoting it again would make the quotes part of the address.
    rapidjson::Document document;
    if (JsonReader::parse(document, address) && document.IsString()) return address;
    Log::warning("web view address is not a quoted text; quoting it");
    return quoted(address);
}

// int arguments widen to long long here, so scores, tags and counts share one conversion. The
// result goes into the JSON without quotes.
std::string number(long long value) { return std::to_string(value); }

KakaoResponseHandler& handler() { return KakaoResponseHandler::getInstance(); }

// Read anew for every text that is built, so a resend carries the count held at that moment and
// not the one of the first attempt.
int currentHeart() { return GameUserInfo::getInstance().heart; }

// {"action":"<name>", "tag":<tag>}, the form of the requests that carry only a tag.
std::string taggedOnly(const char* name, int tag) {
    // The name is inserted without escaping, so pass only plain literals such as the action names
    // below.
    return std::string("{\"action\":\"") + name + "\", \"tag\":" + number(tag) + "}";
}

} // namespace

KakaoNativeExtension& KakaoNativeExtension::getInstance() {
    static KakaoNativeExtension instance;
    return instance;
}

// Replaces an earlier transport and shares ownership of the new one. Passing null brings back the
// state in which requests are dropped.
void KakaoNativeExtension::setTransport(std::shared_ptr<HostTransport> transport) { transport_ = std::move(transport); }

void KakaoNativeExtension::runAction(const std::string& text) {
    // A dropped request calls neither of its callbacks. They were stored before this point and
    // stay in the response handler, so a caller that waits for an answer gets none from here.
    if (!transport_) {
        Log::warning("no host to send the request to; dropped");
        return;
    }
    transport_->send(text);
}

void KakaoNativeExtension::reset() {
    // Only the saved arguments go. The stored callbacks belong to KakaoResponseHandler and are
    // dropped by its own reset.
    retryPrivateData.clear();
    retryPublicData.clear();
    retryHeart = 0;
    retryUserPrivateData.clear();
    retryUserPublicData.clear();
    retryUserHeart = 0;
}

void KakaoNativeExtension::init(KakaoCallback success, KakaoErrorCallback error) {
    // Callbacks are stored before the text is sent, here and in the methods below. An answer that
    // came in while send is still running would otherwise find no filled slot and be ignored.
    handler().setCallbacks("Init", std::move(success), std::move(error));
    UserDefault& defaults = UserDefault::getInstance();
    // These two keys are the ones storeTokens in the response handler writes when a Token answer
    // arrives, so the names must stay the same in both places.
    std::string access = defaults.getStringForKey("access_token");
    std::string refresh = defaults.getStringForKey("refresh_token");
    Log::debug("access_token : %s, refresh_token : %s", BridgeLogText::tokenForLog(access),
               BridgeLogText::tokenForLog(refresh));
    // The access token alone decides the form. Without it the request carries no token fields at
    // all, even if a refresh token is stored.
    if (access.empty()) {
        runAction("{\"action\":\"Init\"}");
        return;
    }
    runAction("{\"action\":\"Init\", \"access_token\":" + quoted(access) + ", \"refresh_token\":" + quoted(refresh) +
              "}");
}

void KakaoNativeExtension::tokenListener(KakaoCallback success, KakaoErrorCallback error) {
    // Needed even if the caller has nothing to do on a token change: the response handler ignores
    // a Token answer, and so does not save the tokens, until this slot has been filled.
    handler().setCallbacks("Token", std::move(success), std::move(error));
}

void KakaoNativeExtension::auth(KakaoAuthCallback success, KakaoErrorCallback error) {
    // Authorisation has a setter of its own because its success callback receives a yes or no,
    // while the plain ones receive nothing.
    handler().setAuthorizedCallbacks(std::move(success), std::move(error));
    runAction("{\"action\":\"Authorized\"}");
}

void KakaoNativeExtension::login(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("Login", std::move(success), std::move(error));
    runAction("{\"action\": \"Login\"}");
}

void KakaoNativeExtension::loginWebView(KakaoCallback success, KakaoErrorCallback error) {
    // Stored under "Login" although the action sent is "LoginWebview": the response handler's
    // table knows only "Login", so the answer has to carry that name. Both login methods share the
    // slot, and the later call replaces the callbacks of the earlier one.
    handler().setCallbacks("Login", std::move(success), std::move(error));
    runAction("{\"action\": \"LoginWebview\"}");
}

void KakaoNativeExtension::logout(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("Logout", std::move(success), std::move(error));
    runAction("{\"action\": \"Logout\"}");
}

void KakaoNativeExtension::localUser(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("LocalUser", std::move(success), std::move(error));
    runAction("{\"action\":\"LocalUser\"}");
}

void KakaoNativeExtension::unregister(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("Unregister", std::move(success), std::move(error));
    runAction("{\"action\": \"Unregister\"}");
    // Sent right after Unregister without waiting for its answer. The answer to this second
    // request is ignored with a log line unless deleteUserInfo was called before; in that case the
    // callbacks stored then run again.
    runAction("{\"action\": \"DeleteUser\"}");
}

void KakaoNativeExtension::deleteUserInfo(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("DeleteUser", std::move(success), std::move(error));
    runAction("{\"action\": \"DeleteUser\"}");
}

void KakaoNativeExtension::friends(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("Friends", std::move(success), std::move(error));
    runAction("{\"action\": \"Friends\"}");
}

void KakaoNativeExtension::sendMessage(KakaoCallback success, KakaoErrorCallback error, const std::string& message,
                                       const std::string& receiverId, const std::string& executeUrl) {
    handler().setCallbacks("SendMessage", std::move(success), std::move(error));
    // All three texts pass through quoted, so a message with quotes or line breaks in it stays one
    // JSON value.
    runAction("{\"action\":\"SendMessage\", \"message\":" + quoted(message) + ", \"receiverId\":" + quoted(receiverId) +
              ", \"executeUrl\":" + quoted(executeUrl) + "}");
}

void KakaoNativeExtension::sendImageMessage(KakaoCallback success, KakaoErrorCallback error,
                                            const std::string& templateId, const std::string& receiverId,
                                            const std::string& imageUrl, const std::string& executeUrl,
                                            const std::string& metaInfo) {
    handler().setCallbacks("SendImageMessage", std::move(success), std::move(error));
    // metaInfo is inserted as it is, because it must arrive as an object and not as a string. It
    // has to be valid JSON and not empty: an empty text would leave nothing after the colon and
    // break the whole request.
    runAction("{\"action\":\"SendImageMessage\", \"templateId\":" + quoted(templateId) +
              ", \"receiverId\":" + quoted(receiverId) + ", \"imageURL\":" + quoted(imageUrl) +
              ", \"executeUrl\":" + quoted(executeUrl) + ", \"metaInfo\":" + metaInfo + "}");
}

void KakaoNativeExtension::sendInviteImageMessage(KakaoCallback success, KakaoErrorCallback error,
                                                  const std::string& templateId, const std::string& receiverId,
                                                  const std::string& executeUrl, const std::string& metaInfo) {
    handler().setCallbacks("SendInviteImageMessage", std::move(success), std::move(error));
    // The same form as SendImageMessage without an image address; metaInfo is again inserted
    // unquoted.
    runAction("{\"action\":\"SendInviteImageMessage\", \"templateId\":" + quoted(templateId) +
              ", \"receiverId\":" + quoted(receiverId) + ", \"executeUrl\":" + quoted(executeUrl) +
              ", \"metaInfo\":" + metaInfo + "}");
}

void KakaoNativeExtension::postToKakaoStory(KakaoCallback success, KakaoErrorCallback error,
                                            const std::string& message, const std::string& imageUrl,
                                            const std::string& executeUrl) {
    handler().setCallbacks("PostToKakaoStory", std::move(success), std::move(error));
    runAction("{\"action\":\"PostToKakaoStory\", \"message\":" + quoted(message) + ", \"imageURL\":" + quoted(imageUrl) +
              ", \"executeUrl\":" + quoted(executeUrl) + "}");
}

void KakaoNativeExtension::loadGameInfo(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("LoadGameInfo", std::move(success), std::move(error));
    runAction("{\"action\":\"LoadGameInfo\"}");
}

void KakaoNativeExtension::useHeart(KakaoCallback success, KakaoErrorCallback error, int count) {
    handler().setCallbacks("UseHeart", std::move(success), std::move(error));
    // The count goes out as a bare number: a count of 1 gives "useHeart":1.
    runAction("{\"action\":\"UseHeart\", \"useHeart\":" + number(count) + "}");
}

void KakaoNativeExtension::updateResult(KakaoCallback success, KakaoErrorCallback error,
                                        const std::string& leaderboardKey, long long score, long long exp,
                                        const std::string& publicData, const std::string& privateData) {
    handler().setCallbacks("UpdateResult", std::move(success), std::move(error));
    // The two data texts travel differently. public_data is escaped and sent as a string, while
    // private_data is inserted as JSON, so the caller must pass a complete JSON value for it.
    runAction("{\"action\":\"UpdateResult\", \"leaderboardKey\":" + quoted(leaderboardKey) + ", \"score\":" +
              number(score) + ", \"exp\":" + number(exp) + ", \"public_data\":" + quoted(publicData) +
              ", \"private_data\":" + privateData + "}");
}

void KakaoNativeExtension::updateMultipleResults(KakaoCallback success, KakaoErrorCallback error,
                                                 const std::map<std::string, long long>& scores, long long exp,
                                                 const std::string& publicData, const std::string& privateData) {
    handler().setCallbacks("UpdateMultipleResults", std::move(success), std::move(error));
    // Collects the scores as one JSON object. Scores of 50 for "a" and 70 for "b" give
    // {"a":50,"b":70}, and an empty map gives {}.
    std::string boards = "{";
    for (const auto& [key, score] : scores) {
        // The text holds just the opening brace until the first entry is in, so a length above 1
        // means that a comma is due.
        if (boards.size() > 1) boards += ",";
        boards += quoted(key) + ":" + number(score);
    }
    boards += "}";
    // Here private_data goes through quoted and reaches the host as a string, unlike in
    // updateResult, which inserts it as JSON.
    runAction("{\"action\":\"UpdateMultipleResults\", \"multipleLeaderboards\":" + boards + ", \"exp\":" + number(exp) +
              ", \"public_data\":" + quoted(publicData) + ", \"private_data\":" + quoted(privateData) + "}");
}

void KakaoNativeExtension::loadLeaderBoard(KakaoCallback success, KakaoErrorCallback error, const std::string& key) {
    // The action is spelled with a small b, unlike the method name. Lookup in the response handler
    // is exact, so the spelling must match its table.
    handler().setCallbacks("LoadLeaderboard", std::move(success), std::move(error));
    runAction("{\"action\":\"LoadLeaderboard\", \"leaderboardKey\":" + quoted(key) + "}");
}

void KakaoNativeExtension::loadGameFriends(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("LoadGameFriends", std::move(success), std::move(error));
    runAction("{\"action\": \"LoadGameFriends\"}");
}

void KakaoNativeExtension::loadGameMessages(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("LoadGameMessages", std::move(success), std::move(error));
    runAction("{\"action\": \"LoadGameMessages\"}");
}

void KakaoNativeExtension::acceptAllGameMessages(KakaoCallback success, KakaoErrorCallback error) {
    handler().setCallbacks("AcceptAllGameMessages", std::move(success), std::move(error));
    runAction("{\"action\": \"AcceptAllGameMessages\"}");
}

void KakaoNativeExtension::blockGameMessage(KakaoCallback success, KakaoErrorCallback error, bool blocked) {
    handler().setCallbacks("BlockMessage", std::move(success), std::move(error));
    // The value is the wanted new state, sent as a quoted word: with messages blocked now, blocked
    // is true and the request says "block":"false". On success the response handler flips its own
    // flag to match.
    runAction(std::string("{\"action\":\"BlockMessage\", \"block\":\"") + (blocked ? "false" : "true") + "\"}");
}

void KakaoNativeExtension::requestFriend(KakaoCallback success, KakaoErrorCallback error, const std::string& friendCode) {
    handler().setCallbacks("RequestFriend", std::move(success), std::move(error));
    runAction("{\"action\":\"RequestFriend\", \"friend_code\":" + quoted(friendCode) + "}");
}

void KakaoNativeExtension::answerFriendRequest(KakaoCallback success, KakaoErrorCallback error,
                                               const std::string& senderId, bool accept) {
    handler().setCallbacks("AnswerFriendRequest", std::move(success), std::move(error));
    // The decision is sent as the text "true" or "false" in quotes, not as a JSON boolean.
    runAction("{\"action\":\"AnswerFriendRequest\", \"sender_id\":" + quoted(senderId) + ", \"accept\":\"" +
              (accept ? "true" : "false") + "\"}");
}

void KakaoNativeExtension::loadGameUserInfo(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int tag) {
    // Tagged requests have one slot per action, not per tag. With two calls pending, the callbacks
    // of the later one receive both answers, and the tag is what tells the answers apart.
    handler().setTaggedCallbacks("LoadGameUserInfo", std::move(success), std::move(error));
    runAction("{\"action\": \"LoadGameUserInfo\", \"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::loadHeartInfo(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int tag) {
    // The heart recovery in KakaoResponseHandler calls this method too and thereby replaces the
    // callbacks stored under LoadHeartInfo.
    handler().setTaggedCallbacks("LoadHeartInfo", std::move(success), std::move(error));
    runAction("{\"action\": \"LoadHeartInfo\", \"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::updateUser(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                      int additionalHeart, const std::string& publicData,
                                      const std::string& privateData, int tag) {
    // setHeartCallbacks, not setTaggedCallbacks: it puts the recovery for a refused heart count in
    // front of the caller's error callback.
    handler().setHeartCallbacks("UpdateUser", std::move(success), std::move(error));
    // The arguments must be saved before sendUpdateUser, which reads nothing but these fields and
    // the tag. There is one set for each action, so a second call overwrites the first and a later
    // resend sends the newer values.
    retryUserHeart = additionalHeart;
    retryUserPublicData = publicData;
    retryUserPrivateData = privateData;
    sendUpdateUser(tag);
}

void KakaoNativeExtension::updatePrivateData(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                             const std::string& privateData, int tag) {
    handler().setHeartCallbacks("UpdatePrivateData", std::move(success), std::move(error));
    // Kept apart from retryUserPrivateData, so an UpdateUser that is still waiting for its answer
    // can be resent with its own data.
    retryPrivateData = privateData;
    sendUpdatePrivateData(tag);
}

void KakaoNativeExtension::updatePublicData(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                            const std::string& publicData, int tag) {
    handler().setHeartCallbacks("UpdatePublicData", std::move(success), std::move(error));
    retryPublicData = publicData;
    sendUpdatePublicData(tag);
}

void KakaoNativeExtension::updateHeart(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                       int additionalHeart, int tag) {
    handler().setHeartCallbacks("UpdateHeart", std::move(success), std::move(error));
    retryHeart = additionalHeart;
    sendUpdateHeart(tag);
}

void KakaoNativeExtension::sendUpdateUser(int tag) {
    // additionalHeart is the change asked for and currentHeart the count the game believes it has.
    // With a change of 2 and a count of 5 the text holds "additionalHeart":2 and "currentHeart":5.
    // The private data is inserted unquoted and must be a JSON value.
    runAction("{\"action\":\"UpdateUser\", \"additionalHeart\":" + number(retryUserHeart) +
              ", \"currentHeart\":" + number(currentHeart()) + ", \"public_data\":" + quoted(retryUserPublicData) +
              ", \"private_data\":" + retryUserPrivateData + ", \"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::sendUpdatePrivateData(int tag) {
    // No hearts are added, yet the current count is sent along, so this request too can be refused
    // for a wrong count and go through the recovery.
    runAction("{\"action\":\"UpdatePrivateData\", \"additionalHeart\":0, \"currentHeart\":" + number(currentHeart()) +
              ", \"private_data\":" + retryPrivateData + ", \"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::sendUpdatePublicData(int tag) {
    // The public data is quoted at each send. The retry field keeps the unescaped text, so a
    // resend does not escape it twice.
    runAction("{\"action\":\"UpdatePublicData\", \"additionalHeart\":0, \"currentHeart\":" + number(currentHeart()) +
              ", \"public_data\":" + quoted(retryPublicData) + ", \"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::sendUpdateHeart(int tag) {
    // Only the saved change is repeated on a resend; the current count is fetched again, which is
    // what lets the second attempt succeed after a reload.
    runAction("{\"action\":\"UpdateHeart\", \"additionalHeart\":" + number(retryHeart) +
              ", \"currentHeart\":" + number(currentHeart()) + ", \"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::resendHeartRequest(const std::string& action, int tag) {
    // Goes straight to the send methods. Calling updateUser and its like instead would store
    // callbacks again and set the recovery counter back to 0, so the limit on recoveries would not
    // take hold. A new heart-carrying action needs a branch here as well as a row in the response
    // handler's table.
    if (action == "UpdateUser") sendUpdateUser(tag);
    else if (action == "UpdatePrivateData") sendUpdatePrivateData(tag);
    else if (action == "UpdatePublicData") sendUpdatePublicData(tag);
    else if (action == "UpdateHeart") sendUpdateHeart(tag);
    else Log::error("%s is not a heart-carrying request", action.c_str());
}

void KakaoNativeExtension::sendGameMessage(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                           const std::string& receiverId, const std::string& talkMessage,
                                           const std::string& gameMessage, int heart, const std::string& executeUrl,
                                           const std::string& data, int tag) {
    handler().setTaggedCallbacks("SendGameMessage", std::move(success), std::move(error));
    // The heart count is sent as text in quotes, so 1 becomes "heart":"1", while useHeart sends a
    // bare number. data is sent as a string, even if it holds JSON.
    runAction("{\"action\":\"SendGameMessage\", \"receiver_id\":" + quoted(receiverId) +
              ", \"talkMessage\":" + quoted(talkMessage) + ", \"gameMessage\":" + quoted(gameMessage) +
              ", \"heart\":\"" + number(heart) + "\", \"executeUrl\":" + quoted(executeUrl) +
              ", \"data\":" + quoted(data) + ",\"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::sendInviteGameMessage(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                                 const std::string& receiverId, const std::string& talkMessage,
                                                 const std::string& executeUrl, int tag) {
    handler().setTaggedCallbacks("SendInviteGameMessage", std::move(success), std::move(error));
    runAction("{\"action\":\"SendInviteGameMessage\", \"receiver_id\":" + quoted(receiverId) +
              ", \"talkMessage\":" + quoted(talkMessage) + ", \"executeUrl\":" + quoted(executeUrl) +
              ", \"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::acceptGameMessage(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                             const std::string& messageId, int tag) {
    handler().setTaggedCallbacks("AcceptGameMessage", std::move(success), std::move(error));
    // The message is not removed from the local list here. That happens when the success answer
    // arrives, by the message_id in its result.
    runAction("{\"action\":\"AcceptGameMessage\", \"message_id\":" + quoted(messageId) + ", \"tag\":" + number(tag) +
              "}");
}

void KakaoNativeExtension::inAppPurchaseCheckInventory(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                                       int tag) {
    handler().setTaggedCallbacks("InAppPurchaseCheckInventory", std::move(success), std::move(error));
    runAction(taggedOnly("InAppPurchaseCheckInventory", tag));
}

void KakaoNativeExtension::inAppPurchaseGetInventory(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                                     int tag) {
    handler().setTaggedCallbacks("InAppPurchaseGetInventory", std::move(success), std::move(error));
    runAction(taggedOnly("InAppPurchaseGetInventory", tag));
}

void KakaoNativeExtension::inAppPurchaseRequest(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                                int index, int tag) {
    handler().setTaggedCallbacks("InAppPurchaseRequest", std::move(success), std::move(error));
    // The item is named by its index alone, so the number must mean the same item to the caller
    // and to the host.
    runAction("{\"action\":\"InAppPurchaseRequest\", \"index\":" + number(index) + ", \"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::inAppPurchaseFinish(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int index,
                                               int tag) {
    handler().setTaggedCallbacks("InAppPurchaseFinish", std::move(success), std::move(error));
    runAction("{\"action\":\"InAppPurchaseFinish\", \"index\":" + number(index) + ", \"tag\":" + number(tag) + "}");
}

void KakaoNativeExtension::webView(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                                   const std::string& quotedUrl, int tag) {
    handler().setTaggedCallbacks("WebView", std::move(success), std::move(error));
    // The address is the one argument that is expected with its quotes already on, hence
    // quotedAddress in place of quoted.
    runAction("{\"action\":\"WebView\", \"url\":" + quotedAddress(quotedUrl) + ", \"tag\":" + number(tag) + "}");
}
