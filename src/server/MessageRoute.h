#pragma once

#include <string>

namespace httplib {
class Server;
}
class LocalGameService;
class RepeatedLog;
class ServiceStore;

// The maker's message server beside the game service, on the same store:
// POST "message/ver1.2/reqMessage.php" {"KakaoId":n} answers the player's event gifts
// ("messages": MessageId, GiftType, GiftValue), the action events ("event": notices, version
// and maintenance checks, invitation events) and "rankingReward", true once per ranking week for
// a player who scored last week (the week is flagged as it is answered);
// POST "message/ver1.2/deleteMessage.php" {"KakaoId":n,"MessageId":n} deletes one gift of that
// player and answers success only when it was there, so a gift is handed out once; MessageId
// -1 (kAllMessages) deletes every gift of the player (a withdrawal) and always succeeds.
// Both need the player's own access token ("Authorization: Bearer"), else 401 and nothing changes,
// and both take the game service's Idempotency-Key: a request sent again with its key gets the
// first answer and changes nothing (a gift handed out is not lost, a reward not flagged twice).
// A new player finds a welcome gift; the notices are seeded once into a new store.
class MessageRoute {
public:
    static constexpr const char* kRequestPath = "/message/ver1.2/reqMessage.php";
    static constexpr const char* kDeletePath = "/message/ver1.2/deleteMessage.php";
    static constexpr long long kAllMessages = -1;

    // Refusals are logged through `log` (at most a line a minute of a kind).
    static void addRoutes(httplib::Server& server, LocalGameService& service, RepeatedLog& log);
    // A gift for a player (tests, operators). Returns its message id, 0 on failure.
    static long long addGift(LocalGameService& service, long long userId, const std::string& type, long long value);
    static void ensureTables(ServiceStore& store);

private:
    static std::string messagesAnswer(LocalGameService& service, ServiceStore& store, long long userId, long long now);
};
