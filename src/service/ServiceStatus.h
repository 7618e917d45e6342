#pragma once

// The statuses the game service answers in "error"."status". The game reads the messenger's
// statuses (heart, message, invitation and store rules); the ones below -100 are this service's
// own and reach the game's generic "check the connection" paths.
struct ServiceStatus {
    static constexpr int kStoreNotReady = -1;
    static constexpr int kPurchaseCancelled = -6;
    static constexpr int kPaidNotDelivered = -3;
    static constexpr int kStoreProblem = -7;
    static constexpr int kFinishPending = -10;
    static constexpr int kReceiverBlocksMessages = -16;
    static constexpr int kReceiverBlocksInvitations = -17;
    static constexpr int kHeartMismatch = -18;
    static constexpr int kUnsupportedDevice = -30;
    static constexpr int kTooEarly = -31;
    static constexpr int kMonthlyLimit = -32;
    static constexpr int kNotEnoughHearts = -42;

    static constexpr int kBadRequest = -400;
    static constexpr int kNotAuthorized = -401;
    // A profile upload holding money, hearts or goods that were neither owned, granted nor paid for.
    static constexpr int kProfileRefused = -403;
    // Friends on a public server: no player has the code; a friend list is full; too many friend
    // requests are waiting.
    static constexpr int kNoSuchFriend = -404;
    static constexpr int kFriendLimit = -409;
    static constexpr int kTooManyRequests = -429;
    static constexpr int kStoreFailure = -500;
    static constexpr int kUnreachable = -503;
};
