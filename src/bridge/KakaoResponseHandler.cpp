/*
 * Takes the host's answers as JSON text, updates the game's records from them and calls the
 * callbacks stored for the action. The kActions table drives this: it gives each action its kind
 * of callback, tells whether a result is required and names the change to make to the records. A
 * success changes the records first and then calls back, so the callback sees the new state.
 * Errors go to the error callback, except that a heart-carrying request refused for its heart
 * count is sent again after a reload, up to a limit. Slots stay filled after an answer, until new
 * callbacks replace them or reset drops them.
 */
#include "bridge/KakaoResponseHandler.h"

#include <cstdlib>

#include <rapidjson/document.h>

#include "bridge/BridgeLogText.h"
#include "bridge/GameFriends.h"
#include "bridge/GameInfo.h"
#include "bridge/GameUserInfo.h"
#include "engine/core/JsonMembers.h"
#include "engine/core/JsonReader.h"
#include "bridge/KakaoFriends.h"
#include "bridge/KakaoGameMessages.h"
#include "bridge/KakaoLeaderBoards.h"
#include "bridge/KakaoLocalUser.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/core/PlistWriter.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"

struct KakaoResponseHandler::Action {
    // Compared exactly, including case, with the "action" text of an answer and with the name
    // given to the setters.
    const char* name;
    // Decides which setter may fill the slots and which callback an answer calls.
    SlotKind kind;
    // The success answer's "result" is read (an answer without one is ignored).
    bool readsResult;
    // What a success does to the records before the callback (may be null).
    void (*effect)(const rapidjson::Value& result);
};

