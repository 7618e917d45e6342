#pragma once

#include <map>
#include <memory>
#include <string>

#include "bridge/KakaoCallbacks.h"

class HostTransport;

// The request side of the service bridge: one method per service action. Each stores the
// caller's callbacks under its action in the response handler, then sends the action's JSON text
// to the host. Texts placed inside quotes are escaped as JSON strings.
class KakaoNativeExtension {
public:
    static KakaoNativeExtension& getInstance();

    // Without a transport requests are dropped with a log line (a game without the service).
    void setTransport(std::shared_ptr<HostTransport> transport);
    HostTransport* transport() const { return transport_.get(); }
    void runAction(const std::string& text);

    void init(KakaoCallback success, KakaoErrorCallback error);
    // Sends nothing: the host answers "Token" whenever the tokens change.
    void tokenListener(KakaoCallback success, KakaoErrorCallback error);
    void auth(KakaoAuthCallback success, KakaoErrorCallback error);
    void login(KakaoCallback success, KakaoErrorCallback error);
    void loginWebView(KakaoCallback success, KakaoErrorCallback error);
    void logout(KakaoCallback success, KakaoErrorCallback error);
    void localUser(KakaoCallback success, KakaoErrorCallback error);
    // Sends Unregister and then DeleteUser; only Unregister's callbacks are stored.
    void unregister(KakaoCallback success, KakaoErrorCallback error);
    void deleteUserInfo(KakaoCallback success, KakaoErrorCallback error);
    void friends(KakaoCallback success, KakaoErrorCallback error);
    void sendMessage(KakaoCallback success, KakaoErrorCallback error, const std::string& message,
                     const std::string& receiverId, const std::string& executeUrl);
    // metaInfo is a JSON object text.
    void sendImageMessage(KakaoCallback success, KakaoErrorCallback error, const std::string& templateId,
                          const std::string& receiverId, const std::string& imageUrl, const std::string& executeUrl,
                          const std::string& metaInfo);
    void sendInviteImageMessage(KakaoCallback success, KakaoErrorCallback error, const std::string& templateId,
                                const std::string& receiverId, const std::string& executeUrl,
                                const std::string& metaInfo);
    void postToKakaoStory(KakaoCallback success, KakaoErrorCallback error, const std::string& message,
                          const std::string& imageUrl, const std::string& executeUrl);
    void loadGameInfo(KakaoCallback success, KakaoErrorCallback error);
    void useHeart(KakaoCallback success, KakaoErrorCallback error, int count);
    // privateData is the private dictionary's JSON text.
    void updateResult(KakaoCallback success, KakaoErrorCallback error, const std::string& leaderboardKey,
                      long long score, long long exp, const std::string& publicData, const std::string& privateData);
    void updateMultipleResults(KakaoCallback success, KakaoErrorCallback error,
                               const std::map<std::string, long long>& scores, long long exp,
                               const std::string& publicData, const std::string& privateData);
    void loadLeaderBoard(KakaoCallback success, KakaoErrorCallback error, const std::string& key);
    void loadGameFriends(KakaoCallback success, KakaoErrorCallback error);
    void loadGameMessages(KakaoCallback success, KakaoErrorCallback error);
    void acceptAllGameMessages(KakaoCallback success, KakaoErrorCallback error);
    // blocked: whether messages are blocked now; the request asks for the opposite.
    void blockGameMessage(KakaoCallback success, KakaoErrorCallback error, bool blocked);
    // Friends on a public server: a request to the owner of a friend code, and the answer to a
    // request received.
    void requestFriend(KakaoCallback success, KakaoErrorCallback error, const std::string& friendCode);
    void answerFriendRequest(KakaoCallback success, KakaoErrorCallback error, const std::string& senderId, bool accept);

    void loadGameUserInfo(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int tag);
    void loadHeartInfo(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int tag);
    // The heart-carrying requests also send the heart count GameUserInfo holds now.
    void updateUser(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int additionalHeart,
                    const std::string& publicData, const std::string& privateData, int tag);
    void updatePrivateData(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                           const std::string& privateData, int tag);
    void updatePublicData(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                          const std::string& publicData, int tag);
    void updateHeart(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int additionalHeart, int tag);
    void sendGameMessage(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, const std::string& receiverId,
                         const std::string& talkMessage, const std::string& gameMessage, int heart,
                         const std::string& executeUrl, const std::string& data, int tag);
    void sendInviteGameMessage(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                               const std::string& receiverId, const std::string& talkMessage,
                               const std::string& executeUrl, int tag);
    void acceptGameMessage(KakaoTaggedCallback success, KakaoTaggedErrorCallback error,
                           const std::string& messageId, int tag);
    void inAppPurchaseCheckInventory(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int tag);
    void inAppPurchaseGetInventory(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int tag);
    void inAppPurchaseRequest(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int index, int tag);
    void inAppPurchaseFinish(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, int index, int tag);
    // quotedUrl is the address as a JSON string, quotes included.
    void webView(KakaoTaggedCallback success, KakaoTaggedErrorCallback error, const std::string& quotedUrl, int tag);

    // Sends a heart-carrying request again with its saved arguments, keeping its callbacks.
    void resendHeartRequest(const std::string& action, int tag);

    // Back to the state before any request (a fresh run; tests). The transport stays.
    void reset();

    // Arguments of the last heart-carrying requests, for the resend.
    std::string retryPrivateData;
    std::string retryPublicData;
    int retryHeart = 0;
    std::string retryUserPrivateData;
    std::string retryUserPublicData;
    int retryUserHeart = 0;

private:
    KakaoNativeExtension() = default;
    void sendUpdateUser(int tag);
    void sendUpdatePrivateData(int tag);
    void sendUpdatePublicData(int tag);
    void sendUpdateHeart(int tag);

    std::shared_ptr<HostTransport> transport_;
};
