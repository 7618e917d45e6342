#pragma once

#include <string>

// The way requests reach the host: one JSON text per request, no reply value. Answers come back
// later through HostAnswerRouter, on the main thread.
class HostTransport {
public:
    virtual ~HostTransport() = default;
    virtual void send(const std::string& requestText) = 0;
};