namespace {

using Kind = KakaoResponseHandler::SlotKind;
using Value = rapidjson::Value;

// Runs for each accepted Token answer. The two tokens are saved or dropped as a pair: an access
// token with an empty refresh token stores two empty texts, and the next init then sends no
// tokens.
void storeTokens(const Value& result) {
    std::string access = JsonMembers::text(result, "access_token");
    std::string refresh = JsonMembers::text(result, "refresh_token");
    // A pair that is incomplete, or that a settings file cannot hold, is unusable: none is kept.
    auto unusable = [](const std::string& token) { return token.empty() || !PlistWriter::canCarry(token); };
    if (unusable(access) || unusable(refresh)) {
        // The warning is for a half-usable or unstorable pair. When both are empty there was
        // nothing to lose, and the stored pair is emptied without a message.
        if (!access.empty() || !refresh.empty()) Log::warning("Token answer with an unusable token; tokens cleared");
        access.clear(), refresh.clear();
    }
    UserDefault& defaults = UserDefault::getInstance();
    defaults.setStringForKey("access_token", access);
    defaults.setStringForKey("refresh_token", refresh);
    // A failed save is only logged; the Token callback still runs as for a success.
    if (!defaults.flush()) Log::error("could not save the service tokens");
}

void clearRecords(const Value&) { KakaoResponseHandler::getInstance().kakaoClear(); }

void flipMessageBlocked(const Value&) {
    // The answer's result is not read, so the new state comes from flipping the old one. That fits
    // blockGameMessage, which asks for the opposite of the state it is given.
    GameUserInfo& user = GameUserInfo::getInstance();
    Log::debug("GameUserInfo::getInstance()->messageBlocked = %d", user.messageBlocked);
    user.messageBlocked = !user.messageBlocked;
    Log::debug("GameUserInfo::getInstance()->messageBlocked = %d", user.messageBlocked);
}

// Rows are found by name, so their order is free. An effect that needs a result must have
// readsResult set; otherwise it may be handed a null value. The Authorisation kind needs it as
// well, because its callback branch uses the result without a check.
const KakaoResponseHandler::Action kActions[] = {
    {"Init", Kind::Plain, false, nullptr},
    {"Authorized", Kind::Authorisation, true, nullptr},
    {"Login", Kind::Plain, false, nullptr},
    {"Token", Kind::Plain, true, storeTokens},
    {"Logout", Kind::Plain, false, clearRecords},
    {"LocalUser", Kind::Plain, true, [](const Value& r) { KakaoLocalUser::getInstance().setLocalUserFromJSON(r); }},
    {"Unregister", Kind::Plain, false, clearRecords},
    {"Friends", Kind::Plain, true, [](const Value& r) { KakaoFriends::getInstance().setFriendsFromJSON(r); }},
    {"SendMessage", Kind::Plain, false, nullptr},
    {"SendImageMessage", Kind::Plain, false, nullptr},
    {"SendInviteImageMessage", Kind::Plain, false, nullptr},
    {"PostToKakaoStory", Kind::Plain, false, nullptr},
    {"LoadGameInfo", Kind::Plain, true, [](const Value& r) { GameInfo::getInstance().setGameInfoFromJSON(r); }},
    {"UseHeart", Kind::Plain, false,
     [](const Value& r) {
         // A result is optional for UseHeart. Without one the count still goes down by one, and
         // the seed reader receives a null value.
         GameUserInfo::getInstance().heart -= 1;
         GameUserInfo::getInstance().setGameSeedFromJSON(r);
     }},
    {"UpdateResult", Kind::Plain, false, nullptr},
    {"UpdateMultipleResults", Kind::Plain, false, nullptr},
    {"LoadLeaderboard", Kind::Plain, true,
     [](const Value& r) { KakaoLeaderBoards::getInstance().setLeaderBoardFromJSON(r); }},
    {"LoadGameFriends", Kind::Plain, true, [](const Value& r) { GameFriends::getInstance().setGameFriendFromJSON(r); }},
    {"LoadGameMessages", Kind::Plain, true,
     [](const Value& r) { KakaoGameMessages::getInstance().setGameMessagesFromJSON(r); }},
    {"AcceptAllGameMessages", Kind::Plain, false, nullptr},
    {"BlockMessage", Kind::Plain, false, flipMessageBlocked},
    {"RequestFriend", Kind::Plain, true,
     [](const Value& r) { KakaoGameMessages::getInstance().requestMadeFriends = JsonMembers::boolean(r, "friends"); }},
    {"AnswerFriendRequest", Kind::Plain, true,
     [](const Value& r) { KakaoGameMessages::getInstance().removeFriendRequest(JsonMembers::idText(r, "sender_id")); }},
    {"DeleteUser", Kind::Plain, false, nullptr},
    {"LoadGameUserInfo", Kind::Tagged, true,
     [](const Value& r) { GameUserInfo::getInstance().setGameUserInfoFromJSON(r); }},
    {"LoadHeartInfo", Kind::Tagged, true,
     [](const Value& r) { GameUserInfo::getInstance().setHeartInfoFromJSON(r); }},
    {"SendGameMessage", Kind::Tagged, true,
     [](const Value& r) { GameFriends::getInstance().updateGameFriendsWithJSON(r); }},
    {"SendInviteGameMessage", Kind::Tagged, true,
     [](const Value& r) { GameFriends::getInstance().updateGameFriendsWithJSON(r); }},
    {"AcceptGameMessage", Kind::Tagged, true,
     [](const Value& r) { KakaoGameMessages::getInstance().removeGameMessage(JsonMembers::idText(r, "message_id")); }},
    {"InAppPurchaseCheckInventory", Kind::Tagged, false, nullptr},
    {"InAppPurchaseGetInventory", Kind::Tagged, false, nullptr},
    {"InAppPurchaseRequest", Kind::Tagged, false, nullptr},
    {"InAppPurchaseFinish", Kind::Tagged, false, nullptr},
    {"WebView", Kind::Tagged, false, nullptr},
    {"UpdateUser", Kind::HeartCarrying, false, nullptr},
    {"UpdatePrivateData", Kind::HeartCarrying, false, nullptr},
    {"UpdatePublicData", Kind::HeartCarrying, false, nullptr},
    {"UpdateHeart", Kind::HeartCarrying, false, nullptr},
};

const KakaoResponseHandler::Action* findAction(const std::string& name) {
    // The returned pointer refers to the constant table, so it stays valid for the whole run.
    for (const auto& action : kActions)
        if (name == action.name) return &action;
    return nullptr;
}

// A parsed answer that names a known action.
struct Answer {
    // Parsing takes its memory from this buffer first and turns to the heap only for larger
    // answers. The order of the members matters: the allocator uses the buffer and the document
    // uses the allocator, so each must be built after, and destroyed before, the one it relies on.
    char pool[32 * 1024];
    rapidjson::MemoryPoolAllocator<> allocator{pool, sizeof pool};
    rapidjson::Document document{&allocator};
    const KakaoResponseHandler::Action* action = nullptr;
    // Passed on to tagged callbacks when the answer has no numeric tag.
    int tag = -1;
};

bool parseAnswer(const std::string& text, Answer& answer) {
    // The checks go from the outside in: an object, then a text under "action", then a known name.
    // False means the answer is to be ignored, and the reason is already logged.
    if (!JsonReader::parseObject(answer.document, text)) {
        Log::warning("bridge answer is not a JSON object; ignored");
        return false;
    }
    const rapidjson::Value* name = JsonMembers::find(answer.document, "action");
    if (!name || !name->IsString()) {
        Log::warning("bridge answer without an action; ignored");
        return false;
    }
    if (const rapidjson::Value* tag = JsonMembers::find(answer.document, "tag"); tag && tag->IsNumber())
        answer.tag = JsonMembers::int32(answer.document, "tag");
    Log::debug("action in : %s", name->GetString());
    answer.action = findAction(name->GetString());
    if (!answer.action) Log::warning("bridge answer for unknown action %s; ignored", name->GetString());
    return answer.action != nullptr;
}

bool isAuthorized(const rapidjson::Value& result) {
    // The result carries the flag as text, so it is compared with the word "true"; another text
    // counts as not authorised.
    return JsonMembers::text(result, "authorized") == "true";
}

} // namespace

