#pragma once

#include <string>
#include <vector>

#include "service/AccountTokens.h"

// One request as the host hands it to the game service: the bridge text plus what the host
// itself holds (the messenger host keeps the session; the game never sends it).
struct ServiceRequest {
    std::string text;
    TokenPair tokens;
    // The device's own secret id: Login opens the account made for it, or makes one.
    std::string deviceId;
    // The name a new account starts with.
    std::string nickname;
    // The service's address as the host reached it, for picture addresses ("http://host:port/").
    std::string baseUrl;
    // The client's idempotency key: a request whose key the service already answered for the
    // account gets that answer again and changes nothing. Empty: no such protection.
    std::string requestKey = {};
};

// One answer text with the host's target: success or error.
struct ServiceAnswer {
    bool success = true;
    std::string text;
    bool operator==(const ServiceAnswer&) const = default;
};

// Every answer to one request, in order (a Token answer may come before the action's own).
using ServiceReply = std::vector<ServiceAnswer>;
