#include "social/SessionAuthorization.h"

#include <string>
#include <vector>

#include "engine/net/HttpRequest.h"
#include "engine/platform/UserDefault.h"

void SessionAuthorization::sign(HttpRequest& request) {
    std::string token = UserDefault::getInstance().getStringForKey("access_token");
    // A header line cannot carry line breaks; such a value is no token of the service.
    if (token.empty() || token.find_first_of("\r\n") != std::string::npos) return;
    std::vector<std::string> headers = request.headers();
    headers.push_back("Authorization: Bearer " + token);
    request.setHeaders(std::move(headers));
}
