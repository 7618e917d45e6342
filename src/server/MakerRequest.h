#pragma once

#include <optional>
#include <string>

namespace httplib {
struct Response;
}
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
    static void answer(httplib::Response& response, const std::string& json);
    // {"success":false}
    static void refuse(httplib::Response& response);
};