KakaoResponseHandler& KakaoResponseHandler::getInstance() {
    static KakaoResponseHandler instance;
    return instance;
}

KakaoResponseHandler::Slots* KakaoResponseHandler::slotsFor(const std::string& action, SlotKind kind) {
    const Action* known = findAction(action);
    // Guards against a setter of the wrong kind, whose callbacks would never be called. The
    // setters do nothing on null, so the callbacks are dropped with just this log line.
    if (!known || known->kind != kind) {
        Log::error("no callback slots of that kind for action %s", action.c_str());
        return nullptr;
    }
    Slots& slots = slots_[action];
    // Marks that a request was made, even if both callbacks are empty. Such an answer still
    // updates the records.
    slots.filled = true;
    return &slots;
}

void KakaoResponseHandler::setCallbacks(const std::string& action, KakaoCallback success, KakaoErrorCallback error) {
    if (Slots* slots = slotsFor(action, SlotKind::Plain)) {
        slots->success = std::move(success);
        slots->error = std::move(error);
    }
}

void KakaoResponseHandler::setTaggedCallbacks(const std::string& action, KakaoTaggedCallback success,
                                              KakaoTaggedErrorCallback error) {
    if (Slots* slots = slotsFor(action, SlotKind::Tagged)) {
        slots->taggedSuccess = std::move(success);
        slots->taggedError = std::move(error);
    }
}

void KakaoResponseHandler::setAuthorizedCallbacks(KakaoAuthCallback success, KakaoErrorCallback error) {
    if (Slots* slots = slotsFor("Authorized", SlotKind::Authorisation)) {
        slots->authSuccess = std::move(success);
        slots->error = std::move(error);
    }
}

void KakaoResponseHandler::setHeartCallbacks(const std::string& action, KakaoTaggedCallback success,
                                             KakaoTaggedErrorCallback error) {
    if (Slots* slots = slotsFor(action, SlotKind::HeartCarrying)) {
        slots->taggedSuccess = std::move(success);
        slots->callerError = std::move(error);
        // The stored error callback is this wrapper and the caller's own waits in callerError, so
        // recoverHeart sees each error first and decides whether the caller hears of it. The
        // action is captured by value because the wrapper outlives this call.
        slots->taggedError = [this, action](const std::string& status, const std::string& message, int tag) {
            recoverHeart(action, status, message, tag);
        };
        // A new request starts with its full number of recoveries.
        slots->recoveries = 0;
    }
}

void KakaoResponseHandler::reset() { slots_.clear(); }

void KakaoResponseHandler::onSuccessComplete(const std::string& text) {
    // The level is tested first so that the log copy of a long answer is not built for nothing.
    if (Log::enabled(LogLevel::Debug)) Log::debug("onSuccessComplete : %s", BridgeLogText::forLog(text).c_str());
    Answer answer;
    if (!parseAnswer(text, answer)) return;
    const std::string name = answer.action->name;
    const rapidjson::Value* result = JsonMembers::object(answer.document, "result");
    // Checked before any callback or record is touched, so an incomplete answer leaves everything
    // as it was.
    if (answer.action->readsResult && !result) {
        Log::warning("%s answer without a result; ignored", name.c_str());
        return;
    }
    // Copies: a callback may send a request that refills these slots.
    Slots slots = slots_[name];
    // This comes before the effect, so an answer that nobody asked for cannot change the records.
    if (!slots.filled) {
        Log::warning("no request waits for %s; answer ignored", name.c_str());
        return;
    }
    // Stands in for a missing result, so that effects can take a reference in every case.
    static const Value none;
    if (answer.action->effect) answer.action->effect(result ? *result : none);
    switch (answer.action->kind) {
    case SlotKind::Plain:
        if (slots.success) slots.success();
        break;
    case SlotKind::Authorisation:
        if (slots.authSuccess) slots.authSuccess(isAuthorized(*result));
        break;
    case SlotKind::Tagged:
    case SlotKind::HeartCarrying:
        if (slots.taggedSuccess) slots.taggedSuccess(answer.tag);
        break;
    }
}

