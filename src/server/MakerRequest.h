#pragma once

#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
}
class LocalGameService;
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
    static void answer(httplib::Response& response, const std::string& json);
    // 401 {"success":false}
    static void unauthorized(httplib::Response& response);
    // {"success":false}
    static void refuse(httplib::Response& response);
};
