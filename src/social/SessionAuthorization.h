#pragma once

#include <string>

class HttpRequest;

// The maker's servers (messages, invitations, user info) read the player's id from the request
// body; the session's access token in an "Authorization: Bearer" header proves the request is
// that player's. Every request to them goes through here.
class SessionAuthorization {
public:
    // Adds the header with the session's access token (the user default "access_token"); without
    // a session the request goes bare and the server refuses it.
    // A request that changes something also carries its request key ("Idempotency-Key"): the
    // server answers a request it has answered with that key again instead of applying it twice,
    // so an answer lost on the way back costs nothing when the request is sent again.
    static void sign(HttpRequest& request, const std::string& requestKey = {});
    // The request key `sign` gave the request, empty when it has none.
    static std::string requestKeyOf(const HttpRequest& request);
    // A fresh random request key (32 hex digits).
    static std::string newRequestKey();
};
