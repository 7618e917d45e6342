#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpRequest.h"

// The answer to one HttpRequest. A file address that could be read answers with status 200.
class HttpResponse {
public:
    std::shared_ptr<HttpRequest> request;
    // The HTTP status, 0 when no answer came (connection refused, time-out, bad address).
    long status = 0;
    // True when the transfer ran to its end, whatever the status.
    bool completed = false;
    // The body as received (empty when it went to a download file or was over the size cap).
    std::vector<std::uint8_t> data;
    // Why the answer failed: the transfer's error, "HTTP status N", or "response too large".
    std::string error;

    // A complete answer with a 2xx status.
    bool isSucceed() const { return completed && status >= 200 && status < 300; }
    std::string text() const { return std::string(data.begin(), data.end()); }
    const std::string& tag() const {
        static const std::string none;
        return request ? request->tag() : none;
    }
};
