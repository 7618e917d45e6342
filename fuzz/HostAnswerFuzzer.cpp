// Host answers: the first byte picks the success or the error entry, the rest is the answer text.
// Every action has callbacks waiting, so each answer reaches its records.
#include "FuzzSupport.h"
#include "bridge/KakaoResponseHandler.h"

namespace {

const char* const kActions[] = {
    "Init", "Authorized", "Login", "Token", "Logout", "LocalUser", "Unregister", "Friends", "SendMessage",
    "SendImageMessage", "SendInviteImageMessage", "PostToKakaoStory", "LoadGameInfo", "UseHeart", "UpdateResult",
    "UpdateMultipleResults", "LoadLeaderboard", "LoadGameFriends", "LoadGameMessages", "AcceptAllGameMessages",
    "BlockMessage", "DeleteUser", "LoadGameUserInfo", "LoadHeartInfo", "SendGameMessage", "SendInviteGameMessage",
    "AcceptGameMessage", "InAppPurchaseCheckInventory", "InAppPurchaseGetInventory", "InAppPurchaseRequest",
    "InAppPurchaseFinish", "WebView", "UpdateUser", "UpdatePrivateData", "UpdatePublicData", "UpdateHeart"};

void waitForEveryAction() {
    KakaoResponseHandler& handler = KakaoResponseHandler::getInstance();
    handler.reset();
    // Only the setter of the action's own kind takes; the others are refused with a log line.
    for (const char* action : kActions) {
        handler.setCallbacks(action, [] {}, [](const std::string&, const std::string&) {});
        handler.setTaggedCallbacks(action, [](int) {}, [](const std::string&, const std::string&, int) {});
        handler.setHeartCallbacks(action, [](int) {}, [](const std::string&, const std::string&, int) {});
    }
    handler.setAuthorizedCallbacks([](bool) {}, [](const std::string&, const std::string&) {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    if (size == 0) return 0;
    waitForEveryAction();
    std::string text = textOf(data + 1, size - 1);
    if (data[0] & 1) KakaoResponseHandler::getInstance().onErrorComplete(text);
    else KakaoResponseHandler::getInstance().onSuccessComplete(text);
    return 0;
}
