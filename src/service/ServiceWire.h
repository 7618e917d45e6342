#pragma once

#include <optional>
#include <string>

#include "service/ServiceExchange.h"

// The game service over HTTP: a POST to kPath with a JSON envelope around the bridge text, and
// a JSON list of answers back. The address the host used is not sent: the server takes it from
// the request.
class ServiceWire {
public:
    static constexpr const char* kPath = "/service";
    static constexpr const char* kContentType = "application/json";
    static constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
    // The request's idempotency key (ServiceRequest::requestKey) travels in this header.
    static constexpr const char* kRequestKeyHeader = "Idempotency-Key";

    static std::string encodeRequest(const ServiceRequest& request);
    static std::optional<ServiceRequest> decodeRequest(const std::string& body);
    static std::string encodeReply(const ServiceReply& reply);
    static std::optional<ServiceReply> decodeReply(const std::string& body);
};
