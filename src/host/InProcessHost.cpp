/*
 * Requests are recorded and then handed to the responder, which may answer before send returns.
 */
#include "host/InProcessHost.h"

#include "host/HostAnswerRouter.h"

void InProcessHost::send(const std::string& requestText) {
    // Recorded first, so lastRequest already names this request inside the responder.
    requests_.push_back(requestText);
    if (responder_) responder_(*this, requestText);
}

void InProcessHost::answerSuccess(const std::string& text) { HostAnswerRouter::deliver(HostAnswerRouter::kSuccessTarget, text); }

void InProcessHost::answerError(const std::string& text) { HostAnswerRouter::deliver(HostAnswerRouter::kErrorTarget, text); }

const std::string& InProcessHost::lastRequest() const {
    // Gives the returned reference something lasting to refer to.
    static const std::string none;
    return requests_.empty() ? none : requests_.back();
}
