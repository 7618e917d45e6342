#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/HostTransport.h"

// A host living in the same process: it keeps every request text, hands it to an optional
// responder (the desktop's local service, a test script) and delivers answers through the same
// router as the JNI host.
class InProcessHost : public HostTransport {
public:
    using Responder = std::function<void(InProcessHost& host, const std::string& requestText)>;

    void send(const std::string& requestText) override;
    void setResponder(Responder responder) { responder_ = std::move(responder); }

    void answerSuccess(const std::string& text);
    void answerError(const std::string& text);

    const std::vector<std::string>& requests() const { return requests_; }
    const std::string& lastRequest() const;
    void clearRequests() { requests_.clear(); }

private:
    std::vector<std::string> requests_;
    Responder responder_;
};
