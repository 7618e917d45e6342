/*
 * Creates requests and turns form fields into a percent-encoded body.
 */
#include "engine/net/HttpRequest.h"

std::shared_ptr<HttpRequest> HttpRequest::create(Type type, std::string url) {
    return std::shared_ptr<HttpRequest>(new HttpRequest(type, std::move(url)));
}

void HttpRequest::setFormData(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // After the first field the body holds at least '=', so the separator is added even if
        // that field's name and value were empty.
        if (!body.empty()) body += '&';
        body += percentEncode(name) + '=' + percentEncode(value);
    }
    body_ = std::move(body);
    headers_.push_back("Content-Type: application/x-www-form-urlencoded");
}

std::string HttpRequest::percentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: a space, 0x20, gives 2 and 0, so "%20". The unsigned char keeps
            // bytes from 0x80 up from giving a negative index.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
