#pragma once

#include <string>

class HttpResponse;

// The request keys of changes sent to the maker's servers, kept (in the user defaults, so a
// restart keeps them too) until an answer settles the change. A change sent again after no
// answer, a cut answer or a server fault carries its first key, and the server answers it as the
// first time instead of applying it twice; an answer that says success or refuses it clearly
// drops the key, and the next change of that kind gets a fresh one.
class RequestKeys {
public:
    static constexpr const char* kKey = "request_keys";

    // The key for sending `request` (the exact body) as the change `action`: the kept one when
    // this same request is still unsettled, else a fresh one, kept in place of any other.
    static std::string keyFor(const std::string& action, const std::string& request);
    // The unsettled request of `action`, empty when there is none.
    static std::string unsettled(const std::string& action);
    // Drops the key of `action` when `response` settles it.
    static void answered(const std::string& action, const HttpResponse& response);
    // A whole answer that is a JSON object with a 2xx status, or a 4xx: the server has decided.
    static bool settles(const HttpResponse& response);
};
