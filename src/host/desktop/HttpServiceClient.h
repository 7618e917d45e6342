#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/ServiceExchange.h"

namespace httplib {
class Client;
}

// Carries service requests to a zumblo-server ("http://host:port/"). One client per thread.
class HttpServiceClient {
public:
    static constexpr int kConnectTimeoutSeconds = 5;
    static constexpr int kReadTimeoutSeconds = 30;

    // Null (logged) when the address is not an http(s) address with a host.
    static std::unique_ptr<HttpServiceClient> create(const std::string& baseUrl);
    ~HttpServiceClient();

    // The service's answers; nullopt when it could not be reached or answered nonsense (logged).
    std::optional<ServiceReply> exchange(const ServiceRequest& request);
    const std::string& baseUrl() const { return baseUrl_; }

private:
    HttpServiceClient(std::unique_ptr<httplib::Client> client, std::string baseUrl, std::string path);

    std::unique_ptr<httplib::Client> client_;
    std::string baseUrl_;
    std::string path_;
};
