#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "service/ServiceExchange.h"

// The requests one playing client sends to the game service, for measuring any placement of
// it (in this process, through zumblo-server, on another store): the client logs its device in,
// keeps the tokens of the Token answers as the host does, and then sends a mix of the game's
// reads (records, hearts, friends, messages, the leaderboard) and a game started with a heart
// and its result.
class ServiceWorkload {
public:
    // Hands one request to the service; nullopt when it could not be reached.
    using Exchange = std::function<std::optional<ServiceReply>(const ServiceRequest&)>;

    ServiceWorkload(Exchange exchange, std::string deviceId);

    // Logs the device's player in (making the account on first use); false when refused.
    bool login();
    // Sends the next request of the mix; false when it failed or was refused.
    bool sendNext();
    // Sends one bridge text; false when it failed or was refused.
    bool send(const std::string& text);
    // The answers to the last request (a Token answer included).
    const ServiceReply& lastReply() const { return lastReply_; }
    // The mix, one bridge text per request, in the order sent.
    static const std::vector<std::string>& requests();

private:
    Exchange exchange_;
    ServiceRequest request_;
    ServiceReply lastReply_;
    std::size_t next_ = 0;
    // The hearts the last answer that told them showed; -1 before any did.
    int hearts_ = -1;
};
