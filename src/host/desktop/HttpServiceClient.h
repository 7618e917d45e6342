#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/net/CertificateFile.h"
#include "service/ServiceExchange.h"

namespace httplib {
class Client;
class Result;
}

// Carries service requests to a zumblo-server ("http://host:port/" or "https://host:port/").
// One client per thread. An https server's certificate is always verified, against the system's
// authorities and the trusted certificates given.
class HttpServiceClient {
public:
    static constexpr int kConnectTimeoutSeconds = 5;
    static constexpr int kReadTimeoutSeconds = 30;

    // Null (logged) when the address is not an http(s) address with a host.
    static std::unique_ptr<HttpServiceClient> create(const std::string& baseUrl,
                                                     std::shared_ptr<const CertificateFile> trusted = nullptr);
    ~HttpServiceClient();

    // The service's answers; nullopt when it could not be reached or answered nonsense (logged).
    // Every request carries an idempotency key (the request's own, else one made here). A request
    // left without a complete answer, or answered with anything but its success or a refusal,
    // may still have been applied, so its key is remembered, and the next request of the same
    // action with the same text, the player's retry, carries it again: the service then answers
    // it without applying it twice.
    std::optional<ServiceReply> exchange(const ServiceRequest& request);
    const std::string& baseUrl() const { return baseUrl_; }

private:
    std::string failureText(const httplib::Result& result) const;
    // Whether the reply says the request was applied or refused (its key is then done with).
    static bool settled(const ServiceReply& reply);
    std::optional<ServiceReply> post(const ServiceRequest& request, const std::string& key);
    // The key remembered for this action and text, else a new one (empty without randomness).
    std::string keyFor(const std::string& action, const std::string& text) const;

    struct Unanswered {
        std::string text;
        std::string key;
    };

    HttpServiceClient(std::unique_ptr<httplib::Client> client, std::string baseUrl, std::string path);

    std::unique_ptr<httplib::Client> client_;
    std::string baseUrl_;
    std::string path_;
    std::map<std::string, Unanswered> unanswered_;  // by action
};
