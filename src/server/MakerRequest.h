#pragma once

#include <functional>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
}
class LocalGameService;
class RepeatedLog;
class ServiceStore;

// The maker's JSON endpoints (message and invitation servers) share this: a body that is one
// JSON object of whole numbers ("KakaoId", ...), and an answer that is a JSON text.
class MakerRequest {
public:
    static constexpr std::size_t kMaxBodyBytes = 4096;

    // The integer member `key` of the JSON object in `body`; none when the body is not an
    // object or the member is absent or not a whole number.
    static std::optional<long long> integer(const std::string& body, const char* key);
    // True when the id names a player (not a simulated friend).
    static bool isPlayer(ServiceStore& store, long long userId);
    // The token of an "Authorization: Bearer <token>" header, "" when there is none.
    static std::string bearerToken(const httplib::Request& request);
    // True when the request carries a live access token of the player `userId`: the body names
    // the player, the token proves it is them. Called inside service.runInTransaction.
    static bool authorizedFor(LocalGameService& service, const httplib::Request& request, long long userId,
                              long long now);
    // The answer of `work`, applied once per player and Idempotency-Key (the header of the game
    // service's requests): a request sent again with its key, after its answer was lost on the
    // way, gets the first answer again and changes nothing. Without a usable key `work` just runs.
    // Called inside service.runInTransaction, after the player is authorized.
    static std::string answerOnce(ServiceStore& store, const httplib::Request& request, long long userId,
                                  long long now, const std::function<std::string()>& work);
    using Work = std::function<std::string(ServiceStore& store, long long now)>;
    // Answers a request of the player `userId` (the body's) with the JSON `work` makes inside
    // one transaction, through answerOnce: 401 without the player's own access token, and
    // {"success":false} when the store fails. `server` names the endpoint in the log.
    static void serve(LocalGameService& service, const httplib::Request& request, httplib::Response& response,
                      long long userId, const char* server, RepeatedLog& log, const Work& work);
    static void answer(httplib::Response& response, const std::string& json);
    // 401 {"success":false}
    static void unauthorized(httplib::Response& response);
    // {"success":false}
    static void refuse(httplib::Response& response);
    static constexpr const char* kRefusal = "{\"success\":false}";
};