void KakaoResponseHandler::onErrorComplete(const std::string& text) {
    if (Log::enabled(LogLevel::Debug)) Log::debug("onErrorComplete : %s", BridgeLogText::forLog(text).c_str());
    Answer answer;
    if (!parseAnswer(text, answer)) return;
    const std::string name = answer.action->name;
    const rapidjson::Value* error = JsonMembers::object(answer.document, "error");
    if (!error) {
        Log::warning("%s error answer without an error; ignored", name.c_str());
        return;
    }
    // The status may come as a number or as text. It is brought to an int for the comparison below
    // and then back to text for the callbacks, so both forms reach the caller alike.
    int value = static_cast<int>(JsonMembers::int64OrText(*error, "status"));
    std::string status = std::to_string(value);
    std::string message = JsonMembers::text(*error, "message");
    Log::debug("value = %d, status = %s", value, status.c_str());
    // The profile the service keeps replaces the refused one, so the next upload starts from it.
    if (value == kProfileRefusedStatus && JsonMembers::find(*error, "private_data")) {
        Log::warning("%s refused by the service (%s); the profile goes back to the one it keeps", name.c_str(),
                     message.c_str());
        GameUserInfo::getInstance().setKeptPrivateData(JsonMembers::textOrJson(*error, "private_data"));
    }
    // A copy, because an error callback may start the same request again and so replace the very
    // callback that is running. An action without a request has empty callbacks here, and nothing
    // is called.
    Slots slots = slots_[name];
    switch (answer.action->kind) {
    case SlotKind::Plain:
    case SlotKind::Authorisation:
        if (slots.error) slots.error(status, message);
        return;
    case SlotKind::Tagged:
    case SlotKind::HeartCarrying:
        if (slots.taggedError) slots.taggedError(status, message, answer.tag);
        return;
    }
}

void KakaoResponseHandler::recoverHeart(const std::string& action, const std::string& status,
                                        const std::string& message, int tag) {
    Slots& slots = slots_[action];
    KakaoTaggedErrorCallback callerError = slots.callerError;
    // Only a wrong heart count can be cured by a reload. Any other error goes straight to the
    // caller.
    if (std::atoi(status.c_str()) != kHeartMismatchStatus) {
        if (callerError) callerError(status, message, tag);
        return;
    }
    // Ends the loop of reload and resend. With a limit of 2, say, the first two refusals each lead
    // to a reload and the third reaches the caller.
    if (slots.recoveries >= kMaxHeartRecoveries) {
        Log::warning("%s still refused for the heart count after %d reloads; giving up", action.c_str(),
                     slots.recoveries);
        slots.recoveries = 0;
        if (callerError) callerError(status, message, tag);
        return;
    }
    ++slots.recoveries;
    // The LoadHeartInfo answer first updates GameUserInfo and then runs the first callback, which
    // resends the saved request with the count now held. The tag travels through the reload, so
    // the caller finally sees its own tag if the host returns it.
    KakaoNativeExtension::getInstance().loadHeartInfo(
        [action](int answeredTag) { KakaoNativeExtension::getInstance().resendHeartRequest(action, answeredTag); },
        [this, action](const std::string& loadStatus, const std::string& loadMessage, int loadTag) {
            // If the reload itself fails, the caller gets that error in place of the refusal. The
            // callback is looked up at this moment and copied, as it may store new ones while it
            // runs.
            KakaoTaggedErrorCallback error = slots_[action].callerError;
            if (error) error(loadStatus, loadMessage, loadTag);
        },
        tag);
}

void KakaoResponseHandler::kakaoClear() {
    // Runs as the effect of Logout and Unregister, before their success callbacks, which therefore
    // find the records already cleared. The stored callbacks are not touched, and a new record
    // type tied to the account has to be added here.
    KakaoLocalUser::getInstance().clear();
    KakaoLeaderBoards::getInstance().clear();
    KakaoGameMessages::getInstance().clear();
    KakaoFriends::getInstance().clear();
    GameUserInfo::getInstance().clear();
    GameInfo::getInstance().clear();
    GameFriends::getInstance().clear();
}
