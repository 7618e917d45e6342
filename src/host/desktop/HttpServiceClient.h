#pragma once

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
    std::optional<ServiceReply> exchange(const ServiceRequest& request);
    const std::string& baseUrl() const { return baseUrl_; }

private:
    std::string failureText(const httplib::Result& result) const;

    HttpServiceClient(std::unique_ptr<httplib::Client> client, std::string baseUrl, std::string path);

    std::unique_ptr<httplib::Client> client_;
    std::string baseUrl_;
    std::string path_;
};
