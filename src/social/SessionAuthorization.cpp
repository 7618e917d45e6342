/*
 * Adds the request key and the access token to a request's header lines, and reads the key back
 * from them. The headers are the only place the key travels, so RequestKeys can match an answer to
 * its request.
 */
#include "social/SessionAuthorization.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/net/HttpRequest.h"
#include "engine/platform/UserDefault.h"

namespace {
// Written by sign and searched for by requestKeyOf, so both depend on this exact text, including
// the final space.
constexpr const char* kRequestKeyLine = "Idempotency-Key: ";
}

void SessionAuthorization::sign(HttpRequest& request, const std::string& requestKey) {
    std::vector<std::string> headers = request.headers();
    if (!requestKey.empty()) headers.push_back(kRequestKeyLine + requestKey);
    std::string token = UserDefault::getInstance().getStringForKey("access_token");
    // A header line cannot carry line breaks; such a value is no token of the service.
    if (!token.empty() && token.find_first_of("\r\n") == std::string::npos)
        headers.push_back("Authorization: Bearer " + token);
    request.setHeaders(std::move(headers));
}

std::string SessionAuthorization::requestKeyOf(const HttpRequest& request) {
    const std::string prefix = kRequestKeyLine;
    for (const std::string& header : request.headers())
        if (header.compare(0, prefix.size(), prefix) == 0) return header.substr(prefix.size());
    return "";
}

std::string SessionAuthorization::newRequestKey() {
    std::random_device random;
    std::string key;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        // Each of four rounds gives eight padded digits, 0x1f becoming "0000001f"; the ninth char
        // holds the terminator.
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        key += part;
    }
    return key;
}
