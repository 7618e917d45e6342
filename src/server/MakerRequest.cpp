#include "server/MakerRequest.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include <cctype>
#include <string_view>

#include "engine/core/JsonReader.h"
#include "service/LocalGameService.h"
#include "service/ServiceStore.h"

std::optional<long long> MakerRequest::integer(const std::string& body, const char* key) {
    if (body.size() > kMaxBodyBytes) return std::nullopt;
    rapidjson::Document document;
    if (!JsonReader::parseObject(document, body)) return std::nullopt;
    auto member = document.FindMember(key);
    if (member == document.MemberEnd() || !member->value.IsInt64()) return std::nullopt;
    return member->value.GetInt64();
}

bool MakerRequest::isPlayer(ServiceStore& store, long long userId) {
    return store.queryInteger("SELECT COUNT(*) FROM accounts WHERE user_id = ? AND kind = 0", {userId}) > 0;
}

std::string MakerRequest::bearerToken(const httplib::Request& request) {
    std::string header = request.get_header_value("Authorization");
    constexpr std::string_view kScheme = "bearer ";
    if (header.size() <= kScheme.size()) return {};
    for (std::size_t i = 0; i < kScheme.size(); ++i)  // the scheme is case-insensitive
        if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) return {};
    std::size_t start = header.find_first_not_of(' ', kScheme.size());
    std::size_t end = header.find_last_not_of(' ');
    return start == std::string::npos ? std::string() : header.substr(start, end + 1 - start);
}

bool MakerRequest::authorizedFor(LocalGameService& service, const httplib::Request& request, long long userId,
                                 long long now) {
    std::string token = bearerToken(request);
    return !token.empty() && userId > 0 && service.accessTokenOwner(token, now) == userId;
}

void MakerRequest::unauthorized(httplib::Response& response) {
    response.status = 401;
    response.set_header("WWW-Authenticate", "Bearer");
    refuse(response);
}

void MakerRequest::answer(httplib::Response& response, const std::string& json) {
    response.set_content(json, "application/json");
}

void MakerRequest::refuse(httplib::Response& response) { answer(response, "{\"success\":false}"); }
