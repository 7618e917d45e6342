/*
 * Turns a short text setting into a rule for refusing requests and applies that rule to each
 * request. parse splits off an optional status and then picks the kind; fromSetting chooses the
 * source of the text and falls back to no fault. refusal keeps its counts in a Seen object held by
 * shared pointer, so copies of one fault count together under one mutex.
 */
#include "service/ServiceFault.h"

#include <cstdlib>

#include "engine/platform/Log.h"

namespace {

// At most nine characters, sign included, so strtol cannot overflow even where long has 32 bits. A
// lone "-" is refused.
std::optional<long> wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size()) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    return std::strtol(text.c_str(), nullptr, 10);
}

bool isActionName(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

} // namespace

std::optional<ServiceFault> ServiceFault::parse(const std::string& text) {
    ServiceFault fault;
    if (text.empty() || text == "none") return fault;
    std::string what = text;
    // A trailing ":-N" is the status.
    if (std::size_t colon = what.rfind(':'); colon != std::string::npos && what.compare(colon + 1, 1, "-") == 0) {
        std::optional<long> status = wholeNumber(what.substr(colon + 1));
        if (!status || *status >= 0) return std::nullopt;
        fault.status_ = static_cast<int>(*status);
        what.resize(colon);
    }
    // Tested before the action names, because "each" consists of letters and would pass as one.
    if (what == "each") {
        fault.kind_ = Kind::EachOnce;
    } else if (what.rfind("every:", 0) == 0) {
        std::optional<long> n = wholeNumber(what.substr(6));
        // N must be at least 1, since refusal divides by it.
        if (!n || *n < 1) return std::nullopt;
        fault.kind_ = Kind::EveryNth;
        fault.every_ = *n;
    } else if (isActionName(what)) {
        fault.kind_ = Kind::Action;
        fault.action_ = what;
    } else {
        return std::nullopt;
    }
    return fault;
}

// The environment is read only when the option is empty, so "none" as the option overrides it.
ServiceFault ServiceFault::fromSetting(const std::string& optionText) {
    std::string text = optionText;
    if (text.empty()) {
        const char* environment = std::getenv(kEnvironmentVariable);
        if (!environment) return {};
        text = environment;
    }
    std::optional<ServiceFault> fault = parse(text);
    if (!fault) {
        Log::warning("\"%s\" is not a service failure (an action, \"each\" or \"every:N\", then :STATUS); ignored",
                     text.c_str());
        return {};
    }
    if (fault->kind_ != Kind::None) Log::warning("game service: %s", fault->describe().c_str());
    return *fault;
}

// Without a fault it returns before locking and counts nothing. Otherwise requests of all actions
// share one count, so with N = 7 the 7th and 14th are refused whatever they ask for.
std::optional<int> ServiceFault::refusal(const std::string& action) {
    if (kind_ == Kind::None) return std::nullopt;
    std::lock_guard<std::mutex> lock(seen_->mutex);
    ++seen_->requests;
    bool refuse = false;
    switch (kind_) {
    case Kind::Action: refuse = action == action_; break;
    // insert reports true only when the action was not in the set yet, which is its first request.
    case Kind::EachOnce: refuse = seen_->actions.insert(action).second; break;
    case Kind::EveryNth: refuse = seen_->requests % every_ == 0; break;
    case Kind::None: break;
    }
    if (!refuse) return std::nullopt;
    return status_;
}

std::string ServiceFault::describe() const {
    std::string status = " with status " + std::to_string(status_);
    switch (kind_) {
    case Kind::Action: return "every " + action_ + " request refused" + status;
    case Kind::EachOnce: return "the first request of each action refused" + status;
    case Kind::EveryNth: return "every " + std::to_string(every_) + "th request refused" + status;
    case Kind::None: break;
    }
    return "no requests refused";
}
