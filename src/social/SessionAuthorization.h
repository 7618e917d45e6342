#pragma once

class HttpRequest;

// The maker's servers (messages, invitations, user info) read the player's id from the request
// body; the session's access token in an "Authorization: Bearer" header proves the request is
// that player's. Every request to them goes through here.
class SessionAuthorization {
public:
    // Adds the header with the session's access token (the user default "access_token"); without
    // a session the request goes bare and the server refuses it.
    static void sign(HttpRequest& request);
};
