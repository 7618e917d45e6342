#pragma once

#include <string>
#include <unordered_map>

#include <rapidjson/fwd.h>

#include "bridge/KakaoCallbacks.h"

// Receives the host's answers: copies their data into the service records, then calls the
// callbacks the request stored for its action. Also repairs requests the service refused for the
// heart count (status -18) by reloading the hearts and sending them again, a bounded number of
// times.
class KakaoResponseHandler {
public:
    // A heart-carrying request refused this many times in a row goes to the caller's error.
    static constexpr int kMaxHeartRecoveries = 3;
    static constexpr int kHeartMismatchStatus = -18;
    // A profile upload holding what the service never granted; the answer carries the kept profile.
    static constexpr int kProfileRefusedStatus = -403;

    static KakaoResponseHandler& getInstance();

    void onSuccessComplete(const std::string& text);
    void onErrorComplete(const std::string& text);
    // Empties the service records (log-out, unregister).
    void kakaoClear();

    // Callback slots, filled by the requests. Each call replaces what the action held.
    void setCallbacks(const std::string& action, KakaoCallback success, KakaoErrorCallback error);
    void setTaggedCallbacks(const std::string& action, KakaoTaggedCallback success, KakaoTaggedErrorCallback error);
    void setAuthorizedCallbacks(KakaoAuthCallback success, KakaoErrorCallback error);
    // UpdateUser, UpdatePrivateData, UpdatePublicData, UpdateHeart: the caller's error goes to a
    // second slot; the action's error slot holds the heart recovery. Starts a new recovery count.
    void setHeartCallbacks(const std::string& action, KakaoTaggedCallback success, KakaoTaggedErrorCallback error);

    // Empties every slot (a fresh run; tests).
    void reset();

    enum class SlotKind { Plain, Authorisation, Tagged, HeartCarrying };
    struct Action;

private:
    struct Slots {
        KakaoCallback success;
        KakaoErrorCallback error;
        KakaoTaggedCallback taggedSuccess;
        KakaoTaggedErrorCallback taggedError;
        KakaoAuthCallback authSuccess;
        KakaoTaggedErrorCallback callerError;
        // A request of this action has stored its callbacks (which may themselves be empty).
        bool filled = false;
        int recoveries = 0;
    };

    KakaoResponseHandler() = default;
    Slots* slotsFor(const std::string& action, SlotKind kind);
    void recoverHeart(const std::string& action, const std::string& status, const std::string& message, int tag);

    std::unordered_map<std::string, Slots> slots_;
};
