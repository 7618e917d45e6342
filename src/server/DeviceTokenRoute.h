#pragma once

#include <string>

namespace httplib {
class Server;
}
class LocalGameService;

// The user-info server's push-token endpoint: POST "user_info/device_token.php" with the form
// fields "userId" and "deviceToken" keeps the newest token of a known player in the service's
// store, when the request carries that player's access token ("Authorization: Bearer"). Answers
// 200 "ok", 400 for a malformed form, 401 without the player's own access token, 404 for an
// unknown player, 500 when the store fails. Tokens are never logged.
class DeviceTokenRoute {
public:
    static constexpr const char* kPath = "/user_info/device_token.php";
    static constexpr std::size_t kMaxTokenLength = 4096;

    static void addRoute(httplib::Server& server, LocalGameService& service);
    // The stored token of a player, "" when none (tests, a push sender).
    static std::string storedToken(LocalGameService& service, long long userId);
};
